// Pattern compiler: walks the parsed tree once and emits a flat instruction
// list in the fixed layout below, the one the interpreter's matching order
// rests on. Index 0 calls the pattern's code at index 2; when every path of an
// attempt has failed, the stack returns to index 1, which starts the next
// attempt one character further (Advance) or, for a pattern anchored with
// «^», ends the run (Fail). Each construct leaves a Call behind where it has
// an alternative; backtracking pops that address and runs the alternative.
// Every choice point saves the position it must restore; lazy loops too, so
// that a continuation which failed part-way never moves the loop forward.
// Slots are numbered in the order they are emitted, so the two copies of the
// body of «x+» (x, then «x*») use separate slots but the same capture groups.
//
// Two shortcuts never change which match is found. The compiler works out the
// literal text or the characters a match can start with; the interpreter uses
// them only to skip attempts that would fail on their first characters. And a
// lazy loop over a single character followed by a literal character, the
// shape of every lazy loop in the program's own patterns, becomes one
// LazyScan: it tries the continuation only where its first character stands,
// where the plain loop would try and fail at every position.
#include "pattern/PatternCompiler.h"

#include <algorithm>
#include <optional>

namespace {

using Node = PatternNode;

// The characters a node can begin with, and whether it can match the empty text.
struct StartInfo
{
    std::bitset<128> ascii;
    bool other = false;
    bool any = false;
    bool empty = false;

    void Add(const StartInfo &more)
    {
        ascii |= more.ascii;
        other = other || more.other;
        any = any || more.any;
    }
};

StartInfo StartOf(const Node &node)
{
    StartInfo info;
    switch (node.kind) {
    case Node::Kind::Literal:
        if (node.ch < 128)
            info.ascii.set(node.ch);
        else
            info.other = true;
        break;
    case Node::Kind::Class:
        if (node.negated) {
            info.any = true;
            break;
        }
        for (const auto &[low, high] : node.ranges) {
            for (char16_t c = low; c <= high && c < 128; ++c)
                info.ascii.set(c);
            info.other = info.other || high >= 128;
        }
        break;
    case Node::Kind::Any:
        info.any = true;
        break;
    case Node::Kind::BackRef:
        info.any = true;
        info.empty = true;
        break;
    case Node::Kind::EndOfText:
    case Node::Kind::NotAhead:
        info.empty = true;
        break;
    case Node::Kind::Group:
    case Node::Kind::Capture:
        return StartOf(*node.children[0]);
    case Node::Kind::Repeat:
        info = StartOf(*node.children[0]);
        if (node.quantifier != Node::Quantifier::Plus && node.quantifier != Node::Quantifier::LazyPlus)
            info.empty = true;
        break;
    case Node::Kind::Alternative: {
        info = StartOf(*node.children[0]);
        const StartInfo right = StartOf(*node.children[1]);
        info.Add(right);
        info.empty = info.empty || right.empty;
        break;
    }
    case Node::Kind::Sequence:
        info.empty = true;
        for (const auto &child : node.children) {
            const StartInfo part = StartOf(*child);
            info.Add(part);
            if (!part.empty) {
                info.empty = false;
                break;
            }
        }
        break;
    }
    return info;
}

// The literal characters every match begins with.
std::u16string PrefixOf(const Node &root)
{
    std::u16string prefix;
    for (const auto &child : root.children) {
        if (child->kind != Node::Kind::Literal || child->ch == 0)
            break;
        prefix += child->ch;
    }
    return prefix;
}

// An atom that always takes exactly one character, as the class of characters it takes.
struct OneCharacter
{
    bool negated = false;
    std::vector<std::pair<char16_t, char16_t>> ranges;
};

std::optional<OneCharacter> OneCharacterOf(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return OneCharacter{false, {{node.ch, node.ch}}};
    case Node::Kind::Any:
        return OneCharacter{true, {}};
    case Node::Kind::Class:
        return OneCharacter{node.negated, node.ranges};
    case Node::Kind::Group:
    case Node::Kind::Sequence:
        if (node.kind == Node::Kind::Sequence && node.children.size() != 1)
            return std::nullopt;
        return OneCharacterOf(*node.children[0]);
    case Node::Kind::Alternative: {
        // Either side takes one character to the same place, so trying the
        // right side after the left has failed can only fail again: a union.
        auto left = OneCharacterOf(*node.children[0]);
        auto right = OneCharacterOf(*node.children[1]);
        if (!left || !right)
            return std::nullopt;
        const bool leftAny = left->negated && left->ranges.empty();
        const bool rightAny = right->negated && right->ranges.empty();
        if (leftAny || rightAny)
            return OneCharacter{true, {}};
        if (left->negated || right->negated)
            return std::nullopt;
        left->ranges.insert(left->ranges.end(), right->ranges.begin(), right->ranges.end());
        return left;
    }
    default:
        return std::nullopt;
    }
}

