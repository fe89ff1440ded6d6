#include "LocalReferences.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

bool LocalReferences::IsLocal(const QString &reference)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // URL parsers drop tabs and line breaks anywhere and controls at the ends.
    QString value = reference;
    value.remove(u'\t').remove(u'\n').remove(u'\r');
    while (!value.isEmpty() && value.front().unicode() <= 0x20)
        value.remove(0, 1);
    while (!value.isEmpty() && value.back().unicode() <= 0x20)
        value.chop(1);
    // A reference still holding "&" or a CSS escape may spell a scheme the
    // checks below cannot see.
    if (value.contains(u'&') || value.contains(u'\\'))
        return false;
    if (value.startsWith(u'#'))
        return true;
    if (value.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive))
        return true;
    if (scheme.match(value).hasMatch() || value.startsWith(u'/'))
        return false;
    const QStringList segments = value.split(u'/');
    return !segments.contains(QStringLiteral(".."));
}

bool LocalReferences::IsLoadingAttribute(const QString &name)
{
    static const QSet<QString> names{
        QStringLiteral("src"),      QStringLiteral("data"),   QStringLiteral("poster"),
        QStringLiteral("background"), QStringLiteral("longdesc"), QStringLiteral("lowsrc"),
        QStringLiteral("dynsrc"),   QStringLiteral("codebase"), QStringLiteral("archive"),
        QStringLiteral("manifest")};
    return names.contains(name);
}

QString LocalReferences::DecodeReferences(const QString &value)
{
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|amp|lt|gt|quot|apos);?"));
    QString result;
    qsizetype done = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(value).mid(done, match.capturedStart() - done);
        const QString name = match.captured(1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                           : name.mid(1).toUInt(&ok, 10);
            const char32_t character = ok && code > 0 && code <= 0x10FFFF ? char32_t(code) : U'\uFFFD';
            result += QString::fromUcs4(&character, 1);
        } else {
            static const QHash<QString, QChar> named{{QStringLiteral("amp"), u'&'}, {QStringLiteral("lt"), u'<'},
                                                     {QStringLiteral("gt"), u'>'}, {QStringLiteral("quot"), u'"'},
                                                     {QStringLiteral("apos"), u'\''}};
            result += named.value(name);
        }
        done = match.capturedEnd();
    }
    result += QStringView(value).mid(done);
    return result;
}

QString LocalReferences::EscapeAttribute(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'"', QStringLiteral("&quot;")).replace(u'<', QStringLiteral("&lt;"));
    return escaped;
}
