/*
 * Reads a whole file and decodes its bytes with the locale's encoding, keeping only what comes
 * before the first NUL byte.
 */
#include "engine/FileIO.h"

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
