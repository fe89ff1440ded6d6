#include "html/PageText.h"

#include <optional>

qsizetype IndexOf(const QString &text, const QString &part, qsizetype from)
{
    if (part.isEmpty())
        return -1;
    const QStringView rest = QStringView(part).mid(1);
    while ((from = text.indexOf(part[0], from)) >= 0) {
        if (QStringView(text).mid(from + 1).startsWith(rest))
            return from;
        ++from;
    }
    return -1;
}

QString ToLower(QStringView text)
{
    QString lower = text.toString();
    for (QChar &c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

QString ReplaceAll(const QString &text, const QString &from, const QString &to)
{
    if (IndexOf(text, from, 0) < 0)
        return text;
    QString replaced = text;
    return replaced.replace(from, to, Qt::CaseSensitive);
}

QStringList SplitText(const QString &text, const QString &separator)
{
    QStringList pieces;
    qsizetype found = IndexOf(text, separator, 0);
    if (found < 0)
        return pieces;
    pieces.append(text.left(found));
    qsizetype pieceStart = found + separator.size();
    // The next search starts one character past the end of the separator, so
    // a separator right after another one stays in the following piece.
    while ((found = IndexOf(text, separator, pieceStart + 1)) >= 0) {
        if (found > pieceStart)
            pieces.append(text.mid(pieceStart, found - pieceStart));
        pieceStart = found + separator.size();
    }
    if (pieceStart < text.size())
        pieces.append(text.mid(pieceStart));
    return pieces;
}

QString TrimQuotes(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u'"')
        ++first;
    while (last > first && text[last - 1] == u'"')
        --last;
    return text.mid(first, last - first);
}

bool IsReadableTitle(const QString &label)
{
    static const QString punctuation = QStringLiteral(" .;,:-?!()[]\"'");
    qsizetype readable = 0;
    for (const char32_t c : label.toUcs4()) {
        if (QChar::isLetter(c) || (c < 0x80 && punctuation.contains(QChar(c))))
            readable += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return readable > label.size() / 2;
}

namespace {

// The character a reference such as "amp", "#38" or "#x26" stands for, or
// nothing when it is not one of those.
std::optional<char32_t> ReferencedCharacter(QStringView name)
{
    if (name == u"amp")
        return U'&';
    if (name == u"lt")
        return U'<';
    if (name == u"gt")
        return U'>';
    if (name == u"quot")
        return U'"';
    if (name == u"apos")
        return U'\'';
    if (name.size() < 2 || name[0] != u'#')
        return std::nullopt;
    bool ok = false;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return char32_t(code);
}

}

QString DecodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    qsizetype from = 0;
    qsizetype amp;
    while ((amp = text.indexOf(u'&', from)) >= 0) {
        const qsizetype semicolon = text.indexOf(u';', amp + 1);
        decoded += QStringView(text).mid(from, amp - from);
        const auto c = semicolon < 0 ? std::nullopt
                                     : ReferencedCharacter(QStringView(text).mid(amp + 1, semicolon - amp - 1));
        if (c) {
            decoded += QString::fromUcs4(&*c, 1);
            from = semicolon + 1;
        } else {
            decoded += u'&';
            from = amp + 1;
        }
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}
