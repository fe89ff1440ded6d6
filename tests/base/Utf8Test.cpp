#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ToWide)
{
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

TEST(Utf8, FromWideAndBack)
{
    for (const QString &text : {QStringLiteral("a.gif"), QStringLiteral("\u00e9t\u00e9 \u4e66"), QString::fromUtf16(u"\U0001F4D6"), QString()})
        EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(QStringLiteral("\u00e9")), QByteArray("\xc3\xa9"));
}

} // namespace
