#pragma once

#include "pattern/MatchSpan.h"
#include "pattern/PatternError.h"
#include "pattern/PatternNode.h"

#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

// A second matcher for the engine's tests: plain recursive backtracking over the
// parsed tree, written to be read rather than to be fast; it shares only the
// parser with the engine. Every construct tries its choices in the engine's
// order (the leftmost start, the left side of «|», more turns of a greedy loop
// and fewer of a lazy one first) and hands the rest of the pattern on as a
// continuation, so the first path that reaches the end of the pattern is the match.
class ReferenceMatcher
{
public:
    // What a search found; the spans mean what they mean in a MatchContext.
    struct Outcome
    {
        bool found = false;
        MatchSpan span;
        std::vector<MatchSpan> captures;
        // The search took more steps than it was allowed and says nothing.
        bool gaveUp = false;
    };

    // Parses a pattern with the engine's parser, lower-cased when case is ignored.
    // A search gives up after maxSteps steps (the fuzzer's bound on a nested loop).
    explicit ReferenceMatcher(std::u16string_view pattern, bool caseSensitive = true,
                              long long maxSteps = std::numeric_limits<long long>::max());

    // The leftmost match in text, which ends at its first zero character; nothing
    // when the pattern did not parse.
    Outcome Search(std::u16string_view text);

private:
    using Next = std::function<bool(int pos)>;

    bool Attempt(int start, Outcome &outcome);
    bool Match(const PatternNode &node, int pos, const Next &next);
    bool MatchSequence(const PatternNode &node, std::size_t index, int pos, const Next &next);
    bool MatchCapture(const PatternNode &node, int pos, const Next &next);
    bool MatchRepeat(const PatternNode &node, int pos, const Next &next);
    bool Greedy(const PatternNode &body, int pos, const Next &next);
    bool Lazy(const PatternNode &body, int pos, const Next &next);
    bool MatchBackRef(int group, int pos, const Next &next);
    bool MatchOne(bool accepts, int pos, const Next &next);
    bool InClass(const PatternNode &node, char16_t c) const;
    char16_t At(int pos) const;

    bool caseSensitive;
    long long maxSteps;
    long long stepsLeft = 0;
    PatternError error = PatternError::None;
    std::unique_ptr<PatternNode> root;
    bool anchored = false;
    int groupCount = 0;

    std::u16string_view text;
    std::vector<MatchSpan> captures;
};
