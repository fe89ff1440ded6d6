#include "pattern/CompiledPattern.h"

#include "MatchText.h"
#include "ReferenceMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int NoMatch = -1;

struct MatchCase
{
    const char16_t *pattern;
    const char16_t *text;
    bool ignoreCase;
    int start; // NoMatch when the run must fail
    int end;
    const char *captures = ""; // the capture spans as MatchText writes them, when the pattern has groups
};

std::string Describe(const MatchCase &row)
{
    return QString::fromStdU16String(row.pattern).toStdString() + " on "
        + QString::fromStdU16String(row.text).toStdString() + (row.ignoreCase ? " ignoring case" : "");
}

void PrintTo(const MatchCase &row, std::ostream *os)
{
    *os << Describe(row);
}

const MatchCase MatchCases[] = {
    // Alternation binds tighter than concatenation.
    {u"ab|cd", u"abd", false, 0, 3},
    {u"ab|cd", u"acd", false, 0, 3},
    {u"ab|cd", u"ab", false, NoMatch, 0},
    {u"(ab)|(cd)", u"ab", false, 0, 2},
    {u"(ab)|(cd)", u"xcd", false, 1, 3},
    {u"a|b|c", u"c", false, 0, 1},
    {u"a|", u"b", false, 0, 0},
    // The page separator: leftmost, lazy, across CR LF.
    {u"<hr(.|\n)*?>", u"x<hr>\r\n<hr class=a>", false, 1, 5},
    {u"<hr(.|\n)*?>", u"<hr\r\nclass=a>", false, 0, 13},
    {u"<hr(.|\n)*?>", u"<hr", false, NoMatch, 0},
    // Case-insensitive classes and lazy loops of zero turns.
    {u"<b>[IVX0-9]*?</b><br>", u"<B>iv</B><BR>", true, 0, 13},
    {u"<b>[IVX0-9]*?</b><br>", u"<b></b><br>", true, 0, 11},
    {u"<b>[IVX0-9]*?</b><br>", u"<B>iv</B><BR>", false, NoMatch, 0},
    {u"[A-Z]+", u"1ABC2", true, 1, 4},
    {u"[^<]*?<br>", u"abc<br>", false, 0, 7},
    // Greedy and lazy quantifiers.
    {u"a+", u"aaa", false, 0, 3},
    {u"a+?", u"aaa", false, 0, 1},
    {u"a*?b", u"aab", false, 0, 3},
    // A continuation that fails part-way leaves the lazy loop where it stood.
    {u"a*?ab", u"aab", false, 0, 3},
    {u"a??ab", u"aab", false, 0, 3},
    {u"[^<]*?<br>", u"a<i>b<br>", false, 2, 9},
    {u"x(.|\n)*?yz", u"xyyz", false, 0, 4},
    // The same loops when the continuation does not start with a literal.
    {u"x(.|\n)*?(y)z", u"xyyz", false, 0, 4},
    {u"x.*?ay", u"xaay", false, 0, 4},
    {u"x.*?(a)y", u"xaay", false, 0, 4},
    {u"x.+?a", u"xaa", false, 0, 3},
    {u"x[ab]*?a", u"xbba", false, 0, 4},
    {u"x[ab]*?c", u"xbbac", false, 0, 5},
    {u"x[ab]*?c", u"xbbdc", false, NoMatch, 0},
    {u"<B>[IVX0-9]*?</B>", u"<b>XIV</b>", true, 0, 10},
    {u"BODY", u"xbody", true, 1, 5},
    {u"<hr>", u"<h<Hr>", true, 2, 6},
    {u"a?", u"b", false, 0, 0},
    {u"a??b", u"ab", false, 0, 2},
    {u"a**", u"aa*", false, 0, 3},
    {u"a**", u"aa", false, NoMatch, 0},
    {u"*a", u"x*a", false, 1, 3},
    {u"(a|b)*c", u"abbac", false, 0, 5},
    // Back-references, exact or ignoring case; a group never set stands for the empty text.
    {u"{a+}x\\0", u"aaxaa", false, 0, 5, "0-2"},
    {u"{a+}x\\0", u"AaxaA", false, 1, 4, "1-2"},
    {u"{a+}x\\0", u"AaxaA", true, 0, 5, "0-2"},
    {u"{a}{b}\\1\\0", u"abba", false, 0, 4, "0-1,1-2"},
    {u"({x})?a\\0", u"ab", false, 0, 1, "none"},
    // Inside its own group a back-reference stands for the empty text, also after backtracking into the group.
    {u"{a?\\0}a", u"aba", false, 0, 1, "0-0"},
    {u"{a?\\0}a", u"aa", false, 0, 2, "0-1"},
    {u"({a?\\0}a)*b", u"aba", false, 0, 2, "0-0"},
    // Captures: numbered by their opening braces, the last turn of a loop, undone by backtracking.
    {u"{{a}b}", u"ab", false, 0, 2, "0-2,0-1"},
    {u"{a}|{b}", u"b", false, 0, 1, "none,0-1"},
    {u"{[ab]}*", u"abc", false, 0, 2, "1-2"},
    {u"{.}*?b", u"aab", false, 0, 3, "1-2"},
    {u"{a*}a", u"aaa", false, 0, 3, "0-2"},
    {u"{a}?ab", u"ab", false, 0, 2, "none"},
    {u"({a}b)|(ac)", u"ac", false, 0, 2, "none"},
    {u"!{b}a", u"a", false, 0, 1, "none"},
    // A look-ahead whose atom matched gives back the groups it set, nested ones too.
    {u"(!{a}|a)b", u"ab", false, 0, 2, "none"},
    {u"(!{{a}b}|a)bc", u"abc", false, 0, 3, "none,none"},
    {u"{x}(!({a}\\1)|a)ab", u"xaab", false, 0, 4, "0-1,none"},
    // Backtracking into a finished turn checks its progress against where that turn began.
    {u"(a|{a})*x\\0$", u"axa", false, 0, 3, "0-1"},
    {u"(a|{a})?x\\0$", u"axa", false, 0, 3, "0-1"},
    {u"((ab)|({a}b))*x\\0$", u"ababxa", false, 0, 6, "2-3"},
    // Anchor, leftmost start, look-ahead.
    {u"^b", u"ab", false, NoMatch, 0},
    {u"^a", u"ab", false, 0, 1},
    {u"b", u"ab", false, 1, 2},
    {u"a^", u"a^", false, 0, 2},
    {u"a!b", u"ac", false, 0, 1},
    {u"a!b", u"ab", false, NoMatch, 0},
    {u"a!b", u"abac", false, 2, 3},
    {u"a!(bc)", u"abcabd", false, 3, 4},
    // Abbreviations: only the first atom of an expansion counts.
    {u"x\\q", u"x'a'", false, NoMatch, 0},
    {u"x\\q", u"x\"a\"", false, 0, 4},
    {u"\\D", u"5", true, 0, 1},
    {u"\\D", u"5", false, NoMatch, 0},
    {u"\\D", u"D", false, 0, 1},
    {u"\\d+", u"ab123c", false, 2, 5},
    {u"\\w", u"12ab3", false, 2, 4},
    {u"a\\nb", u"a\r\nb", false, 0, 4},
    {u"\\b\\h", u"x \tF", false, 2, 4},
    // Escapes outside and inside classes.
    {u"\\t", u"\tt", false, 1, 2},
    {u"[\\t]", u"t\t", false, 1, 2},
    {u"[\\]x]+", u"a]x]", false, 1, 4},
    {u"[-a]+", u"b-a", false, 1, 3},
    {u"\\.\\*", u"a.*", false, 1, 3},
    // A closing mark outside any group is an ordinary character.
    {u"a]b", u"xa]b", false, 1, 4},
    // The end of text: zero width; the end is a start only for an empty text.
    {u"a$", u"aba", false, 2, 3},
    {u"a$", u"ab", false, NoMatch, 0},
    {u"$", u"", false, 0, 0},
    {u"a$b", u"a$b", false, 0, 3},
    {u"a*?", u"", false, 0, 0},
    {u"a", u"", false, NoMatch, 0},
    {u"x*", u"ab", false, 0, 0},
    // A character outside the basic plane is two 16-bit characters.
    {u"..b", u"\U0001F600b", false, 0, 3},
};

