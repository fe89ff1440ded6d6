#include "base/FileIO.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a file for reading only when it is a regular file: a pipe opened for
// reading waits for a writer, for ever, and opening a device may do things.
// The opening itself must not wait either, should a pipe take the file's
// place between the look and the opening.
Error OpenRegularFile(const QString &path, QFile &file)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat facts{};
    if (::stat(name.constData(), &facts) == 0 && !S_ISREG(facts.st_mode))
        return Error(ErrorCode::NotRegular, path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Error::FromErrno(errno, path, ErrorCode::OpenFailed);
    if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        return Error(ErrorCode::NotRegular, path);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Error(ErrorCode::OpenFailed, path);
    }
    return {};
}

} // namespace

Error FileIO::ReadFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::FromFile(file);
    bytes = file.readAll();
    return Error::FromFile(file);
}

Error FileIO::ReadTextFile(const QString &path, QString &text)
{
    QByteArray bytes;
    const Error error = ReadFile(path, bytes);
    text = AnsiToWide(bytes);
    return error;
}

QString FileIO::AnsiToWide(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLocal8Bit(nul < 0 ? bytes : bytes.first(nul));
}

// Workspace files are written without a sync to disk: they are read back
// moments later and then thrown away, and a crash loses the workspace anyway.
// A sync per file costs a book with many pictures seconds on a busy disk; only
// the finished book is synced.
Error FileIO::WriteFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return Error::FromFile(file);
    return Finish(file, WriteAll(file, bytes));
}

Error FileIO::CopyFile(const QString &from, const QString &to)
{
    QFile source;
    if (const Error opened = OpenRegularFile(from, source); opened.Failed())
        return opened;
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return Error::FromFile(target);
    constexpr qint64 blockSize = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        if (source.error() != QFileDevice::NoError)
            return Finish(target, Error::FromFile(source));
        if (const Error error = WriteAll(target, block); error.Failed())
            return Finish(target, error);
    }
    return Finish(target, Error());
}

// A file system that cannot rename without replacing (EINVAL) can still give
// a file a second name, which fails just the same when the name is taken. One
// that has no second names either (some network shares) gets a look before
// the rename, which another program could still slip in front of.
Error FileIO::MoveFile(const QString &from, const QString &to, bool replace)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replace) {
        if (::rename(source.constData(), target.constData()) == 0)
            return {};
        return Error::FromErrno(errno, to, ErrorCode::WriteFailed);
    }
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return Error::FromErrno(errno, to, ErrorCode::WriteFailed);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return {};
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return Error::FromErrno(errno, to, ErrorCode::WriteFailed);
    struct stat existing{};
    if (::lstat(target.constData(), &existing) == 0)
        return Error(ErrorCode::Exists, to);
    return MoveFile(from, to, true);
}

Error FileIO::MakeFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    return error ? Error::FromErrno(error.value(), path, ErrorCode::WriteFailed) : Error();
}

// A write that meets the end of the room writes what fits and reports no
// error; only the write of the rest says why it fails. Files are written
// unbuffered for the same reason: a buffered file that can write out only part
// of its buffer forgets why.
Error FileIO::WriteAll(QFileDevice &file, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0) {
            const Error error = Error::FromFile(file);
            return error.Failed() ? error : Error(ErrorCode::WriteFailed, file.fileName());
        }
        bytes = bytes.sliced(written);
    }
    return {};
}

Error FileIO::Close(QFileDevice &file)
{
    file.close();
    return Error::FromFile(file);
}

// Closing forgets a failed write when the rest goes well, so an earlier
// failure is passed in and wins over what the close says.
Error FileIO::Finish(QFile &file, Error written)
{
    const Error closed = Close(file);
    const Error error = written.Failed() ? written : closed;
    if (error.Failed())
        QFile::remove(file.fileName());
    return error;
}
