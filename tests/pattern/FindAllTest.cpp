#include "pattern/FindAll.h"

#include "MatchText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::literals;

QString Text(std::u16string_view text)
{
    return QStringView(text).toString();
}

// The matches one after the other, separated by "; ".
std::string MatchesText(const QList<PatternMatch> &matches)
{
    std::string text;
    for (const PatternMatch &match : matches)
        text += (text.empty() ? "" : "; ") + MatchText(match.span, match.captures);
    return text;
}

struct FindCase
{
    std::u16string_view pattern;
    bool ignoreCase;
    std::u16string_view text;
    int startAt;
    FindMode mode;
    const char *matches;
};

constexpr FindMode First = FindMode::FirstOnly;
constexpr FindMode Every = FindMode::EveryDistinct;

const FindCase FindCases[] = {
    {u"b", false, u"abcb", 0, First, "1-2"},
    // A text found again is dropped, compared without case when the pattern ignores it.
    {u"b", false, u"abcb", 0, Every, "1-2"},
    {u"b.", false, u"abcbd", 0, Every, "1-3; 3-5"},
    {u"x.", false, u"xAxaxA", 0, Every, "0-2; 2-4"},
    {u"x.", true, u"xAxaxA", 0, Every, "0-2"},
    // Spans, captures included, count from the start position; unset groups stay none.
    {u"b", false, u"abcb", 2, Every, "1-2"},
    {u"{a+}({x})?{b}", false, u"zaab", 1, First, "0-3 (0-2,none,2-3)"},
    {u"{a}|{b}", false, u"xbab", 0, Every, "1-2 (none,1-2); 2-3 (2-3,none)"},
    // The search goes on one character after an empty match, and ends.
    {u"x?", false, u"abc", 0, Every, "0-0"},
    {u"a?", false, u"bab", 0, Every, "0-0; 1-2"},
    // A zero character ends the text for the engine.
    {u"b", false, u"ab\0b"sv, 0, Every, "1-2"},
    {u"b", false, u"ab\0b"sv, 3, Every, "0-1"},
    // Nothing to search, nothing found, or nothing compiled.
    {u"x", false, u"abc", 0, Every, ""},
    {u"x?", false, u"", 0, Every, ""},
    {u"x?", false, u"abc", 3, Every, ""},
    {u"x?", false, u"abc", 4, First, ""},
    {u"x?", false, u"abc", -1, First, ""},
    {u"(x", false, u"abc", 0, Every, ""},
    {u"", false, u"abc", 0, First, ""},
};

TEST(FindAll, ReportsTheFirstOrEveryDistinctMatch)
{
    for (const FindCase &row : FindCases) {
        CompiledPattern pattern;
        pattern.Compile(Text(row.pattern), !row.ignoreCase);
        const QList<PatternMatch> found = FindAll(pattern, Text(row.text), row.startAt, row.mode);
        EXPECT_EQ(MatchesText(found), row.matches)
            << Text(row.pattern).toStdString() << " on " << Text(row.text).toStdString() << " from "
            << row.startAt;
    }
}

TEST(FindAll, FindsNothingWithAPatternNeverCompiled)
{
    EXPECT_TRUE(FindAll(CompiledPattern(), QStringLiteral("abc"), 0, FindMode::EveryDistinct).isEmpty());
}

struct RetryCase
{
    std::u16string_view pattern;
    std::u16string_view text;
    int startAt;
    int retryFrom;
};

// Where nothing was found, counted from the start position: the first attempt
// that ran into the end of the text, else the end itself.
const RetryCase RetryCases[] = {
    {u"<hr>", u"ab<h", 0, 2},
    {u"<hr>", u"ab<h", 1, 1},
    {u"<hr>", u"abc", 0, 3},
    {u"(x", u"abc", 1, 2},
    {u"<hr>", u"abc", 3, 0},
    {u"<hr>", u"abc", 5, 0},
};

TEST(FindAll, ReportsWhereASearchOverALongerTextMustRestart)
{
    for (const RetryCase &row : RetryCases) {
        CompiledPattern pattern;
        pattern.Compile(Text(row.pattern));
        int retryFrom = -1;
        EXPECT_TRUE(FindAll(pattern, Text(row.text), row.startAt, FindMode::FirstOnly, &retryFrom).isEmpty());
        EXPECT_EQ(retryFrom, row.retryFrom) << Text(row.pattern).toStdString() << " from " << row.startAt;
    }
}

} // namespace