// The capture groups inside a node, in the order of their numbers.
void CollectCaptures(const Node &node, std::vector<int> &numbers)
{
    if (node.kind == Node::Kind::Capture)
        numbers.push_back(node.number);
    for (const auto &child : node.children)
        CollectCaptures(*child, numbers);
}

bool IsLazyLoop(const Node &node)
{
    return node.kind == Node::Kind::Repeat
        && (node.quantifier == Node::Quantifier::LazyStar || node.quantifier == Node::Quantifier::LazyPlus);
}

} // namespace

PatternProgram PatternCompiler::Compile(const PatternParser::Result &parsed, bool caseSensitive)
{
    const PatternNode &root = *parsed.root;
    PatternCompiler compiler;
    compiler.program.groupCount = unsigned(parsed.groupCount);
    compiler.program.caseSensitive = caseSensitive;
    compiler.Add(Opcode::Call, 2);
    compiler.Add(parsed.anchored ? Opcode::Fail : Opcode::Advance);
    compiler.Emit(root);
    compiler.Add(Opcode::Succeed);

    const StartInfo start = StartOf(root);
    PatternStartSet &set = compiler.program.startSet;
    set.active = !parsed.anchored && !start.any && !start.empty;
    set.ascii = start.ascii;
    set.other = start.other;
    if (set.active)
        set.prefix = PrefixOf(root);
    return std::move(compiler.program);
}

int PatternCompiler::Add(Opcode kind, int operand)
{
    program.instructions.push_back({kind, operand});
    return int(program.instructions.size()) - 1;
}

int PatternCompiler::NewSlot()
{
    return int(program.slotCount++);
}

void PatternCompiler::PatchToHere(int at)
{
    program.instructions[at].operand = int(program.instructions.size());
}

void PatternCompiler::Emit(const PatternNode &node)
{
    switch (node.kind) {
    case Node::Kind::Sequence:
        EmitSequence(node);
        break;
    case Node::Kind::Alternative:
        EmitAlternative(node);
        break;
    case Node::Kind::Repeat:
        EmitRepeat(node);
        break;
    case Node::Kind::Group:
        EmitGroup(node);
        break;
    case Node::Kind::Capture:
        EmitCapture(node);
        break;
    case Node::Kind::NotAhead:
        EmitNotAhead(node);
        break;
    case Node::Kind::Literal:
        Add(Opcode::Char, node.ch);
        break;
    case Node::Kind::EndOfText:
        Add(Opcode::Char, 0);
        break;
    case Node::Kind::Any:
        Add(Opcode::Any);
        break;
    case Node::Kind::Class:
        EmitClass(node.negated, node.ranges);
        break;
    case Node::Kind::BackRef:
        EmitBackRef(node);
        break;
    }
}

// Inside its own group a back-reference stands for the empty text: the group's
// start is where this pass began, and the only sound end is one from an earlier
// pass, which lies no later. At run time it would instead see the end that a
// failed path through the group left behind, which no backtracking undoes.
void PatternCompiler::EmitBackRef(const PatternNode &node)
{
    if (std::find(openCaptures.begin(), openCaptures.end(), node.number) != openCaptures.end())
        Add(Opcode::Nop);
    else
        Add(Opcode::BackRef, node.number);
}

void PatternCompiler::EmitSequence(const PatternNode &node)
{
    if (node.children.empty())
        Add(Opcode::Nop);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const PatternNode &child = *node.children[i];
        const PatternNode *next = i + 1 < node.children.size() ? node.children[i + 1].get() : nullptr;
        if (IsLazyLoop(child) && next && next->kind == Node::Kind::Literal && next->ch != 0) {
            if (const auto atom = OneCharacterOf(*child.children[0])) {
                if (child.quantifier == Node::Quantifier::LazyPlus)
                    Emit(*child.children[0]);
                EmitLazyScan(atom->negated, atom->ranges);
                continue;
            }
        }
        Emit(child);
    }
}

// LazyScan End; LazyResume LazyScan; (Not)InClass; Range...; End: Char c
void PatternCompiler::EmitLazyScan(bool negated, const std::vector<std::pair<char16_t, char16_t>> &ranges)
{
    const int scan = Add(Opcode::LazyScan);
    Add(Opcode::LazyResume, scan);
    EmitClass(negated, ranges);
    PatchToHere(scan);
}

void PatternCompiler::EmitClass(bool negated, const std::vector<std::pair<char16_t, char16_t>> &ranges)
{
    const int test = Add(negated ? Opcode::NotInClass : Opcode::InClass);
    for (const auto &[low, high] : ranges) {
        Add(Opcode::Range, low);
        Add(Opcode::Range, high);
    }
    PatchToHere(test);
}

// Call L; Return; L: X
void PatternCompiler::EmitGroup(const PatternNode &node)
{
    const int call = Add(Opcode::Call);
    Add(Opcode::Return);
    PatchToHere(call);
    Emit(*node.children[0]);
}

