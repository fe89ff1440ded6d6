#include "base/Utf8Stream.h"

#include <gtest/gtest.h>

namespace {

// Every text is cut into two pieces at every byte; the decoded pieces must
// always read as the whole text decoded at once.
TEST(Utf8Stream, ACharacterCutBetweenPiecesComesOutWhole)
{
    const QByteArray texts[] = {
        "plain",
        "caf\xc3\xa9",
        "\xe2\x82\xac\xe2\x82\xac",
        "\xf0\x9f\x93\x96 book",
        "a\xff" "b",             // an invalid byte stays one U+FFFD wherever the cut is
    };
    for (const QByteArray &text : texts) {
        const QString whole = QString::fromUtf8(text);
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            Utf8Stream stream;
            QString decoded = stream.Decode(text.first(cut));
            decoded += stream.Decode(text.sliced(cut));
            decoded += stream.Finish();
            EXPECT_EQ(decoded, whole) << text.toHex().toStdString() << " cut at " << cut;
        }
    }
}

TEST(Utf8Stream, ACharacterTheInputEndsInsideIsOneReplacementCharacter)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"end \xe2\x82", QStringLiteral("end \uFFFD")},
        {"end \xf0", QStringLiteral("end \uFFFD")},
        {"end", QStringLiteral("end")},
        {"", QString()},
    };
    for (const auto &[bytes, text] : cases) {
        Utf8Stream stream;
        const QString decoded = stream.Decode(bytes);
        EXPECT_EQ(decoded + stream.Finish(), text) << bytes.toHex().toStdString();
    }
}

} // namespace