std::string EngineOutcome(const CompiledPattern &pattern, const char16_t *text)
{
    MatchContext context;
    if (!pattern.Match(text, context))
        return "no match";
    return MatchText({context.matchStart, context.matchEnd}, context.groups);
}

std::string ReferenceOutcome(ReferenceMatcher &reference, std::u16string_view text)
{
    const ReferenceMatcher::Outcome outcome = reference.Search(text);
    return outcome.found ? MatchText(outcome.span, outcome.captures) : "no match";
}

std::string Expected(const MatchCase &row)
{
    if (row.start == NoMatch)
        return "no match";
    const std::string captures = row.captures;
    return SpanText({row.start, row.end}) + (captures.empty() ? "" : " (" + captures + ")");
}

class MatchTable : public testing::TestWithParam<MatchCase> {};

// Every row runs through the engine and through the plain reading of the parsed tree.
TEST_P(MatchTable, EngineAndReferenceFindTheExpectedSpanAndCaptures)
{
    const MatchCase &row = GetParam();
    CompiledPattern pattern;
    ASSERT_EQ(pattern.Compile(QString::fromStdU16String(row.pattern), !row.ignoreCase), PatternError::None)
        << Describe(row);
    ReferenceMatcher reference(row.pattern, !row.ignoreCase);
    EXPECT_EQ(EngineOutcome(pattern, row.text), Expected(row)) << Describe(row);
    EXPECT_EQ(ReferenceOutcome(reference, row.text), Expected(row)) << Describe(row);
}

