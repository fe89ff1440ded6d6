#pragma once

#include "pattern/PatternInstruction.h"
#include "pattern/PatternStartSet.h"

#include <vector>

// What the interpreter runs: the instructions of one compiled pattern and what a run must size and know.
struct PatternProgram
{
    // Index 0 is the entry point.
    std::vector<Instruction> instructions;
    // Number of capture groups «{...}».
    unsigned int groupCount = 0;
    // Number of memory slots the loops and look-aheads use.
    unsigned int slotCount = 0;
    // False when pattern and text compare with A to Z folded to a to z.
    bool caseSensitive = true;
    // The characters a match can begin with.
    PatternStartSet startSet;

    // The instructions as text, one a line, each after its index, as in "2: Char 'a'".
    QString Dump() const;
};
