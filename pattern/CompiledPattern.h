#pragma once

#include "pattern/MatchContext.h"
#include "pattern/PatternError.h"
#include "pattern/PatternInstruction.h"
#include "pattern/PatternStartSet.h"

#include <QString>

#include <vector>

// A pattern compiled into a flat instruction list, run by a backtracking interpreter.
class CompiledPattern
{
public:
    // Compiles a pattern, replacing any previous one; the result is also kept in lastError.
    PatternError Parse(const QString &pattern, bool caseSensitive = true);
    // Searches a zero-terminated text from its first character; positions in the context
    // and in end (after the match, or where the run stopped) count from text[0].
    bool Match(const char16_t *text, MatchContext &context, int *end = nullptr) const;
    // The same when the caller knows the buffer's length; text[length] is zero.
    bool Match(const char16_t *text, int length, MatchContext &context, int *end = nullptr) const;

    // The program; index 0 is the entry point.
    std::vector<Instruction> instructions;
    // Number of capture groups «{...}».
    unsigned int groupCount = 0;
    // Number of memory slots the loops and look-aheads use.
    unsigned int slotCount = 0;
    // False when pattern and text compare with A to Z folded to a to z.
    bool caseSensitive = true;
    // The outcome of the last Parse.
    PatternError lastError = PatternError::None;
    // The characters a match can begin with.
    PatternStartSet startSet;
};
