/*
 * Checks that ConversionOptions keeps the given source and output paths and starts with an empty
 * split input, a part limit of 102400 bytes, and two enabled rules whose patterns hold escaped
 * line ends. It also checks that EscapeControls turns newline, return and tab into backslash
 * pairs.
 */
#include "html/ConversionOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(ConversionOptions, StartsWithTheDefaultRulesInEscapedForm)
{
    const ConversionOptions options("/books/a.azw", "/out/a.epub");
    EXPECT_EQ(options.sourcePath, "/books/a.azw");
    EXPECT_EQ(options.outputPath, "/out/a.epub");
    EXPECT_TRUE(options.splitInput.isEmpty());
    EXPECT_EQ(options.partSizeLimit, 102400);

    ASSERT_TRUE(options.topRule);
    EXPECT_TRUE(options.topRule->enabled);
    EXPECT_EQ(options.topRule->lineCount, 2);
    EXPECT_EQ(options.topRule->pattern,
              R"((<b>[IVX0-9]*?</b><br>\r\n[^<]*?<br>\r\n)|([^<]*?<br>\r\n<b>[IVX0-9]*?</b><br>\r\n))");

    ASSERT_TRUE(options.bottomRule);
    EXPECT_TRUE(options.bottomRule->enabled);
    EXPECT_EQ(options.bottomRule->lineCount, 1);
    EXPECT_EQ(options.bottomRule->pattern, "<b>[IVX0-9]*?</b><br>");
}

TEST(ConversionOptions, EscapeControls)
{
    EXPECT_EQ(ConversionOptions::EscapeControls("a\nb\rc\td"), R"(a\nb\rc\td)");
    // A backslash already followed by n is kept as those two characters, not escaped a second
    // time, and empty input gives empty output.
    EXPECT_EQ(ConversionOptions::EscapeControls(R"(already \n)"), R"(already \n)");
    EXPECT_EQ(ConversionOptions::EscapeControls(""), "");
}

}
