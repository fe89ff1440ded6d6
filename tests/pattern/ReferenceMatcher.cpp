#include "ReferenceMatcher.h"

#include "base/AsciiCase.h"
#include "pattern/PatternParser.h"

#include <string>

using Kind = PatternNode::Kind;
using Quantifier = PatternNode::Quantifier;

ReferenceMatcher::ReferenceMatcher(std::u16string_view pattern, bool caseSensitive, long long maxSteps)
    : caseSensitive(caseSensitive)
    , maxSteps(maxSteps)
{
    std::u16string folded(pattern);
    if (!caseSensitive)
        AsciiCase::FoldInPlace(folded);
    PatternParser::Result parsed = PatternParser::Parse(folded);
    error = parsed.error;
    root = std::move(parsed.root);
    anchored = parsed.anchored;
    groupCount = parsed.groupCount;
}

// Attempts start at each character in turn; the end of the text is a start
// only when the text is empty.
ReferenceMatcher::Outcome ReferenceMatcher::Search(std::u16string_view subject)
{
    text = subject.substr(0, subject.find(u'\0'));
    Outcome outcome;
    if (error != PatternError::None)
        return outcome;
    stepsLeft = maxSteps;
    const int lastStart = anchored || text.empty() ? 0 : int(text.size()) - 1;
    for (int start = 0; start <= lastStart; ++start) {
        if (Attempt(start, outcome))
            break;
    }
    outcome.gaveUp = stepsLeft < 0;
    return outcome;
}

bool ReferenceMatcher::Attempt(int start, Outcome &outcome)
{
    captures.assign(std::size_t(groupCount), MatchSpan{});
    return Match(*root, start, [&](int end) {
        outcome = {true, {start, end}, captures};
        return true;
    });
}

bool ReferenceMatcher::Match(const PatternNode &node, int pos, const Next &next)
{
    // Out of steps, every level answers true at once, which ends the search.
    if (--stepsLeft < 0)
        return true;
    switch (node.kind) {
    case Kind::Sequence:
        return MatchSequence(node, 0, pos, next);
    case Kind::Alternative:
        return Match(*node.children[0], pos, next) || Match(*node.children[1], pos, next);
    case Kind::Repeat:
        return MatchRepeat(node, pos, next);
    case Kind::Group:
        return Match(*node.children[0], pos, next);
    case Kind::Capture:
        return MatchCapture(node, pos, next);
    case Kind::NotAhead: {
        const std::vector<MatchSpan> before = captures;
        const bool ahead = Match(*node.children[0], pos, [](int) { return true; });
        captures = before;
        return !ahead && next(pos);
    }
    case Kind::Literal:
        return MatchOne(At(pos) == node.ch, pos, next);
    case Kind::EndOfText:
        return pos == int(text.size()) && next(pos);
    case Kind::Any:
        return MatchOne(true, pos, next);
    case Kind::Class:
        return MatchOne(InClass(node, At(pos)), pos, next);
    case Kind::BackRef:
        return MatchBackRef(node.number, pos, next);
    }
    return false;
}

bool ReferenceMatcher::MatchSequence(const PatternNode &node, std::size_t index, int pos, const Next &next)
{
    if (index == node.children.size())
        return next(pos);
    return Match(*node.children[index], pos, [&](int after) { return MatchSequence(node, index + 1, after, next); });
}

// The group's span is set around its atom and given back when the path fails.
bool ReferenceMatcher::MatchCapture(const PatternNode &node, int pos, const Next &next)
{
    MatchSpan &group = captures[std::size_t(node.number)];
    const MatchSpan before = group;
    group.start = pos;
    const bool matched = Match(*node.children[0], pos, [&](int end) {
        const MatchSpan inside = group;
        group.end = end;
        if (next(end))
            return true;
        group = inside;
        return false;
    });
    if (!matched)
        group = before;
    return matched;
}

bool ReferenceMatcher::MatchRepeat(const PatternNode &node, int pos, const Next &next)
{
    const PatternNode &body = *node.children[0];
    switch (node.quantifier) {
    case Quantifier::Star:
        return Greedy(body, pos, next);
    case Quantifier::Plus:
        return Match(body, pos, [&](int after) { return Greedy(body, after, next); });
    case Quantifier::Optional:
        // Like a greedy turn, the one turn counts only when it consumed text.
        return Match(body, pos, [&](int after) { return after != pos && next(after); }) || next(pos);
    case Quantifier::LazyStar:
        return Lazy(body, pos, next);
    case Quantifier::LazyPlus:
        return Match(body, pos, [&](int after) { return Lazy(body, after, next); });
    case Quantifier::LazyOptional:
        return next(pos) || Match(body, pos, next);
    }
    return false;
}

// Another turn first; a turn that consumed nothing is refused, and the loop ends
// once no further turn leads to a match.
bool ReferenceMatcher::Greedy(const PatternNode &body, int pos, const Next &next)
{
    return Match(body, pos, [&](int after) { return after != pos && Greedy(body, after, next); }) || next(pos);
}

// The rest of the pattern first, another turn only when it fails.
bool ReferenceMatcher::Lazy(const PatternNode &body, int pos, const Next &next)
{
    return next(pos) || Match(body, pos, [&](int after) { return Lazy(body, after, next); });
}

// A group that holds no complete text stands for the empty text.
bool ReferenceMatcher::MatchBackRef(int group, int pos, const Next &next)
{
    const MatchSpan span = captures[std::size_t(group)];
    const int length = span.start >= 0 && span.end > span.start ? span.Length() : 0;
    for (int i = 0; i < length; ++i) {
        if (pos + i >= int(text.size()) || At(pos + i) != At(span.start + i))
            return false;
    }
    return next(pos + length);
}

bool ReferenceMatcher::MatchOne(bool accepts, int pos, const Next &next)
{
    return pos < int(text.size()) && accepts && next(pos + 1);
}

bool ReferenceMatcher::InClass(const PatternNode &node, char16_t c) const
{
    bool inside = false;
    for (const auto &[low, high] : node.ranges)
        inside = inside || (c >= low && c <= high);
    return inside != node.negated;
}

char16_t ReferenceMatcher::At(int pos) const
{
    if (pos >= int(text.size()))
        return u'\0';
    return caseSensitive ? text[std::size_t(pos)] : AsciiCase::Fold(text[std::size_t(pos)]);
}
