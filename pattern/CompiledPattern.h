#pragma once

#include "pattern/MatchContext.h"
#include "pattern/PatternError.h"
#include "pattern/PatternProgram.h"

#include <QString>

// A pattern compiled into a flat instruction list, run by a backtracking interpreter.
class CompiledPattern
{
public:
    // Compiles a pattern, replacing any previous one; the result is also kept for LastError.
    PatternError Compile(const QString &pattern, bool caseSensitive = true);
    // Searches a zero-terminated text from its first character; positions in the context
    // and in end (after the match, or where the run stopped) count from text[0].
    bool Match(const char16_t *text, MatchContext &context, int *end = nullptr) const;
    // The same when the caller knows the buffer's length; text[length] is zero.
    bool Match(const char16_t *text, int length, MatchContext &context, int *end = nullptr) const;

    // The outcome of the last Compile.
    PatternError LastError() const { return lastError; }
    // Whether there is a program to run: the last Compile succeeded.
    bool IsCompiled() const { return lastError == PatternError::None && !program.instructions.empty(); }
    // Number of capture groups «{...}».
    unsigned int GroupCount() const { return program.groupCount; }
    // False when pattern and text compare with A to Z folded to a to z.
    bool CaseSensitive() const { return program.caseSensitive; }
    // The program as text, one instruction a line; empty when nothing compiled.
    QString Dump() const { return program.Dump(); }

private:
    PatternProgram program;
    PatternError lastError = PatternError::None;
};
