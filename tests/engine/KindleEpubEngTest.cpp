#include "engine/KindleEpubEng.h"
#include "html/ConversionOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(KindleEpubEngTest, TakesKindleBooksAndWritesEpubBooks)
{
    KindleEpubEng engine;
    EXPECT_EQ(engine.InputExtensions(), QStringLiteral("azw"));
    EXPECT_EQ(engine.OutputExtension(), QStringLiteral("epub"));
    EXPECT_EQ(engine.FileFilter(), QStringLiteral("Files (*.azw)"));
    EXPECT_TRUE(engine.AcceptsFile(QStringLiteral("/books/Novel.AZW")));
    EXPECT_FALSE(engine.AcceptsFile(QStringLiteral("/books/Novel.azw3")));
    EXPECT_EQ(engine.OutputPathFor(QStringLiteral("/out"), QStringLiteral("/books/Atlas.ed.azw")),
              QStringLiteral("/out/Atlas.ed.epub"));
}

struct PatternCase
{
    const char16_t *stored;
    const char16_t *expected;
};

TEST(KindleEpubEngTest, NormalisePatternTurnsEscapesBackIntoControls)
{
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
