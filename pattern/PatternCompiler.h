#pragma once

#include "pattern/PatternInstruction.h"
#include "pattern/PatternNode.h"
#include "pattern/PatternParser.h"
#include "pattern/PatternProgram.h"

#include <utility>
#include <vector>

// Turns a parsed pattern into the flat instruction list that the interpreter runs.
class PatternCompiler
{
public:
    // Compiles a pattern that PatternParser has read without error.
    static PatternProgram Compile(const PatternParser::Result &parsed, bool caseSensitive);

private:
    void Emit(const PatternNode &node);
    void EmitSequence(const PatternNode &node);
    void EmitClass(bool negated, const std::vector<std::pair<char16_t, char16_t>> &ranges);
    void EmitGroup(const PatternNode &node);
    void EmitCapture(const PatternNode &node);
    void EmitNotAhead(const PatternNode &node);
    void EmitNotAheadExit(int pos, int depth, const std::vector<int> &captures);
    void EmitBackRef(const PatternNode &node);
    void EmitAlternative(const PatternNode &node);
    void EmitRepeat(const PatternNode &node);
    void EmitGreedy(const PatternNode &body, bool loop);
    void EmitLazyLoop(const PatternNode &body);
    void EmitLazyScan(bool negated, const std::vector<std::pair<char16_t, char16_t>> &ranges);

    int Add(Opcode kind, int operand = 0);
    int NewSlot();
    void PatchToHere(int at);

    PatternProgram program;
    std::vector<int> openCaptures; // the capture groups around the node being emitted
};
