/*
 * Tests PatternSearcher, which reads a file as UTF-8. Each Find returns the text skipped before
 * the next match of a pattern, the match itself, and whether the end was reached. The fixture
 * writes the given bytes to a temporary file and opens it. ExpectSteps calls Find once for each
 * expected step, always with the same pattern. Several inputs put a separator, a false start or a
 * multi-byte character right at byte 8192, where the test names say a chunk ends, and the tests
 * check that nothing there is lost or split.
 */
#include "html/PatternSearcher.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A lazy run up to the first ">" takes an hr tag with any attributes across line breaks; the
// "<HR/>" step shows that it matches regardless of case.
const QString Separator = QStringLiteral("<hr(.|\n)*?>");

// One expected Find result. Once the end is reached, the last piece comes back as skipped text
// with an empty match.
struct Step
{
    QString skipped;
    QString matched;
    bool atEnd;
};

class PatternSearcherTest : public testing::Test
{
protected:
    // Opens a file holding the given bytes.
    QFile &Open(const QByteArray &bytes)
    {
        // Every call uses the same member file. In the loop test, each searcher is destroyed
        // first, which closes the file before Open runs again.
        file.setFileName(folder.filePath(QStringLiteral("pages.html")));
        EXPECT_TRUE(WriteBytes(file.fileName(), bytes));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file;
    }

    static void ExpectSteps(PatternSearcher &searcher, const QString &pattern, const std::vector<Step> &steps)
    {
        for (const Step &expected : steps) {
            const SearchStep step = searcher.Find(pattern);
            EXPECT_EQ(step.skipped, expected.skipped);
            EXPECT_EQ(step.matched, expected.matched);
            EXPECT_EQ(step.atEnd, expected.atEnd);
        }
    }

    QTemporaryDir folder;
    QFile file;
};

TEST_F(PatternSearcherTest, ReturnsTheTextBetweenSeparatorsAndStaysAtTheEnd)
{
    PatternSearcher searcher(&Open("A<hr>B<HR/>C"));
    // The fourth Find repeats the final result "C" instead of returning an empty one, so calling
    // again after the end is harmless.
    ExpectSteps(searcher, Separator,
                {{"A", "<hr>", false}, {"B", "<HR/>", false}, {"C", "", true}, {"C", "", true}});
}

TEST_F(PatternSearcherTest, ClosesTheFileWhenDestroyed)
{
    QFile &input = Open("x");
    {
        PatternSearcher searcher(&input);
    }
    // Once it has been handed the file, the searcher is the one that closes it.
    EXPECT_FALSE(input.isOpen());
}

TEST_F(PatternSearcherTest, FindsASeparatorSplitAcrossTwoChunks)
{
    // 8189 bytes plus "<hr" end at byte 8192, so the tag's ">" arrives only with the next read.
    const QByteArray head(8189, 'a');
    PatternSearcher searcher(&Open(head + "<hr" + ">tail"));
    ExpectSteps(searcher, Separator, {{QString::fromLatin1(head), "<hr>", false}, {"tail", "", true}});
}

TEST_F(PatternSearcherTest, ResumesAfterAFalseStartAtTheChunkEnd)
{
    // 8190 + "<h" = 8192. The "<h" at the end of the first read looks like the start of a match
    // until the x arrives, and the search must go on so that "<hx" joins the skipped text.
    const QByteArray head(8190, 'a');
    PatternSearcher searcher(&Open(head + "<h" + "x<hr/>y<hr/>"));
    ExpectSteps(searcher, QStringLiteral("<hr/>"),
                {{QString::fromLatin1(head + "<hx"), "<hr/>", false}, {"y", "<hr/>", false}, {"", "", true}});
}

TEST_F(PatternSearcherTest, KeepsAMultiByteCharacterAtTheChunkEndWhole)
{
    const QByteArray head(8190, 'x');
    // The euro sign's three bytes sit at offsets 8190 to 8192, so its last byte falls into the
    // next read; it must still decode as one U+20AC.
    PatternSearcher searcher(&Open(head + "\xE2\x82\xAC" + "<hr>end"));
    ExpectSteps(searcher, Separator,
                {{QString::fromLatin1(head) + QChar(0x20AC), "<hr>", false}, {"end", "", true}});
}

