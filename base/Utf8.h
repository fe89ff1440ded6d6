#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// UTF-8 bytes up to the first NUL as UTF-16; nothing when the bytes are not valid UTF-8.
std::optional<QString> Utf8ToWide(QByteArrayView bytes);
// UTF-16 text as UTF-8 bytes.
QByteArray WideToUtf8(const QString &text);
// Bytes of a file name or a message as one line of readable text: valid UTF-8
// stays, control characters and bytes that are not UTF-8 become escapes
// ("\\n", "\\t", "\\xE9").
QString PrintableLine(QByteArrayView bytes);
