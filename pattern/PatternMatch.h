#pragma once

#include "pattern/MatchSpan.h"

#include <vector>

// One match that FindAll reports, its positions counted from where the search began.
struct PatternMatch
{
    // The whole match.
    MatchSpan span;
    // One span per capture group «{...}»; both bounds -1 for a group the match did not set.
    std::vector<MatchSpan> captures;
};
