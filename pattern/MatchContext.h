#pragma once

#include "pattern/MatchSpan.h"

#include <vector>

// The working state and the results of runs of a compiled pattern; reusable across runs.
struct MatchContext
{
    // The whole match, as positions in the text given to the run.
    int matchStart = 0;
    int matchEnd = 0;
    // One span per capture group; both bounds -1 for a group the run never set.
    std::vector<MatchSpan> groups;
    // Loop and look-ahead memory: positions or stack depths (Qt reserves the word slots).
    std::vector<int> slotValues;
    // The backtracking stack; entry 0 is never used.
    std::vector<int> stack;
    int depth = 0;
    // Per LazyScan instruction, a stretch of text it has already scanned in this run.
    std::vector<MatchSpan> scanReach;
    // After a failed run: every attempt that started before this position failed
    // without reading the end of text, so it would fail on any longer text too.
    int retryFrom = 0;
};