INSTANTIATE_TEST_SUITE_P(Patterns, MatchTable, testing::ValuesIn(MatchCases));

// Every sequence of one to count pieces.
std::vector<std::u16string> Sequences(const std::vector<std::u16string> &pieces, int count)
{
    std::vector<std::u16string> all;
    std::vector<std::u16string> shorter = {u""};
    for (int length = 1; length <= count; ++length) {
        std::vector<std::u16string> longer;
        for (const std::u16string &start : shorter) {
            for (const std::u16string &piece : pieces)
                longer.push_back(start + piece);
        }
        all.insert(all.end(), longer.begin(), longer.end());
        shorter = std::move(longer);
    }
    return all;
}

// Every pattern of up to four pieces, capture groups and a back-reference
// among them, with and without case, on every text of a and b up to four
// characters and on a few longer ones.
TEST(CompiledPattern, AgreesWithTheReferenceOnEveryShortPattern)
{
    const std::vector<std::u16string> pieces = {u"a", u"A", u"b", u".", u"[ab]", u"[^a]", u"(", u")",
                                                u"|", u"*", u"+", u"?", u"!", u"$", u"^", u"{", u"}", u"\\0"};
    std::vector<std::u16string> texts = Sequences({u"a", u"b"}, 4);
    texts.insert(texts.end(), {u"", u"aAbB", u"bbbbbbbbbbbbbab", u"babaabbbaabAb", u"aaaaaaaaaaaaaaaaaaaaB"});
    for (const std::u16string &text : Sequences(pieces, 4)) {
        for (const bool caseSensitive : {true, false}) {
            CompiledPattern pattern;
            if (pattern.Compile(QString::fromStdU16String(text), caseSensitive) != PatternError::None)
                continue;
            ReferenceMatcher reference(text, caseSensitive);
            for (const std::u16string &subject : texts) {
                ASSERT_EQ(EngineOutcome(pattern, subject.c_str()), ReferenceOutcome(reference, subject))
                    << Describe({text.c_str(), subject.c_str(), !caseSensitive, 0, 0});
            }
        }
    }
}

struct ErrorCase
{
    const char16_t *pattern;
    PatternError error;
};

const ErrorCase ErrorCases[] = {
    {u"", PatternError::NullPattern},
    {u"[]", PatternError::EmptyClass},
    {u"[^]", PatternError::EmptyClass},
    {u"[a-", PatternError::MissingBracket},
    {u"[a-]", PatternError::MissingBracket},
    {u"[abc", PatternError::MissingBracket},
    {u"[", PatternError::MissingBracket},
    {u"[a\\", PatternError::MissingBracket},
    {u"[z-a]", PatternError::ReversedRange},
    {u"(a", PatternError::MissingParen},
    {u"(a}", PatternError::MissingParen},
    {u"{a", PatternError::MissingBrace},
    {u"{a)", PatternError::MissingBrace},
    {u"{a}\\1", PatternError::UnknownGroup},
    {u"\\0{a}", PatternError::UnknownGroup},
    {u"\\99999999999999", PatternError::UnknownGroup},
    {u"a\\", PatternError::BadAbbreviation},
    {u"(a*)*", PatternError::EmptyLoop},
    {u"()+", PatternError::EmptyLoop},
    {u"(a?)*?", PatternError::EmptyLoop},
    {u"(a|)+?", PatternError::EmptyLoop},
    {u"(!a)*", PatternError::EmptyLoop},
    {u"!a*", PatternError::EmptyLoop}, // the star applies to the look-ahead
    {u"{a}\\0*?", PatternError::EmptyLoop},
    {u"(a*)?", PatternError::None},
    {u"(a*)??", PatternError::None},
    {u"{a}\\0*", PatternError::None},
    {u"(ab|c)+", PatternError::None},
};

