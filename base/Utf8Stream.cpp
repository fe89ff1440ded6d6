#include "base/Utf8Stream.h"

QString Utf8Stream::Decode(QByteArrayView piece)
{
    return decoder.decode(piece);
}

// The decoder gives up the bytes of an unfinished character only when another
// byte follows them, so one is added and taken off again. (Qt 6.4 swallows
// that byte with the unfinished character; later versions return it.)
QString Utf8Stream::Finish()
{
    QString rest = decoder.decode(QByteArrayView("\n", 1));
    if (rest.endsWith(u'\n'))
        rest.chop(1);
    return rest;
}
