#include "pattern/PatternParser.h"

#include <gtest/gtest.h>

namespace {

struct TreeCase
{
    const char16_t *pattern;
    QStringList tree; // one line per node, as PatternNode::Dump writes them
};

const TreeCase TreeCases[] = {
    // Alternation binds tighter than concatenation, and to the right.
    {u"ab|cd", {"Sequence", "  Literal 'a'", "  Alternative", "    Literal 'b'", "    Literal 'c'", "  Literal 'd'"}},
    {u"(ab)|(cd)",
     {"Sequence", "  Alternative", "    Group", "      Sequence", "        Literal 'a'", "        Literal 'b'",
      "    Group", "      Sequence", "        Literal 'c'", "        Literal 'd'"}},
    {u"a|b|c", {"Sequence", "  Alternative", "    Literal 'a'", "    Alternative", "      Literal 'b'",
                "      Literal 'c'"}},
    {u"a|", {"Sequence", "  Alternative", "    Literal 'a'", "    Sequence"}},
    // A quantifier takes the one atom before it; where an atom is expected, «*» and «|» are literal.
    {u"ab*", {"Sequence", "  Literal 'a'", "  Repeat Star", "    Literal 'b'"}},
    {u"a*?b+", {"Sequence", "  Repeat LazyStar", "    Literal 'a'", "  Repeat Plus", "    Literal 'b'"}},
    {u"a??b?", {"Sequence", "  Repeat LazyOptional", "    Literal 'a'", "  Repeat Optional", "    Literal 'b'"}},
    {u"a**", {"Sequence", "  Repeat Star", "    Literal 'a'", "  Literal '*'"}},
    {u"*a|b", {"Sequence", "  Literal '*'", "  Alternative", "    Literal 'a'", "    Literal 'b'"}},
    // The look-ahead takes one atom, and a quantifier after it applies to the look-ahead.
    {u"!ab", {"Sequence", "  NotAhead", "    Literal 'a'", "  Literal 'b'"}},
    {u"!(ab)c", {"Sequence", "  NotAhead", "    Group", "      Sequence", "        Literal 'a'",
                 "        Literal 'b'", "  Literal 'c'"}},
    {u"!a?", {"Sequence", "  Repeat Optional", "    NotAhead", "      Literal 'a'"}},
    // «$» is the end of text only as the last character; «^» anchors only as the first.
    {u"a$b$", {"Sequence", "  Literal 'a'", "  Literal '$'", "  Literal 'b'", "  EndOfText"}},
    {u"^a^", {"Sequence", "  Literal 'a'", "  Literal '^'"}},
    // An abbreviation is one atom: the first of its expansion.
    {u"\\n", {"Sequence", "  Group", "    Sequence", "      Alternative", "        Literal '\\r'", "        Group",
              "          Sequence", "            Repeat Optional", "              Literal '\\r'",
              "            Literal '\\n'"}},
    {u"x\\q", {"Sequence", "  Literal 'x'", "  Group", "    Sequence", "      Literal '\"'", "      Repeat Star",
               "        Class not '\"'", "      Literal '\"'"}},
    {u"\\d+", {"Sequence", "  Repeat Plus", "    Group", "      Sequence", "        Class '0'-'9'"}},
    // Other escapes are literal; TAB is an escape only inside a class.
    {u"\\.\\D\\t[\\t\\]]", {"Sequence", "  Literal '.'", "  Literal 'D'", "  Literal 't'", "  Class '\\t' ']'"}},
    {u"[^<a-c]", {"Sequence", "  Class not '<' 'a'-'c'"}},
    {u"a]b", {"Sequence", "  Literal 'a'", "  Literal ']'", "  Literal 'b'"}},
    // Capture groups are numbered by their opening braces.
    {u"{{a}b}\\1", {"Sequence", "  Capture 0", "    Sequence", "      Capture 1", "        Sequence",
                    "          Literal 'a'", "      Literal 'b'", "  BackRef 1"}},
};

TEST(PatternParser, BuildsTheTreeThePrecedenceRulesGive)
{
    for (const TreeCase &row : TreeCases) {
        const PatternParser::Result parsed = PatternParser::Parse(row.pattern);
        const std::string pattern = QString::fromStdU16String(row.pattern).toStdString();
        ASSERT_EQ(parsed.error, PatternError::None) << pattern;
        EXPECT_EQ(parsed.root->Dump().split(QLatin1Char('\n')), row.tree) << pattern;
    }
}

TEST(PatternParser, OnlyALeadingCaretAnchors)
{
    EXPECT_TRUE(PatternParser::Parse(u"^a^").anchored);
    EXPECT_FALSE(PatternParser::Parse(u"a^").anchored);
    EXPECT_FALSE(PatternParser::Parse(u"\\^a").anchored);
}

} // namespace
