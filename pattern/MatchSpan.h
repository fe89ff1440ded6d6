#pragma once

// A span of text positions; -1 for a bound that no run has set.
struct MatchSpan
{
    int start = -1;
    int end = -1;

    int Length() const { return end - start; }
};
