#pragma once

#include <QByteArrayView>
#include <QString>

// Reading whole text files into memory.
class FileIO
{
public:
    // The whole file decoded with the locale's encoding; empty when unreadable.
    static QString ReadTextFile(const QString &path);
    // Bytes in the locale's encoding, up to the first NUL.
    static QString AnsiToWide(QByteArrayView bytes);
};
