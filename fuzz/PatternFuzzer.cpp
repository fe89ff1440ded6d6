// The pattern engine: a pattern compiled and run on a text, its first match
// checked against the plain backtracking reading of the parsed tree, and
// every distinct match listed. Input: one byte of flags (bit 0 ignores case),
// the pattern, a zero byte, the text (both UTF-8).
#include "MatchText.h"
#include "ReferenceMatcher.h"

#include "base/AsciiCase.h"
#include "pattern/CompiledPattern.h"
#include "pattern/FindAll.h"
#include "pattern/PatternParser.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Both matchers backtrack without a step limit: a failing run takes time
// polynomial in the text with the number of loops for its power, exponential
// when a loop holds a choice (a loop or an alternative): each character may
// then go any of the choices' ways. Inputs are kept where a run ends within the
// fuzzer's time limit, and the reference is bounded too.
constexpr qsizetype MaxPattern = 48;
constexpr qsizetype MaxText = 64;
constexpr double MaxChoicePaths = 65536;
constexpr int MaxLoops = 3;
constexpr long long MaxReferenceSteps = 200000;

struct Growth
{
    int loops = 0;
    int choicesInLoops = 0;
};

void Measure(const PatternNode &node, bool inLoop, Growth &growth)
{
    const bool choice = node.kind == PatternNode::Kind::Repeat || node.kind == PatternNode::Kind::Alternative;
    const bool loop = node.kind == PatternNode::Kind::Repeat && node.quantifier != PatternNode::Quantifier::Optional
        && node.quantifier != PatternNode::Quantifier::LazyOptional;
    growth.loops += loop;
    growth.choicesInLoops += choice && inLoop;
    for (const auto &child : node.children)
        Measure(*child, inLoop || loop, growth);
}

// Measures the pattern the engine compiles: without regard to case that is the
// folded one, and folding can make a range valid that was not ("[e-Z]").
bool RunsInTime(const QString &pattern, bool caseSensitive, const QString &text)
{
    const PatternParser::Result parsed
        = PatternParser::Parse((caseSensitive ? pattern : AsciiCase::Folded(pattern)).toStdU16String());
    if (!parsed.root)
        return true;
    Growth growth;
    Measure(*parsed.root, false, growth);
    if (growth.loops > MaxLoops)
        return false;
    if (growth.choicesInLoops == 0)
        return text.size() <= MaxText;
    return double(text.size()) * std::log2(growth.choicesInLoops + 1.0) <= std::log2(MaxChoicePaths);
}

std::string EngineOutcome(const CompiledPattern &pattern, const std::u16string &text)
{
    MatchContext context;
    if (!pattern.Match(text.c_str(), int(text.size()), context))
        return "no match";
    return MatchText({context.matchStart, context.matchEnd}, context.groups);
}

std::string ReferenceOutcome(ReferenceMatcher &reference, std::u16string_view text)
{
    const ReferenceMatcher::Outcome outcome = reference.Search(text);
    if (outcome.gaveUp)
        return {};
    return outcome.found ? MatchText(outcome.span, outcome.captures) : "no match";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool caseSensitive = !(bytes[0] & 1);
    const QByteArray input(reinterpret_cast<const char *>(bytes + 1), qsizetype(size - 1));
    const qsizetype split = input.indexOf('\0');
    const QString patternText = QString::fromUtf8(input.left(split < 0 ? input.size() : split));
    // The text ends at its first zero character, as the engine reads it.
    QString text = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));
    text.truncate(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    if (patternText.size() > MaxPattern || !RunsInTime(patternText, caseSensitive, text))
        return 0;

    CompiledPattern pattern;
    if (pattern.Compile(patternText, caseSensitive) != PatternError::None)
        return 0;
    const std::u16string subject = text.toStdU16String();
    ReferenceMatcher reference(patternText.toStdU16String(), caseSensitive, MaxReferenceSteps);
    const std::string expected = ReferenceOutcome(reference, subject);
    const std::string engine = EngineOutcome(pattern, subject);
    if (!expected.empty() && engine != expected) {
        std::fprintf(stderr, "pattern %s on %s: engine %s, reference %s\n", qPrintable(patternText), qPrintable(text),
                     engine.c_str(), expected.c_str());
        std::abort();
    }
    FindAll(pattern, text, 0, FindMode::EveryDistinct);
    return 0;
}
