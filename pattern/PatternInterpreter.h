#pragma once

#include "pattern/MatchContext.h"
#include "pattern/PatternProgram.h"

// Runs a compiled pattern over a text.
class PatternInterpreter
{
public:
    // One run of CompiledPattern::Match; the text ends at its first zero, at text[length] at the latest.
    static bool Run(const PatternProgram &program, const char16_t *text, int length, MatchContext &context, int *end);
};
