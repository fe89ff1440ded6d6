#include "base/FileIO.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

TEST(FileIO, ReadTextFile)
{
    QTemporaryDir folder;
    const std::pair<QByteArray, QString> cases[] = {
        {"plain text\r\nsecond line", QStringLiteral("plain text\r\nsecond line")},
        {"caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("caf\u00e9 \u20ac")},
        {QByteArray("before\0after", 12), QStringLiteral("before")},
        {"", QString()},
    };
    const QString page = folder.filePath(QStringLiteral("page.html"));
    for (const auto &[bytes, text] : cases) {
        ASSERT_TRUE(WriteBytes(page, bytes));
        EXPECT_EQ(FileIO::ReadTextFile(page), text) << bytes.toStdString();
    }
    EXPECT_TRUE(FileIO::ReadTextFile(folder.filePath(QStringLiteral("missing.html"))).isEmpty());
    EXPECT_TRUE(FileIO::ReadTextFile(folder.path()).isEmpty());
}

TEST(FileIO, WriteAndCopyReplaceWholeFiles)
{
    QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("page.html"));
    const QString copy = folder.filePath(QStringLiteral("copy.html"));
    // Longer than one block of the copy, and replacing a longer file.
    QByteArray big(2'500'000, 'x');
    big[1'234'567] = 'y';
    ASSERT_TRUE(FileIO::WriteFile(copy, QByteArray(3'000'000, 'z')));
    ASSERT_TRUE(FileIO::WriteFile(written, big));
    EXPECT_EQ(FileIO::CopyFile(written, copy), QString());
    EXPECT_EQ(ReadBytes(copy), big);
    ASSERT_TRUE(FileIO::WriteFile(written, "short"));
    EXPECT_EQ(ReadBytes(written), "short");
}

TEST(FileIO, FailuresSayWhyAndLeaveNoFile)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.azw"));
    const QString copy = folder.filePath(QStringLiteral("copy.azw"));
    EXPECT_FALSE(FileIO::CopyFile(missing, copy).isEmpty());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(FileIO::WriteFile(folder.filePath(QStringLiteral("no folder/page.html")), "text"));
    EXPECT_FALSE(FileIO::CopyFile(folder.path(), copy).isEmpty());
    EXPECT_FALSE(QFile::exists(copy));
}

// A disk that fills up takes the opening of a file but not all of its bytes;
// a limit on the file size does the same.
TEST(FileIO, AWriteCutShortLeavesNoFile)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("book.azw"));
    ASSERT_TRUE(FileIO::WriteFile(source, QByteArray(3'000'000, 'x')));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = FileIO::WriteFile(folder.filePath(QStringLiteral("page.html")), QByteArray(200'000, 'x'));
    const QString copyError = FileIO::CopyFile(source, folder.filePath(QStringLiteral("copy.azw")));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("page.html"))));
    EXPECT_FALSE(copyError.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("copy.azw"))));
}

TEST(FileIO, AnsiToWideEndsAtTheFirstNul)
{
    EXPECT_EQ(FileIO::AnsiToWide(QByteArrayView("title\0rest", 10)), QStringLiteral("title"));
    EXPECT_EQ(FileIO::AnsiToWide("\xc3\xa9t\xc3\xa9"), QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(FileIO::AnsiToWide(""), QString());
}

} // namespace