class ErrorTable : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTable, ReportsTheFirstError)
{
    const ErrorCase &row = GetParam();
    CompiledPattern pattern;
    const PatternError error = pattern.Compile(QString::fromStdU16String(row.pattern));
    EXPECT_EQ(error, row.error) << QString::fromStdU16String(row.pattern).toStdString();
    EXPECT_EQ(pattern.LastError(), row.error);
    if (error != PatternError::None) {
        MatchContext context;
        EXPECT_FALSE(pattern.Match(u"aaaa", context));
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, ErrorTable, testing::ValuesIn(ErrorCases));

TEST(CompiledPattern, ReportsCaptureSpansAndLeavesUnsetGroupsNone)
{
    CompiledPattern pattern;
    ASSERT_EQ(pattern.Compile(QStringLiteral("{a+}({x})?{b+}")), PatternError::None);
    EXPECT_EQ(pattern.GroupCount(), 3u);
    MatchContext context;
    int end = 0;
    ASSERT_TRUE(pattern.Match(u"caabbbc", context, &end));
    EXPECT_EQ(end, 6);
    ASSERT_EQ(context.groups.size(), 3u);
    EXPECT_EQ(context.groups[0].start, 1);
    EXPECT_EQ(context.groups[0].end, 3);
    EXPECT_EQ(context.groups[1].start, -1);
    EXPECT_EQ(context.groups[1].end, -1);
    EXPECT_EQ(context.groups[2].start, 3);
    EXPECT_EQ(context.groups[2].end, 6);
}

TEST(CompiledPattern, RecompilingReplacesTheOldPatternAndAMissingTextFails)
{
    CompiledPattern pattern;
    ASSERT_EQ(pattern.Compile(QStringLiteral("{a}{b}")), PatternError::None);
    ASSERT_EQ(pattern.Compile(QStringLiteral("B"), false), PatternError::None);
    EXPECT_EQ(pattern.GroupCount(), 0u);
    MatchContext context;
    EXPECT_TRUE(pattern.Match(u"aB", context));
    EXPECT_EQ(context.matchStart, 1);
    EXPECT_FALSE(pattern.Match(nullptr, context));
}

// The scan for a literal start compares eight characters at a time; a match at
// any place relative to those blocks and to the end of the text must be found
// among decoys that share its first character or differ from it only in case.
TEST(CompiledPattern, FindsALiteralStartAtEveryPlace)
{
    struct Case
    {
        const char16_t *pattern;
        bool caseSensitive;
        std::u16string match;
        char16_t decoy;
    };
    const Case cases[] = {{u"<hr", true, u"<hr", u'<'}, {u"<HR", false, u"<hR", u'<'}, {u"x", true, u"x", u'X'}};
    for (const Case &row : cases) {
        CompiledPattern pattern;
        ASSERT_EQ(pattern.Compile(QString::fromStdU16String(row.pattern), row.caseSensitive), PatternError::None);
        for (std::size_t length = 0; length <= 40; ++length) {
            const std::u16string decoys(length, row.decoy);
            EXPECT_EQ(EngineOutcome(pattern, decoys.c_str()), "no match");
            for (std::size_t at = 0; at <= length; ++at) {
                const std::u16string text = decoys.substr(0, at) + row.match + decoys.substr(at);
                EXPECT_EQ(EngineOutcome(pattern, text.c_str()), SpanText({int(at), int(at + row.match.size())}))
                    << QString::fromStdU16String(row.pattern).toStdString() << " at " << at << " of " << length;
            }
        }
    }
}

TEST(CompiledPattern, GrowsTheStackForLongRuns)
{
    std::u16string text(200000, u'a');
    text += u"x";
    CompiledPattern greedy;
    ASSERT_EQ(greedy.Compile(QStringLiteral("a*x")), PatternError::None);
    CompiledPattern lazy;
    ASSERT_EQ(lazy.Compile(QStringLiteral("(.|\n)*?x")), PatternError::None);
    MatchContext context;
    for (const CompiledPattern *pattern : {&greedy, &lazy}) {
        ASSERT_TRUE(pattern->Match(text.c_str(), context));
        EXPECT_EQ(context.matchStart, 0);
        EXPECT_EQ(context.matchEnd, int(text.size()));
    }
}

struct RetryCase
{
    const char16_t *pattern;
    const char16_t *text;
    int retryFrom;
};

// After a failed run, attempts before retryFrom cannot succeed on any longer text.
const RetryCase RetryCases[] = {
    {u"<hr>", u"ab<h", 2},
    {u"<hr>", u"ab<hx", 5},
    {u"<hr>", u"abc", 3},
    {u"<hr(.|\n)*?>", u"<hr <hr", 0},
    {u"a!b", u"xab", 3},
    {u"a!(bc)x", u"xab", 1},
    {u"^a", u"ba", 0},
    {u"x", u"", 0},
};

TEST(CompiledPattern, ReportsWhereASearchOverLongerTextMustRestart)
{
    for (const RetryCase &row : RetryCases) {
        CompiledPattern pattern;
        ASSERT_EQ(pattern.Compile(QString::fromStdU16String(row.pattern)), PatternError::None);
        MatchContext context;
        ASSERT_FALSE(pattern.Match(row.text, context));
        EXPECT_EQ(context.retryFrom, row.retryFrom) << QString::fromStdU16String(row.pattern).toStdString();
    }
}

} // namespace
