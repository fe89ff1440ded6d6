/*
 * Tests SearchPattern and PlainPattern. SearchPattern runs a pattern on a string from a start
 * position and returns a MatchResult with success, index, length, value and named groups. Its
 * Matches collects the distinct matches of a pattern, and PlainPattern rewrites named lazy groups
 * as plain lazy runs. Options are IgnoreCase and DropLineFeeds, combined as bit flags.
 */
#include "html/PlainPattern.h"
#include "html/SearchPattern.h"

#include <gtest/gtest.h>

namespace {

// One row: pattern, option flags, text, start position and the expected result. Failed rows expect
// index and length 0.
struct FirstMatchCase
{
    const char *pattern;
    int options;
    const char *text;
    int startAt;
    bool success;
    int index;
    int length;
};

// An empty pattern, an invalid range and a start past the end all report plain failure with zeros.
const FirstMatchCase FirstMatchCases[] = {
    {"bc", SearchPattern::DropLineFeeds, "ab\ncd", 0, true, 1, 2},
    {"bc", 0, "ab\ncd", 0, false, 0, 0},
    {"b", 0, "abcdeab", 5, true, 6, 1},
    {"B", SearchPattern::IgnoreCase, "abcdeab", 5, true, 6, 1},
    {"B", SearchPattern::IgnoreCase | SearchPattern::DropLineFeeds, "a\nb", 0, true, 1, 1},
    {"B", 2, "abc", 0, false, 0, 0},
    {"<body(.|\n)*?>", SearchPattern::IgnoreCase, "<html><BODY\nclass=x>", 0, true, 6, 14},
    {"a", 0, "", 0, false, 0, 0},
    {"", 0, "abc", 0, false, 0, 0},
    {"[z-a]", 0, "abc", 0, false, 0, 0},
    {"a", 0, "abc", 4, false, 0, 0},
};

TEST(SearchPattern, FindsTheFirstMatchFromAStartPosition)
{
    for (const FirstMatchCase &row : FirstMatchCases) {
        const SearchPattern pattern(QString::fromUtf8(row.pattern), row.options);
        const MatchResult result = pattern.Match(QString::fromUtf8(row.text), row.startAt);
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(result.success, row.success);
        EXPECT_EQ(result.index, row.index);
        EXPECT_EQ(result.length, row.length);
        // value always holds exactly length characters, including none on failure.
        EXPECT_EQ(result.value.size(), row.length);
    }
}

TEST(SearchPattern, MatchesDropsRepeatedTextsAndReadsNamedGroups)
{
    // The third tag has the same text as the first, "<a name=1>", and is dropped, leaving two
    // results. The second result's index, 15, is its place in the whole text.
    const QList<MatchResult> results = SearchPattern::Matches(
        QStringLiteral("<a name=1></a>x<a name=2></a><a name=1></a>"), QStringLiteral("<a name=(?<href>.*?)>"), 0);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].index, 0);
    EXPECT_EQ(results[0].value, QStringLiteral("<a name=1>"));
    EXPECT_EQ(results[0].GroupValue(QStringLiteral("href")), QStringLiteral("1"));
    EXPECT_EQ(results[1].index, 15);
    EXPECT_EQ(results[1].GroupValue(QStringLiteral("href")), QStringLiteral("2"));
}

TEST(SearchPattern, MatchesComparesRepeatsWithoutCaseWhenIgnoringIt)
{
    const QString text = QStringLiteral("<B>x</B><b>x</b><b>y</b>");
    // With IgnoreCase, "<B>x</B>" and "<b>x</b>" count as the same text, leaving 2 of 3. Without
    // it, only the two lower-case tags match. The two x's are equal texts, so they give 1.
    EXPECT_EQ(SearchPattern::Matches(text, QStringLiteral("<b>.</b>"), SearchPattern::IgnoreCase).size(), 2);
    EXPECT_EQ(SearchPattern::Matches(text, QStringLiteral("<b>.</b>"), 0).size(), 2);
    EXPECT_EQ(SearchPattern::Matches(text, QStringLiteral("x"), 0).size(), 1);
}

