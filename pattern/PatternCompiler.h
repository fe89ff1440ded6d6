#pragma once

#include "pattern/PatternInstruction.h"
#include "pattern/PatternNode.h"
#include "pattern/PatternStartSet.h"

#include <utility>
#include <vector>

// Turns a parsed pattern into the flat instruction list that the interpreter runs.
class PatternCompiler
{
public:
    // The compiled form of one pattern.
    struct Program
    {
        std::vector<Instruction> instructions;
        int slotCount = 0;
        PatternStartSet startSet;
    };

    // Compiles a tree from PatternParser.
    static Program Compile(const PatternNode &root, bool anchored);

private:
    void Emit(const PatternNode &node);
    void EmitSequence(const PatternNode &node);
    void EmitClass(bool negated, const std::vector<std::pair<char16_t, char16_t>> &ranges);
    void EmitGroup(const PatternNode &node);
    void EmitCapture(const PatternNode &node);
    void EmitNotAhead(const PatternNode &node);
    void EmitAlternative(const PatternNode &node);
    void EmitRepeat(const PatternNode &node);
    void EmitGreedy(const PatternNode &body, bool loop);
    void EmitLazyLoop(const PatternNode &body);
    void EmitLazyScan(bool negated, const std::vector<std::pair<char16_t, char16_t>> &ranges);

    int Add(Opcode kind, int operand = 0);
    int NewSlot();
    void PatchToHere(int at);

    Program program;
};
