#pragma once

#include "pattern/CompiledPattern.h"

// Runs a compiled pattern over a text.
class PatternInterpreter
{
public:
    // One run of CompiledPattern::Match; the text ends at its first zero, at text[length] at the latest.
    // The pattern has compiled without error.
    static bool Run(const CompiledPattern &pattern, const char16_t *text, int length, MatchContext &context, int *end);
};
