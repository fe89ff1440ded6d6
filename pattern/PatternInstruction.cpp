/*
 * Turns one Instruction into readable text. TextOf maps each opcode to its name and to how its
 * operand is shown, and Dump formats the operand to match, so a dumped program reads as one line
 * per instruction.
 */
#include "pattern/PatternInstruction.h"

#include "pattern/QuotedCharacter.h"

namespace {

// Chooses how Dump prints the operand: not at all, as a quoted character, or as a decimal number.
enum class Operand
{
    None,
    Character,
    Number, // a target index, a slot or a group
};

struct OpcodeText
{
    const char *name;
    Operand operand;
};

OpcodeText TextOf(Opcode kind)
{
    switch (kind) {
    case Opcode::Nop: return {"Nop", Operand::None};
    case Opcode::Char: return {"Char", Operand::Character};
    case Opcode::Any: return {"Any", Operand::None};
    case Opcode::InClass: return {"InClass", Operand::Number};
    case Opcode::NotInClass: return {"NotInClass", Operand::Number};
    // Range bounds are characters, so a class dumps as its InClass line followed by pairs such as
    // "Range 'a'" and "Range 'z'".
    case Opcode::Range: return {"Range", Operand::Character};
    case Opcode::Jump: return {"Jump", Operand::Number};
    case Opcode::Call: return {"Call", Operand::Number};
    case Opcode::Return: return {"Return", Operand::None};
    case Opcode::PushPos: return {"PushPos", Operand::None};
    case Opcode::PopPos: return {"PopPos", Operand::None};
    case Opcode::PushSlot: return {"PushSlot", Operand::Number};
    case Opcode::PopSlot: return {"PopSlot", Operand::Number};
    case Opcode::SavePos: return {"SavePos", Operand::Number};
    case Opcode::LoadPos: return {"LoadPos", Operand::Number};
    case Opcode::SaveDepth: return {"SaveDepth", Operand::Number};
    case Opcode::LoadDepth: return {"LoadDepth", Operand::Number};
    case Opcode::NoProgressFail: return {"NoProgressFail", Operand::Number};
    case Opcode::GroupStart: return {"GroupStart", Operand::Number};
    case Opcode::GroupEnd: return {"GroupEnd", Operand::Number};
    case Opcode::PushGroup: return {"PushGroup", Operand::Number};
    case Opcode::PopGroup: return {"PopGroup", Operand::Number};
    case Opcode::BackRef: return {"BackRef", Operand::Number};
    case Opcode::LazyScan: return {"LazyScan", Operand::Number};
    case Opcode::LazyResume: return {"LazyResume", Operand::Number};
    case Opcode::Advance: return {"Advance", Operand::None};
    case Opcode::Fail: return {"Fail", Operand::None};
    case Opcode::Succeed: return {"Succeed", Operand::None};
    }
    // A value outside the listed enumerators prints as "?" with its number, so the raw operand
    // stays visible.
    return {"?", Operand::Number};
}

} // namespace

QString Instruction::Dump() const
{
    const OpcodeText text = TextOf(kind);
    const QString name = QLatin1String(text.name);
    switch (text.operand) {
    case Operand::None: return name;
    // The int operand is cut to 16 bits as a character; kind Char with operand 97 gives "Char
    // 'a'".
    case Operand::Character: return name + QLatin1Char(' ') + QuotedCharacter(char16_t(operand));
    case Operand::Number: return name + QLatin1Char(' ') + QString::number(operand);
    }
    // Reached only when the operand kind holds none of the three enumerators.
    return name;
}
