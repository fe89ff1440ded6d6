#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// Reading and writing whole files.
class FileIO
{
public:
    // The whole file decoded with the locale's encoding; empty when unreadable.
    static QString ReadTextFile(const QString &path);
    // Bytes in the locale's encoding, up to the first NUL.
    static QString AnsiToWide(QByteArrayView bytes);
    // Writes a file of the conversion's workspace whole; false, and no file
    // left behind, when it cannot.
    static bool WriteFile(const QString &path, QByteArrayView bytes);
    // Copies a file into the workspace, replacing what is there; empty when
    // copied, else why not (and no copy left behind).
    static QString CopyFile(const QString &from, const QString &to);

private:
    // Closes a file being written; true when it was written whole, else it
    // is removed.
    static bool Finish(QFile &file, bool written);
};
