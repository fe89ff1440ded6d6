/*
 * Tests the Kindle-to-EPUB engine: its extensions and file filter, how it names results, that
 * destroying it waits for a running conversion, and that MobiEpubCore::NormalisePattern turns
 * stored rule patterns back into the ones applied. LingeringConverter stands in for the real
 * converter. It reports, through a flag the test owns, whether it was destroyed before Convert
 * returned.
 */
#include "engine/KindleEpubEng.h"

#include "engine/JobControl.h"
#include "engine/MobiEpubCore.h"
#include "html/ConversionOptions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace {

// A conversion that goes on until a stop is requested and then takes a moment
// to end; it tells whether it was destroyed before it had ended.
class LingeringConverter : public BookConverter
{
public:
    LingeringConverter(std::atomic<bool> *destroyedWhileConverting, std::binary_semaphore *started)
        : destroyedWhileConverting(destroyedWhileConverting), started(started)
    {
    }
    // The flag is read at destruction. True means the converter went while Convert was still in
    // its loop or its final pause.
    ~LingeringConverter() override { *destroyedWhileConverting = converting.load(); }

    bool Convert(const QString &, const QString &, JobControl &job) override
    {
        // converting is set before started is released, so once the test's acquire returns, the
        // flag is already true.
        converting = true;
        started->release();
        while (job.StillRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // This pause after the stop widens the window in which an engine that did not wait would
        // destroy the converter mid-conversion.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        converting = false;
        return false;
    }

    void OnToolOutput(QByteArrayView) override {}

private:
    std::atomic<bool> converting{false};
    std::atomic<bool> *destroyedWhileConverting;
    std::binary_semaphore *started;
};

TEST(KindleEpubEngTest, TakesKindleBooksAndWritesEpubBooks)
{
    KindleEpubEng engine;
    EXPECT_EQ(engine.InputExtensions(), QStringLiteral("azw;azw3;mobi;prc"));
    EXPECT_EQ(engine.OutputExtension(), QStringLiteral("epub"));
    EXPECT_EQ(engine.FileFilter(), QStringLiteral("Kindle books (*.azw *.azw3 *.mobi *.prc);;All files (*)"));
    for (const char *book : {"/books/Novel.AZW", "/books/Novel.azw3", "/books/Novel.Mobi", "/books/Novel.PRC"})
        EXPECT_TRUE(engine.AcceptsFile(QString::fromUtf8(book))) << book;
    // The extension must follow a dot and match one of the four in full, in any case. So "azw4",
    // and a bare file named "azw", are refused.
    for (const char *other : {"/books/Novel.epub", "/books/Novel.pdf", "/books/azw", "/books/Novel.azw4"})
        EXPECT_FALSE(engine.AcceptsFile(QString::fromUtf8(other))) << other;
    // Only the last extension is replaced, so "Atlas.ed.azw" keeps its ".ed".
    EXPECT_EQ(engine.OutputPathFor(QStringLiteral("/out"), QStringLiteral("/books/Atlas.ed.azw")),
              QStringLiteral("/out/Atlas.ed.epub"));
    EXPECT_EQ(engine.OutputPathFor(QStringLiteral("/out"), QStringLiteral("/books/Atlas.azw3")),
              QStringLiteral("/out/Atlas.epub"));
}

TEST(KindleEpubEngTest, DestroyingARunningEngineEndsTheConversionBeforeTheConverterGoes)
{
    std::atomic<bool> destroyedWhileConverting{false};
    std::binary_semaphore started{0};
    QTemporaryDir out;
    {
        // The engine is given the converter, so leaving this scope destroys both while the
        // conversion is still looping.
        KindleEpubEng engine(std::make_unique<LingeringConverter>(&destroyedWhileConverting, &started));
        engine.AddItem(QStringLiteral("/in/a.azw"));
        engine.Start({out.path(), false, nullptr, nullptr});
        // Waits until Convert is running, so the scope ends mid-conversion and not before the job
        // starts.
        started.acquire();
    }
    EXPECT_FALSE(destroyedWhileConverting);
}

struct PatternCase
{
    const char16_t *stored;
    const char16_t *expected;
};

TEST(KindleEpubEngTest, NormalisePatternTurnsEscapesBackIntoControls)
{
    // Escaped "\n", "\r" and "\t" become control characters, while real line breaks, carriage
    // returns and tabs in the stored text are dropped.
    const PatternCase cases[] = {
        {u"a\\nb", u"a\nb"},
        {u"a\nb\r\tc", u"abc"},
        {u"\\r\\n\\t", u"\r\n\t"},
        {u"(<b>[IVX0-9]*?</b><br>\\r\\n[^<]*?<br>\\r\\n)|([^<]*?<br>\\r\\n<b>[IVX0-9]*?</b><br>\\r\\n)",
         u"(<b>[IVX0-9]*?</b><br>\r\n[^<]*?<br>\r\n)|([^<]*?<br>\r\n<b>[IVX0-9]*?</b><br>\r\n)"},
        {u"<b>[IVX0-9]*?</b><br>", u"<b>[IVX0-9]*?</b><br>"},
    };
    for (const PatternCase &c : cases)
        EXPECT_EQ(MobiEpubCore::NormalisePattern(QString::fromUtf16(c.stored)), QString::fromUtf16(c.expected));
}

TEST(KindleEpubEngTest, NormalisedRulesOfTheOptionsAreTheRulePatternsAgain)
{
    const ConversionOptions options(QStringLiteral("/in/book.azw"), QStringLiteral("/out/book.epub"));
    ASSERT_TRUE(options.topRule && options.bottomRule);
    EXPECT_EQ(MobiEpubCore::NormalisePattern(options.topRule->pattern),
              QStringLiteral("(<b>[IVX0-9]*?</b><br>\r\n[^<]*?<br>\r\n)|([^<]*?<br>\r\n<b>[IVX0-9]*?</b><br>\r\n)"));
    EXPECT_EQ(MobiEpubCore::NormalisePattern(options.bottomRule->pattern), QStringLiteral("<b>[IVX0-9]*?</b><br>"));
}

} // namespace
