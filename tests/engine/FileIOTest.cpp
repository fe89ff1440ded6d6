/*
 * Checks that FileIO reads files and byte strings as UTF-8 text cut at the first NUL byte, and
 * that unreadable input gives an empty string.
 */
#include "engine/FileIO.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileIO, ReadTextFile)
{
    QTemporaryDir folder;
    // Line endings are kept as they are, the text stops at the NUL byte, and an empty file gives
    // an empty string.
    const std::pair<QByteArray, QString> cases[] = {
        {"plain text\r\nsecond line", QStringLiteral("plain text\r\nsecond line")},
        {"caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("caf\u00e9 \u20ac")},
        {QByteArray("before\0after", 12), QStringLiteral("before")},
        {"", QString()},
    };
    for (const auto &[bytes, text] : cases) {
        QFile file(folder.filePath(QStringLiteral("page.html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(FileIO::ReadTextFile(file.fileName()), text) << bytes.toStdString();
    }
    // A missing file and a folder both read as empty.
    EXPECT_TRUE(FileIO::ReadTextFile(folder.filePath(QStringLiteral("missing.html"))).isEmpty());
    EXPECT_TRUE(FileIO::ReadTextFile(folder.path()).isEmpty());
}

TEST(FileIO, AnsiToWideEndsAtTheFirstNul)
{
    EXPECT_EQ(FileIO::AnsiToWide(QByteArrayView("title\0rest", 10)), QStringLiteral("title"));
    EXPECT_EQ(FileIO::AnsiToWide("\xc3\xa9t\xc3\xa9"), QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(FileIO::AnsiToWide(""), QString());
}

} // namespace
