#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The files the tests prepare and check, read and written whole. Every test
// program has them.

// The bytes of a file; empty when it cannot be read.
QByteArray ReadBytes(const QString &path);
// A file read as UTF-8; empty when it cannot be read.
QString ReadUtf8(const QString &path);
// Writes a file whole, making the folders on its path; false when it cannot.
bool WriteBytes(const QString &path, QByteArrayView bytes);
