/*
 * Tests Error. They cover how a message puts the path before the code's words, that no two codes
 * share words, and how errno values and QFile failures map onto codes.
 */
#include "base/Error.h"

#include "ErrorPrinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(Error, MessageNamesTheFileBeforeWhatWentWrong)
{
    EXPECT_EQ(Error().Message(), "no error");
    EXPECT_FALSE(Error().Failed());
    const Error full(ErrorCode::DiskFull, QStringLiteral("/w/OEBPS/part3.html"));
    EXPECT_TRUE(full.Failed());
    EXPECT_EQ(full.Message(), "/w/OEBPS/part3.html: the disk is full");
    // With an empty detail the message is just the code's words, with no path and no colon.
    EXPECT_EQ(Error(ErrorCode::OutOfMemory, QString()).Message(), "out of memory");
    // Every code has words of its own.
    QStringList words;
    // Walks the codes from 0 up to BadStructure, so a code placed after BadStructure falls outside
    // this check. Removing duplicates and counting what is left shows that every code in the range
    // has distinct words.
    for (int code = 0; code <= int(ErrorCode::BadStructure); ++code)
        words << Error::Describe(ErrorCode(code));
    words.removeDuplicates();
    EXPECT_EQ(words.size(), int(ErrorCode::BadStructure) + 1);
}

TEST(Error, SystemErrorsThatMeanNoRoomAllSayTheDiskIsFull)
{
    // Each errno paired with the code FromErrno should give. EIO and EISDIR expect WriteFailed,
    // which is also the fallback passed below.
    const std::pair<int, ErrorCode> cases[] = {
        {ENOSPC, ErrorCode::DiskFull},       {EDQUOT, ErrorCode::DiskFull},
        {EFBIG, ErrorCode::DiskFull},        {ENOENT, ErrorCode::FileMissing},
        {ENOTDIR, ErrorCode::FileMissing},   {EACCES, ErrorCode::AccessDenied},
        {EPERM, ErrorCode::AccessDenied},    {ENOMEM, ErrorCode::OutOfMemory},
        {EIO, ErrorCode::WriteFailed},       {EISDIR, ErrorCode::WriteFailed},
        {EEXIST, ErrorCode::Exists},
    };
    // The errno is streamed after a failed check so that the failing row is named.
    for (const auto &[errnum, code] : cases)
        EXPECT_EQ(Error::FromErrno(errnum, QStringLiteral("f"), ErrorCode::WriteFailed), Error(code, QStringLiteral("f")))
            << errnum;
}

// /dev/full takes the opening and refuses every byte with ENOSPC, which Qt
// reports as a resource error of the write.
TEST(Error, FromFileReadsWhatTheFileMet)
{
    QTemporaryDir folder;
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    // Before any write has been refused, FromFile reports no error, even on /dev/full.
    EXPECT_EQ(Error::FromFile(full), Error());
    full.write(QByteArray(100, 'x'));
    // flush pushes the buffered bytes to the device, where the write is refused and QFile records
    // the error.
    full.flush();
    EXPECT_EQ(full.error(), QFileDevice::ResourceError);
    EXPECT_EQ(Error::FromFile(full), Error(ErrorCode::DiskFull, QStringLiteral("/dev/full")));

    // A file inside a folder that does not exist cannot be opened for writing, and FromFile maps
    // this to FileMissing with the file's path.
    const QString missing = folder.filePath(QStringLiteral("none/x.html"));
    QFile absent(missing);
    EXPECT_FALSE(absent.open(QIODevice::WriteOnly));
    EXPECT_EQ(Error::FromFile(absent), Error(ErrorCode::FileMissing, missing));

    // Opening a folder as a file fails as a plain OpenFailed, not as missing or denied.
    QFile folderAsFile(folder.path());
    EXPECT_FALSE(folderAsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(Error::FromFile(folderAsFile), Error(ErrorCode::OpenFailed, folder.path()));
}

} // namespace
