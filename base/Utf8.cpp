/*
 * Converts UTF-8 bytes to and from QString, and renders raw bytes as one readable line.
 * PrintableLine walks the bytes one at a time. It asks SequenceLength how many bytes a lead byte
 * claims and checks just that slice with Utf8ToWide. Anything that fails becomes a hex escape for
 * that single byte.
 */
#include "base/Utf8.h"

#include <QStringDecoder>

std::optional<QString> Utf8ToWide(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back,
    // so a truncated character yields nothing.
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

namespace {

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that begins none.
qsizetype SequenceLength(unsigned char lead)
{
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

} // namespace

QString PrintableLine(QByteArrayView bytes)
{
    QString line;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (const char *escape = byte == '\n' ? "\\n" : byte == '\t' ? "\\t" : byte == '\r' ? "\\r" : nullptr) {
            line += QLatin1StringView(escape);
            ++i;
            continue;
        }
        if (byte >= 0x20 && byte < 0x7f) {
            line += QChar(byte);
            ++i;
            continue;
        }
        const qsizetype length = SequenceLength(byte);
        const std::optional<QString> character =
            length > 0 && i + length <= bytes.size() ? Utf8ToWide(bytes.sliced(i, length)) : std::nullopt;
        if (character && !character->isEmpty()) {
            line += *character;
            i += length;
            continue;
        }
        // A lone 0xE9 becomes "\xE9" and 0x07 becomes "\x07"; the padding keeps two hex digits.
        line += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        ++i;
    }
    return line;
}
