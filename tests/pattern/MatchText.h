#pragma once

#include "pattern/MatchSpan.h"

#include <string>
#include <vector>

// Matches as text for the tests' tables, so that a failure shows the whole outcome at a glance.

// "start-end", or "none" for a span no run has set.
inline std::string SpanText(MatchSpan span)
{
    if (span.start < 0 && span.end < 0)
        return "none";
    return std::to_string(span.start) + "-" + std::to_string(span.end);
}

// The span followed by the capture spans, as in "1-4 (1-2,none)".
inline std::string MatchText(MatchSpan span, const std::vector<MatchSpan> &captures)
{
    std::string text = SpanText(span);
    for (std::size_t i = 0; i < captures.size(); ++i)
        text += (i ? "," : " (") + SpanText(captures[i]) + (i + 1 == captures.size() ? ")" : "");
    return text;
}
