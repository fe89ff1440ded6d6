/*
 * Tests FileIO against a real temporary folder: reading text as UTF-8, writing and copying whole
 * files, what failures report and leave behind, moves that replace only on request, and
 * AnsiToWide. The cut-short test lowers the process file-size limit and ignores SIGXFSZ, then
 * restores both right after the two calls under test.
 */
#include "base/FileIO.h"

#include "ErrorPrinter.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

TEST(FileIO, ReadTextFile)
{
    QTemporaryDir folder;
    // Each pair is the bytes on disk and the text expected back. Line ends are kept as written,
    // UTF-8 is decoded, reading stops at a NUL, and an empty file reads as empty.
    const std::pair<QByteArray, QString> cases[] = {
        {"plain text\r\nsecond line", QStringLiteral("plain text\r\nsecond line")},
        {"caf\xc3\xa9 \xe2\x82\xac", QStringLiteral("caf\u00e9 \u20ac")},
        {QByteArray("before\0after", 12), QStringLiteral("before")},
        {"", QString()},
    };
    const QString page = folder.filePath(QStringLiteral("page.html"));
    // The same path is rewritten for every case, so each read also shows that nothing of an
    // earlier, longer content survives.
    for (const auto &[bytes, text] : cases) {
        ASSERT_TRUE(WriteBytes(page, bytes));
        QString read;
        EXPECT_EQ(FileIO::ReadTextFile(page, read), Error());
        EXPECT_EQ(read, text) << bytes.toStdString();
    }
    const QString missing = folder.filePath(QStringLiteral("missing.html"));
    // The output starts non-empty so the test can see that a failed read clears it.
    QString read = QStringLiteral("old");
    EXPECT_EQ(FileIO::ReadTextFile(missing, read), Error(ErrorCode::FileMissing, missing));
    EXPECT_TRUE(read.isEmpty());
    // Reading a folder must fail too; only the failure and the cleared text are checked, not the
    // code.
    EXPECT_TRUE(FileIO::ReadTextFile(folder.path(), read).Failed());
    EXPECT_TRUE(read.isEmpty());
}

TEST(FileIO, WriteAndCopyReplaceWholeFiles)
{
    QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("page.html"));
    const QString copy = folder.filePath(QStringLiteral("copy.html"));
    // Longer than one block of the copy, and replacing a longer file.
    QByteArray big(2'500'000, 'x');
    // One byte differs in the middle, so a copy that loses or shifts a block cannot compare equal.
    big[1'234'567] = 'y';
    // The target first holds 3,000,000 bytes, more than the 2,500,000 copied, so the comparison
    // below shows that the copy truncates rather than overwriting in place.
    ASSERT_EQ(FileIO::WriteFile(copy, QByteArray(3'000'000, 'z')), Error());
    ASSERT_EQ(FileIO::WriteFile(written, big), Error());
    EXPECT_EQ(FileIO::CopyFile(written, copy), Error());
    EXPECT_EQ(ReadBytes(copy), big);
    // Writing 5 bytes over the 2,500,000-byte file must leave exactly those 5 bytes.
    ASSERT_EQ(FileIO::WriteFile(written, "short"), Error());
    EXPECT_EQ(ReadBytes(written), "short");
}

TEST(FileIO, FailuresSayWhyAndLeaveNoFile)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing.azw"));
    const QString copy = folder.filePath(QStringLiteral("copy.azw"));
    const QString noFolder = folder.filePath(QStringLiteral("no folder/page.html"));
    // A copy from a missing source reports that source and must not create the target.
    EXPECT_EQ(FileIO::CopyFile(missing, copy), Error(ErrorCode::FileMissing, missing));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(FileIO::WriteFile(noFolder, "text"), Error(ErrorCode::FileMissing, noFolder));
    // Copying a folder fails; only the detail, the folder's path, is checked here.
    EXPECT_EQ(FileIO::CopyFile(folder.path(), copy).detail, folder.path());
    EXPECT_FALSE(QFile::exists(copy));
    // When the source is missing and the target's folder is absent as well, the error names the
    // source.
    EXPECT_EQ(FileIO::CopyFile(missing, noFolder), Error(ErrorCode::FileMissing, missing));
    // MakeFolder creates every level, and a second call on the existing folder still succeeds.
    EXPECT_EQ(FileIO::MakeFolder(folder.filePath(QStringLiteral("a/b/c"))), Error());
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("a/b/c"))).isDir());
    EXPECT_EQ(FileIO::MakeFolder(folder.filePath(QStringLiteral("a/b/c"))), Error());
    // A path under a regular file cannot become a folder.
    const QString underFile = copy + QStringLiteral("/sub");
    ASSERT_EQ(FileIO::WriteFile(copy, "x"), Error());
    EXPECT_TRUE(FileIO::MakeFolder(underFile).Failed());
}

