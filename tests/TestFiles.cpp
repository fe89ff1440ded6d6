/*
 * Whole-file helpers for tests built on QFile. A read that cannot open gives empty data, and a
 * write first creates any missing parent folders.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ReadUtf8(const QString &path)
{
    return QString::fromUtf8(ReadBytes(path));
}

bool WriteBytes(const QString &path, QByteArrayView bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure, just as a failed open does.
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size();
}
