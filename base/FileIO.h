#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// Reading and writing whole files, and making folders, with every failure
// returned as an Error naming the file.
class FileIO
{
public:
    // The whole file as bytes.
    static Error ReadFile(const QString &path, QByteArray &bytes);
    // The whole file decoded with the locale's encoding, up to the first NUL.
    static Error ReadTextFile(const QString &path, QString &text);
    // Bytes in the locale's encoding, up to the first NUL.
    static QString AnsiToWide(QByteArrayView bytes);
    // Writes a file of the conversion's workspace whole; on failure no file
    // is left behind.
    static Error WriteFile(const QString &path, QByteArrayView bytes);
    // Copies a file into the workspace, replacing what is there; on failure
    // no copy is left behind. A source that is not a regular file is refused
    // before anything is read from it.
    static Error CopyFile(const QString &from, const QString &to);
    // Gives a file a new name in the same file system in one step. Unless told
    // to replace, a file that has the new name already stays, and the move
    // fails with Exists.
    static Error MoveFile(const QString &from, const QString &to, bool replace);
    // Makes the folder and the folders above it that are missing.
    static Error MakeFolder(const QString &path);
    // Writes all the bytes to a file opened unbuffered.
    static Error WriteAll(QFileDevice &file, QByteArrayView bytes);
    // Writes out what the file still buffers and closes it; the error of the
    // last bytes or of the close.
    static Error Close(QFileDevice &file);

private:
    // Closes a file being written after the given outcome of its writes; on
    // any failure the file is removed.
    static Error Finish(QFile &file, Error written);
};