// PushGroup g; GroupStart g; Call L; PopGroup g; Return; L: X; GroupEnd g
void PatternCompiler::EmitCapture(const PatternNode &node)
{
    Add(Opcode::PushGroup, node.number);
    Add(Opcode::GroupStart, node.number);
    const int call = Add(Opcode::Call);
    Add(Opcode::PopGroup, node.number);
    Add(Opcode::Return);
    PatchToHere(call);
    openCaptures.push_back(node.number);
    Emit(*node.children[0]);
    openCaptures.pop_back();
    Add(Opcode::GroupEnd, node.number);
}

// SavePos s1; PushGroup g...; SaveDepth s2; Call L; Exit; Jump A; L: X; Exit; Return; A:
// The groups inside X are saved on entry: when X matches, cutting the stack
// back drops the entries that would have undone them, so the exit restores
// them from the saved spans instead.
void PatternCompiler::EmitNotAhead(const PatternNode &node)
{
    const int pos = NewSlot();
    const int depth = NewSlot();
    std::vector<int> captures;
    CollectCaptures(*node.children[0], captures);
    Add(Opcode::SavePos, pos);
    for (const int group : captures)
        Add(Opcode::PushGroup, group);
    Add(Opcode::SaveDepth, depth);
    const int call = Add(Opcode::Call);
    EmitNotAheadExit(pos, depth, captures);
    const int jumpAfter = Add(Opcode::Jump);
    PatchToHere(call);
    Emit(*node.children[0]);
    EmitNotAheadExit(pos, depth, captures);
    Add(Opcode::Return);
    PatchToHere(jumpAfter);
}

// LoadPos s1; LoadDepth s2; PopGroup g... (last group first)
void PatternCompiler::EmitNotAheadExit(int pos, int depth, const std::vector<int> &captures)
{
    Add(Opcode::LoadPos, pos);
    Add(Opcode::LoadDepth, depth);
    for (auto group = captures.rbegin(); group != captures.rend(); ++group)
        Add(Opcode::PopGroup, *group);
}

// PushPos; Call L; PopPos; Jump M; L: X; Jump End; M: Y; End:
void PatternCompiler::EmitAlternative(const PatternNode &node)
{
    Add(Opcode::PushPos);
    const int call = Add(Opcode::Call);
    Add(Opcode::PopPos);
    const int jumpRight = Add(Opcode::Jump);
    PatchToHere(call);
    Emit(*node.children[0]);
    const int jumpEnd = Add(Opcode::Jump);
    PatchToHere(jumpRight);
    Emit(*node.children[1]);
    PatchToHere(jumpEnd);
}

void PatternCompiler::EmitRepeat(const PatternNode &node)
{
    const PatternNode &body = *node.children[0];
    switch (node.quantifier) {
    case Node::Quantifier::Star:
        EmitGreedy(body, true);
        break;
    case Node::Quantifier::Optional:
        EmitGreedy(body, false);
        break;
    case Node::Quantifier::Plus:
        Emit(body);
        EmitGreedy(body, true);
        break;
    case Node::Quantifier::LazyStar:
        EmitLazyLoop(body);
        break;
    case Node::Quantifier::LazyPlus:
        Emit(body);
        EmitLazyLoop(body);
        break;
    case Node::Quantifier::LazyOptional: {
        // PushPos; Call End; PopPos; X; End: the continuation first, the atom on backtracking.
        Add(Opcode::PushPos);
        const int call = Add(Opcode::Call);
        Add(Opcode::PopPos);
        Emit(body);
        PatchToHere(call);
        break;
    }
    }
}

// L0: PushSlot s; SavePos s; PushPos; Call L1; PopPos; PopSlot s; Jump End;
// L1: X; NoProgressFail s; Jump L0; End:   (no Jump L0 for «?»)
// The slot holds where the turn began until the next turn saves it, so a
// backtrack into a finished turn checks progress against that turn's start.
void PatternCompiler::EmitGreedy(const PatternNode &body, bool loop)
{
    const int slot = NewSlot();
    const int top = Add(Opcode::PushSlot, slot);
    Add(Opcode::SavePos, slot);
    Add(Opcode::PushPos);
    const int call = Add(Opcode::Call);
    Add(Opcode::PopPos);
    Add(Opcode::PopSlot, slot);
    const int jumpEnd = Add(Opcode::Jump);
    PatchToHere(call);
    Emit(body);
    Add(Opcode::NoProgressFail, slot);
    if (loop)
        Add(Opcode::Jump, top);
    PatchToHere(jumpEnd);
}

// L0: PushPos; Call End; PopPos; X; Jump L0; End:   the continuation is tried
// before each turn. The position is saved with the choice point because a
// continuation that fails part-way has moved it, and the next turn of the atom
// must start where the loop stood, or «[^<]*?<br>» would run across tags.
void PatternCompiler::EmitLazyLoop(const PatternNode &body)
{
    const int top = Add(Opcode::PushPos);
    const int call = Add(Opcode::Call);
    Add(Opcode::PopPos);
    Emit(body);
    Add(Opcode::Jump, top);
    PatchToHere(call);
}