TEST(SearchPattern, MatchesWithANewPatternKeepsTheOptions)
{
    SearchPattern pattern(QStringLiteral("a"), SearchPattern::IgnoreCase);
    // Matches with a new pattern replaces the pattern's text but keeps IgnoreCase, so "y" finds
    // the Y at 1. The second Y repeats the first and is dropped.
    const QList<MatchResult> results = pattern.Matches(QStringLiteral("xYzY"), QStringLiteral("y"));
    EXPECT_EQ(pattern.text, QStringLiteral("y"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].index, 1);
}

TEST(SearchPattern, EmptyMatchesAdvanceAndEnd)
{
    // "x?" matches the empty text at every position. These are all repeats, so one empty result
    // remains, and the loop still ends.
    const QList<MatchResult> results = SearchPattern::Matches(QStringLiteral("abc"), QStringLiteral("x?"), 0);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].length, 0);
}

TEST(SearchPattern, ReadsTheNamedGroupsOfALink)
{
    const MatchResult result = SearchPattern::Match(QStringLiteral("see <A href=x.html#5>Chapter 1</A> here"),
                                                    QStringLiteral("<A href=(?<href>.*?)>(?<title>.*?)</A>"),
                                                    SearchPattern::IgnoreCase);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.index, 4);
    // Each group records its name and the literal pattern text around it. GroupValue looks names
    // up exactly, so "Title" finds nothing.
    ASSERT_EQ(result.groups.size(), 2);
    EXPECT_EQ(result.groups[0].name, QStringLiteral("href"));
    EXPECT_EQ(result.groups[0].before, QStringLiteral("<A href="));
    EXPECT_EQ(result.groups[0].after, QStringLiteral(">"));
    EXPECT_EQ(result.groups[1].before, QStringLiteral(">"));
    EXPECT_EQ(result.groups[1].after, QStringLiteral("</A>"));
    EXPECT_EQ(result.GroupValue(QStringLiteral("href")), QStringLiteral("x.html#5"));
    EXPECT_EQ(result.GroupValue(QStringLiteral("title")), QStringLiteral("Chapter 1"));
    EXPECT_EQ(result.GroupValue(QStringLiteral("Title")), QString());
    EXPECT_EQ(result.GroupValue(QStringLiteral("none")), QString());
}

TEST(SearchPattern, GroupsWithoutBothContextsStayEmpty)
{
    // Nothing follows the group in the pattern, so it has no text after it to mark where it ends,
    // and its value stays empty even though the match succeeds.
    const MatchResult tail = SearchPattern::Match(QStringLiteral("<a name=12>"), QStringLiteral("<a name=(?<href>.*?)"), 0);
    ASSERT_TRUE(tail.success);
    ASSERT_EQ(tail.groups.size(), 1);
    EXPECT_EQ(tail.GroupValue(QStringLiteral("href")), QString());

    const MatchResult failed = SearchPattern::Match(QStringLiteral("none"), QStringLiteral("<a name=(?<href>.*?)>"), 0);
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.value.isEmpty());
    EXPECT_TRUE(failed.groups.isEmpty());
    EXPECT_EQ(failed.GroupValue(QStringLiteral("href")), QString());
}

TEST(PlainPattern, ReplacesEachNamedGroupByALazyRun)
{
    // Only a named group whose body is .*? becomes (.|\n)*?; "(?<x>[0-9]+)" is left as it was.
    EXPECT_EQ(PlainPattern(QStringLiteral("<A href=(?<href>.*?)>(?<title>.*?)</A>")),
              QStringLiteral("<A href=(.|\n)*?>(.|\n)*?</A>"));
    EXPECT_EQ(PlainPattern(QStringLiteral("(?<x>[0-9]+)")), QStringLiteral("(?<x>[0-9]+)"));
}

} // namespace