// A disk that fills up takes the opening of a file but not all of its bytes;
// a limit on the file size does the same.
TEST(FileIO, AWriteCutShortLeavesNoFile)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("book.azw"));
    ASSERT_EQ(FileIO::WriteFile(source, QByteArray(3'000'000, 'x')), Error());
    // The old limit is kept so that it and the old signal handler can be restored right after the
    // two calls, before any check runs.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead, and FromErrno maps EFBIG to DiskFull.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // 100,000 bytes is below both the 200,000-byte page and the 3,000,000-byte copy, so each of
    // them is cut short.
    small.rlim_cur = 100'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString page = folder.filePath(QStringLiteral("page.html"));
    const QString copy = folder.filePath(QStringLiteral("copy.azw"));
    const Error written = FileIO::WriteFile(page, QByteArray(200'000, 'x'));
    const Error copied = FileIO::CopyFile(source, copy);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    // Both report DiskFull with the destination path and leave no partial file behind.
    EXPECT_EQ(written, Error(ErrorCode::DiskFull, page));
    EXPECT_FALSE(QFile::exists(page));
    EXPECT_EQ(copied, Error(ErrorCode::DiskFull, copy));
    EXPECT_FALSE(QFile::exists(copy));
}

// Opening a pipe for reading would wait for a writer; it is refused at once.
TEST(FileIO, CopyRefusesWhatIsNoRegularFile)
{
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("pipe.azw"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString copy = folder.filePath(QStringLiteral("copy.azw"));
    // A FIFO, a folder and a character device each give NotRegular with the source path, and no
    // copy is created.
    for (const QString &source : {pipe, folder.path(), QStringLiteral("/dev/null")}) {
        EXPECT_EQ(FileIO::CopyFile(source, copy), Error(ErrorCode::NotRegular, source));
        EXPECT_FALSE(QFile::exists(copy));
    }
}

TEST(FileIO, MoveReplacesOnlyWhenTold)
{
    QTemporaryDir folder;
    const QString from = folder.filePath(QStringLiteral("new.part"));
    const QString to = folder.filePath(QStringLiteral("book.epub"));
    ASSERT_EQ(FileIO::WriteFile(from, "new"), Error());
    ASSERT_EQ(FileIO::WriteFile(to, "earlier"), Error());

    // Without replace, an existing target gives Exists and both files keep their contents.
    EXPECT_EQ(FileIO::MoveFile(from, to, false), Error(ErrorCode::Exists, to));
    EXPECT_EQ(ReadBytes(from), "new");
    EXPECT_EQ(ReadBytes(to), "earlier");
    // With replace, the source disappears and the target holds the source's content.
    EXPECT_EQ(FileIO::MoveFile(from, to, true), Error());
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(ReadBytes(to), "new");

    const QString fresh = folder.filePath(QStringLiteral("fresh.epub"));
    ASSERT_EQ(FileIO::WriteFile(from, "newer"), Error());
    // A move to a name that does not exist yet succeeds without replace.
    EXPECT_EQ(FileIO::MoveFile(from, fresh, false), Error());
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(ReadBytes(fresh), "newer");
    // Moving a source that no longer exists reports FileMissing, and the error names the
    // destination, not the source.
    EXPECT_EQ(FileIO::MoveFile(from, fresh, false), Error(ErrorCode::FileMissing, fresh));
}

TEST(FileIO, AnsiToWideEndsAtTheFirstNul)
{
    // The 10-byte view holds "title", a NUL and "rest"; everything from the NUL on is dropped. The
    // next line shows that multi-byte sequences decode as UTF-8.
    EXPECT_EQ(FileIO::AnsiToWide(QByteArrayView("title\0rest", 10)), QStringLiteral("title"));
    EXPECT_EQ(FileIO::AnsiToWide("\xc3\xa9t\xc3\xa9"), QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(FileIO::AnsiToWide(""), QString());
}

} // namespace
