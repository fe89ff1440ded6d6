#include "pattern/CompiledPattern.h"

#include <gtest/gtest.h>

namespace {

struct ProgramCase
{
    const char16_t *pattern;
    QStringList program; // one line per instruction, as CompiledPattern::Dump writes them
};

const ProgramCase ProgramCases[] = {
    // Index 0 calls the pattern; index 1 starts the next attempt, or fails an anchored run.
    {u"^a^", {"0: Call 2", "1: Fail", "2: Char 'a'", "3: Char '^'", "4: Succeed"}},
    {u"a$", {"0: Call 2", "1: Advance", "2: Char 'a'", "3: Char '\\0'", "4: Succeed"}},
    // The left side first; its end jumps over the right side.
    {u"ab|cd",
     {"0: Call 2", "1: Advance", "2: Char 'a'", "3: PushPos", "4: Call 7", "5: PopPos", "6: Jump 9", "7: Char 'b'",
      "8: Jump 10", "9: Char 'c'", "10: Char 'd'", "11: Succeed"}},
    {u"a|", {"0: Call 2", "1: Advance", "2: PushPos", "3: Call 6", "4: PopPos", "5: Jump 8", "6: Char 'a'",
             "7: Jump 9", "8: Nop", "9: Succeed"}},
    // Greedy: another turn first, refused when it consumed nothing; the exit on backtracking.
    // The slot keeps where the turn began, for a later backtrack into the turn.
    {u"a*", {"0: Call 2", "1: Advance", "2: PushSlot 0", "3: SavePos 0", "4: PushPos", "5: Call 9", "6: PopPos",
             "7: PopSlot 0", "8: Jump 12", "9: Char 'a'", "10: NoProgressFail 0", "11: Jump 2", "12: Succeed"}},
    {u"a?", {"0: Call 2", "1: Advance", "2: PushSlot 0", "3: SavePos 0", "4: PushPos", "5: Call 9", "6: PopPos",
             "7: PopSlot 0", "8: Jump 11", "9: Char 'a'", "10: NoProgressFail 0", "11: Succeed"}},
    // Lazy: the continuation first, another turn on backtracking.
    {u"a+?", {"0: Call 2", "1: Advance", "2: Char 'a'", "3: PushPos", "4: Call 8", "5: PopPos", "6: Char 'a'",
              "7: Jump 3", "8: Succeed"}},
    {u"a??", {"0: Call 2", "1: Advance", "2: PushPos", "3: Call 6", "4: PopPos", "5: Char 'a'", "6: Succeed"}},
    // A lazy loop over one character before a literal scans for that literal.
    {u"<hr(.|\n)*?>", {"0: Call 2", "1: Advance", "2: Char '<'", "3: Char 'h'", "4: Char 'r'", "5: LazyScan 8",
                       "6: LazyResume 5", "7: NotInClass 8", "8: Char '>'", "9: Succeed"}},
    {u"[a-c]", {"0: Call 2", "1: Advance", "2: InClass 5", "3: Range 'a'", "4: Range 'c'", "5: Succeed"}},
    // A look-ahead whose atom matched restores the depth below its own exit, so the run backtracks.
    {u"!b", {"0: Call 2", "1: Advance", "2: SavePos 0", "3: SaveDepth 1", "4: Call 8", "5: LoadPos 0",
             "6: LoadDepth 1", "7: Jump 12", "8: Char 'b'", "9: LoadPos 0", "10: LoadDepth 1", "11: Return",
             "12: Succeed"}},
    // A look-ahead saves the groups inside it, because cutting the stack back drops what would undo them.
    {u"!{b}", {"0: Call 2", "1: Advance", "2: SavePos 0", "3: PushGroup 0", "4: SaveDepth 1", "5: Call 10",
               "6: LoadPos 0", "7: LoadDepth 1", "8: PopGroup 0", "9: Jump 21", "10: PushGroup 0",
               "11: GroupStart 0", "12: Call 15", "13: PopGroup 0", "14: Return", "15: Char 'b'", "16: GroupEnd 0",
               "17: LoadPos 0", "18: LoadDepth 1", "19: PopGroup 0", "20: Return", "21: Succeed"}},
    // A capture saves the group's old span for backtracking and sets the new one around its atom.
    {u"{a}\\0", {"0: Call 2", "1: Advance", "2: PushGroup 0", "3: GroupStart 0", "4: Call 7", "5: PopGroup 0",
                 "6: Return", "7: Char 'a'", "8: GroupEnd 0", "9: BackRef 0", "10: Succeed"}},
    // Inside its own group a back-reference can only stand for the empty text.
    {u"{a\\0}", {"0: Call 2", "1: Advance", "2: PushGroup 0", "3: GroupStart 0", "4: Call 7", "5: PopGroup 0",
                 "6: Return", "7: Char 'a'", "8: Nop", "9: GroupEnd 0", "10: Succeed"}},
};

TEST(PatternCompiler, LaysOutEachConstructAsTheMatchingOrderNeeds)
{
    for (const ProgramCase &row : ProgramCases) {
        CompiledPattern pattern;
        const std::string text = QString::fromStdU16String(row.pattern).toStdString();
        ASSERT_EQ(pattern.Compile(QString::fromStdU16String(row.pattern)), PatternError::None) << text;
        EXPECT_EQ(pattern.Dump().split(QLatin1Char('\n')), row.program) << text;
    }
}

TEST(PatternCompiler, IgnoringCaseCompilesTheLowerCasedPattern)
{
    CompiledPattern pattern;
    ASSERT_EQ(pattern.Compile(QStringLiteral("A\\D"), false), PatternError::None);
    EXPECT_EQ(pattern.Dump().split(QLatin1Char('\n')),
              (QStringList{"0: Call 2", "1: Advance", "2: Char 'a'", "3: Call 5", "4: Return", "5: InClass 8",
                           "6: Range '0'", "7: Range '9'", "8: Succeed"}));
}

TEST(PatternCompiler, DumpsNothingWhenNothingCompiled)
{
    CompiledPattern pattern;
    EXPECT_EQ(pattern.Compile(QStringLiteral("[z-a]")), PatternError::ReversedRange);
    EXPECT_EQ(pattern.Dump(), QString());
}

} // namespace
