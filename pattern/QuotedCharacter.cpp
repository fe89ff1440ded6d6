/*
 * Turns one UTF-16 unit into the quoted form that dumps print. Six special characters get
 * backslash escapes, printable ASCII is quoted as itself, and anything else becomes a hexadecimal
 * code point.
 */
#include "pattern/QuotedCharacter.h"

QString QuotedCharacter(char16_t c)
{
    switch (c) {
    case u'\0': return QStringLiteral("'\\0'");
    case u'\t': return QStringLiteral("'\\t'");
    case u'\n': return QStringLiteral("'\\n'");
    case u'\r': return QStringLiteral("'\\r'");
    case u'\'': return QStringLiteral("'\\''");
    case u'\\': return QStringLiteral("'\\\\'");
    default: break;
    }
    if (c >= u' ' && c < 0x7F)
        return QLatin1Char('\'') + QChar(c) + QLatin1Char('\'');
    // Gives four zero-padded hex digits, upper-cased as a whole, so 0xE9 becomes "U+00e9" and then
    // "U+00E9".
    return QStringLiteral("U+%1").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper();
}
