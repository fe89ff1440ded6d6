#pragma once

#include "html/CompiledPattern.h"

// Runs a compiled pattern over a text.
class PatternInterpreter
{
public:
    // One run of CompiledPattern::Match; the pattern has compiled without error.
    static bool Run(const CompiledPattern &pattern, const char16_t *text, MatchContext &context, int *end);
};
