/*
 * Tests the UTF-8 conversions. Strict decoding yields no value for invalid input, a printable
 * one-line form escapes control bytes and invalid sequences, and QString text encodes back to
 * UTF-8.
 */
#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ToWide)
{
    // Valid text decodes up to the first NUL. Latin-1 bytes, a cut sequence, an overlong form and
    // an encoded surrogate each give nullopt rather than replacement characters.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {"images/a.gif", QStringLiteral("images/a.gif")},
        {"\xc3\xa9t\xc3\xa9", QStringLiteral("\u00e9t\u00e9")},
        {"\xf0\x9f\x93\x96", QString::fromUtf16(u"\U0001F4D6")},
        {QByteArray("a.gif\0b.gif", 11), QStringLiteral("a.gif")},
        {"", QString()},
        {"caf\xe9.gif", std::nullopt},          // Latin-1, not UTF-8
        {"cut \xe2\x82", std::nullopt},         // a sequence cut short
        {"\xc0\xaf", std::nullopt},             // overlong "/"
        {"\xed\xa0\x80", std::nullopt},         // an encoded surrogate
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(Utf8ToWide(bytes), text) << bytes.toHex().toStdString();
}

TEST(Utf8, PrintableLine)
{
    // Tab, newline and carriage return become \t, \n and \r, and other controls become \xNN in
    // upper-case hex. Valid multi-byte characters pass through, and each byte of an invalid
    // sequence is escaped separately.
    const std::pair<QByteArray, QString> cases[] = {
        {"/books/Novel.azw", QStringLiteral("/books/Novel.azw")},
        {"/books/two\nlines.azw", QStringLiteral("/books/two\\nlines.azw")},
        {"tab\there\r", QStringLiteral("tab\\there\\r")},
        {QByteArray("nul\0bell\a\x7f", 10), QStringLiteral("nul\\x00bell\\x07\\x7F")},
        {"\xc3\xa9t\xc3\xa9 \xe4\xb9\xa6", QStringLiteral("\u00e9t\u00e9 \u4e66")},
        {"caf\xe9.azw", QStringLiteral("caf\\xE9.azw")},             // Latin-1, not UTF-8
        {"cut \xe2\x82", QStringLiteral("cut \\xE2\\x82")},      // a sequence cut short
        {"\xed\xa0\x80", QStringLiteral("\\xED\\xA0\\x80")},   // an encoded surrogate
    };
    for (const auto &[bytes, line] : cases)
        EXPECT_EQ(PrintableLine(bytes), line) << bytes.toHex().toStdString();
}

TEST(Utf8, FromWideAndBack)
{
    // The round trip includes a character beyond U+FFFF, held as a surrogate pair in QString, and
    // the empty string.
    for (const QString &text : {QStringLiteral("a.gif"), QStringLiteral("\u00e9t\u00e9 \u4e66"), QString::fromUtf16(u"\U0001F4D6"), QString()})
        EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(QStringLiteral("\u00e9")), QByteArray("\xc3\xa9"));
}

} // namespace
