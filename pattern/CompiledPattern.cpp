/*
 * Copies the pattern into UTF-16 text, folds A to Z when case is ignored, parses it, and compiles
 * the tree into a program that Match hands to the interpreter; Match returns false until a Compile
 * succeeds.
 */
#include "pattern/CompiledPattern.h"

#include "base/AsciiCase.h"
#include "pattern/PatternCompiler.h"
#include "pattern/PatternInterpreter.h"
#include "pattern/PatternParser.h"

#include <new>
#include <string>

PatternError CompiledPattern::Compile(const QString &pattern, bool caseSensitive)
{
    // Cleared first, so a failed Compile leaves no earlier program to run.
    program = {};
    program.caseSensitive = caseSensitive;
    try {
        std::u16string text(reinterpret_cast<const char16_t *>(pattern.utf16()), std::size_t(pattern.size()));
        if (!caseSensitive)
            AsciiCase::FoldInPlace(text);
        const PatternParser::Result parsed = PatternParser::Parse(text);
        lastError = parsed.error;
        if (lastError == PatternError::None)
            program = PatternCompiler::Compile(parsed, caseSensitive);
    } catch (const std::bad_alloc &) {
        // Empty instructions keep IsCompiled false even if the error were later reset.
        program.instructions.clear();
        lastError = PatternError::NoMemory;
    }
    return lastError;
}

bool CompiledPattern::Match(const char16_t *text, MatchContext &context, int *end) const
{
    // The length runs to the first zero, so any text past an embedded zero is never searched.
    return text && Match(text, int(std::char_traits<char16_t>::length(text)), context, end);
}

bool CompiledPattern::Match(const char16_t *text, int length, MatchContext &context, int *end) const
{
    if (!text || !IsCompiled())
        return false;
    return PatternInterpreter::Run(program, text, length, context, end);
}
