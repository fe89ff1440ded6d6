#include "pattern/CompiledPattern.h"

#include "pattern/AsciiCase.h"
#include "pattern/PatternCompiler.h"
#include "pattern/PatternInterpreter.h"
#include "pattern/PatternParser.h"

#include <new>
#include <string>

PatternError CompiledPattern::Parse(const QString &pattern, bool caseSensitive)
{
    instructions.clear();
    groupCount = 0;
    slotCount = 0;
    startSet = {};
    this->caseSensitive = caseSensitive;
    try {
        std::u16string text(reinterpret_cast<const char16_t *>(pattern.utf16()), std::size_t(pattern.size()));
        if (!caseSensitive)
            AsciiCase::FoldInPlace(text);
        const PatternParser::Result parsed = PatternParser::Parse(text);
        lastError = parsed.error;
        if (lastError == PatternError::None) {
            PatternCompiler::Program program = PatternCompiler::Compile(*parsed.root, parsed.anchored);
            instructions = std::move(program.instructions);
            slotCount = unsigned(program.slotCount);
            startSet = program.startSet;
            groupCount = unsigned(parsed.groupCount);
        }
    } catch (const std::bad_alloc &) {
        instructions.clear();
        lastError = PatternError::NoMemory;
    }
    return lastError;
}

bool CompiledPattern::Match(const char16_t *text, MatchContext &context, int *end) const
{
    return text && Match(text, int(std::char_traits<char16_t>::length(text)), context, end);
}

bool CompiledPattern::Match(const char16_t *text, int length, MatchContext &context, int *end) const
{
    if (!text || lastError != PatternError::None || instructions.empty())
        return false;
    return PatternInterpreter::Run(*this, text, length, context, end);
}
