/*
 * Rewrites a pattern so each named group becomes a lazy run of any characters, line feeds
 * included, scanning from left to right.
 */
#include "html/PlainPattern.h"

QString PlainPattern(const QString &pattern)
{
    static const QString open = QStringLiteral("(?<");
    static const QString close = QStringLiteral(">.*?)");
    static const QString anyText = QStringLiteral("(.|\n)*?");
    QString plain = pattern;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = plain.indexOf(open, from);
        if (at < 0)
            break;
        const qsizetype end = plain.indexOf(close, at + open.size());
        // An opening without its closing ends the rewrite, leaving the rest as written.
        if (end < 0)
            break;
        plain.replace(at, end + close.size() - at, anyText);
        // Resuming after the inserted text skips it; "a(?<x>.*?)b" gives "a(.|\n)*?b".
        from = at + anyText.size();
    }
    return plain;
}
