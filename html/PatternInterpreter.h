#pragma once

#include "html/CompiledPattern.h"

// Runs a compiled pattern over a text.
class PatternInterpreter
{
public:
    // One run of CompiledPattern::Match over text[0..length), which has no zero before text[length] == 0;
    // the pattern has compiled without error.
    static bool Run(const CompiledPattern &pattern, const char16_t *text, int length, MatchContext &context, int *end);
};
