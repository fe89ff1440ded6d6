#pragma once

#include <QString>

#include <cstdint>

// The instruction set of a compiled pattern. A run keeps the instruction index
// ip, the text position pos and a stack of integers; "backtrack" means ip = pop().
enum class Opcode : std::uint8_t
{
    Nop,            // ip + 1
    Char,           // text[pos] equals the operand: pos + 1, ip + 1; else backtrack. Operand 0 tests the end of text and leaves pos
    Any,            // text[pos] is not the end: pos + 1, ip + 1; else backtrack
    InClass,        // text[pos] lies in one of the Range pairs that follow: pos + 1, ip = operand; else backtrack
    NotInClass,     // text[pos] is not the end and lies in none of the Range pairs: pos + 1, ip = operand; else backtrack
    Range,          // one bound of a class range (low, then high); data, never executed
    Jump,           // ip = operand
    Call,           // push ip + 1; ip = operand
    Return,         // backtrack
    PushPos,        // push pos; ip + 1
    PopPos,         // pos = pop(); ip + 1
    PushSlot,       // push slots[operand]; ip + 1
    PopSlot,        // slots[operand] = pop(); ip + 1
    SavePos,        // slots[operand] = pos; ip + 1
    LoadPos,        // pos = slots[operand]; ip + 1
    SaveDepth,      // slots[operand] = stack depth; ip + 1
    LoadDepth,      // stack depth = slots[operand]; ip + 1
    NoProgressFail, // pos equals slots[operand]: backtrack; else ip + 1
    GroupStart,     // groups[operand].start = pos; ip + 1
    GroupEnd,       // groups[operand].end = pos; ip + 1
    PushGroup,      // push groups[operand].start, then .end; ip + 1
    PopGroup,       // groups[operand].end = pop(), then .start = pop(); ip + 1
    BackRef,        // the text at pos begins with the text of groups[operand]: pos + its length, ip + 1; else backtrack
    LazyScan,       // fast lazy loop over one character (test at ip + 2) before Char c at the operand: while text[pos]
                    // is not c, the atom takes it (pos + 1) or it is backtrack; at c push pos, push ip + 1, ip = operand
    LazyResume,     // turn of a LazyScan after its continuation failed: pos = pop(); the atom at ip + 1 takes
                    // text[pos]: pos + 1, ip = operand (the LazyScan); else backtrack
    Advance,        // next attempt one character further: pos = start, stack emptied, ip = 0; the run fails at the end of text
    Fail,           // the run fails (an anchored pattern has a single attempt)
    Succeed,        // matchEnd = pos; the run succeeds
};

// One instruction: its kind and one operand (target index, character, slot, group or class end).
struct Instruction
{
    // The kind and the operand as text, as in "Char 'a'" or "Jump 7"; kinds without an operand show none.
    QString Dump() const;

    Opcode kind = Opcode::Nop;
    int operand = 0;
};