TEST_F(PatternSearcherTest, KeepsACharacterCutByAReadWholeWithoutAsciiNearby)
{
    QByteArray euros;
    // 2731 euro signs make 8193 bytes, and 8192 = 2730 × 3 + 2. A read that size ends two bytes
    // into the last character, with no ASCII byte anywhere to cut at.
    for (int i = 0; i < 2731; ++i)
        euros += "\xE2\x82\xAC";
    PatternSearcher searcher(&Open(euros + "<hr>z"));
    ExpectSteps(searcher, Separator, {{QString(2731, QChar(0x20AC)), "<hr>", false}, {"z", "", true}});
}

// The second file's last read holds only the character's second byte.
TEST_F(PatternSearcherTest, ACharacterTheFileEndsInsideIsAReplacementCharacter)
{
    // With length 8187, the 4 bytes of "<hr>", the filler and the first byte of the cut character
    // make 8192. The second byte is then alone in a later read. Length 10 checks the same end
    // inside a single read.
    for (const qsizetype length : {qsizetype(10), qsizetype(8187)}) {
        const QByteArray head(length, 'x');
        PatternSearcher searcher(&Open("<hr>" + head + "\xE2\x82"));
        ExpectSteps(searcher, Separator,
                    {{"", "<hr>", false}, {QString::fromLatin1(head) + QChar(0xFFFD), "", true}});
    }
}

TEST_F(PatternSearcherTest, DecodesInvalidBytesAsReplacementCharacters)
{
    // 0xFF is never valid UTF-8 and becomes U+FFFD. The four-byte emoji after the rule becomes a
    // surrogate pair.
    PatternSearcher searcher(&Open("a\xFF" "b<hr>\xF0\x9F\x98\x80"));
    ExpectSteps(searcher, Separator,
                {{QStringLiteral("a\uFFFDb"), "<hr>", false}, {QString::fromUtf8("\xF0\x9F\x98\x80"), "", true}});
}

TEST_F(PatternSearcherTest, SearchesLongPagesAndFilesWithoutSeparators)
{
    QByteArray page;
    // Each page is over 100000 bytes, so the skipped text spans many reads.
    while (page.size() < 100000)
        page += "a line of text <i>with</i> tags<br/>\n";
    PatternSearcher searcher(&Open(page + "<hr/>" + page));
    ExpectSteps(searcher, Separator,
                {{QString::fromLatin1(page), "<hr/>", false}, {QString::fromLatin1(page), "", true}});
}

TEST_F(PatternSearcherTest, SwitchesPatternsBetweenCalls)
{
    PatternSearcher searcher(&Open("<html><head></head><BODY class=x>p1<hr/>p2"));
    // The body pattern stops the search right after the body tag, and the next Find, with a
    // different pattern, carries on from there.
    ExpectSteps(searcher, QStringLiteral("<body(.|\n)*?>"), {{"<html><head></head>", "<BODY class=x>", false}});
    ExpectSteps(searcher, Separator, {{"p1", "<hr/>", false}, {"p2", "", true}});
}

TEST_F(PatternSearcherTest, APatternThatDoesNotCompileReadsEverything)
{
    const QByteArray text = QByteArray(10000, 'q') + "<hr>";
    PatternSearcher searcher(&Open(text));
    // "[]" does not compile. Find then returns the whole file as skipped text with the end
    // reached, and the "<hr>" in it is never found.
    ExpectSteps(searcher, QStringLiteral("[]"), {{QString::fromLatin1(text), "", true}});
}

TEST_F(PatternSearcherTest, AnEmptyOrUnreadableInputIsExhausted)
{
    PatternSearcher empty(&Open(""));
    ExpectSteps(empty, Separator, {{"", "", true}});

    QFile closed(folder.filePath(QStringLiteral("missing.html")));
    // The missing file was never opened; Find reports the end at once with nothing skipped.
    PatternSearcher unreadable(&closed);
    ExpectSteps(unreadable, Separator, {{"", "", true}});
}

} // namespace
