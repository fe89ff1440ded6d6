#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

// Decodes UTF-8 that is read in pieces. A character cut between two pieces
// comes out whole with the second one; invalid bytes become U+FFFD.
class Utf8Stream
{
public:
    // The text of the next piece; the bytes of a character it ends inside wait for the next piece.
    QString Decode(QByteArrayView piece);
    // What is still waiting at the end of the input: one U+FFFD for a
    // character that never finished, else nothing.
    QString Finish();

private:
    QStringDecoder decoder{QStringDecoder::Utf8};
};
