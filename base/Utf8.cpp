#include "base/Utf8.h"

#include <QStringDecoder>

std::optional<QString> Utf8ToWide(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray WideToUtf8(const QString &text)
{
    return text.toUtf8();
}
