#include "base/FileIO.h"

#include <QFile>

QString FileIO::ReadTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return AnsiToWide(file.readAll());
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
bool FileIO::WriteFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return Finish(file, file.write(bytes.data(), bytes.size()) == bytes.size());
}

QString FileIO::CopyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return target.errorString();
    constexpr qint64 blockSize = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        if (source.error() != QFileDevice::NoError) {
            Finish(target, false);
            return source.errorString();
        }
        if (target.write(block) != block.size()) {
            const QString error = target.errorString();
            Finish(target, false);
            return error;
        }
    }
    return Finish(target, true) ? QString() : target.errorString();
}

// Closing reports a failure to write out the last bytes; an earlier failed
// write must be passed in, as closing forgets it.
bool FileIO::Finish(QFile &file, bool written)
{
    written = file.flush() && written;
    file.close();
    if (written)
        return true;
    QFile::remove(file.fileName());
    return false;
}
