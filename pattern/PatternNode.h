#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// One construct of a parsed pattern; the parser builds the tree, the compiler walks it.
struct PatternNode
{
    enum class Kind
    {
        Sequence,    // children, one after the other; none for the empty text
        Alternative, // children[0] or children[1]
        Repeat,      // children[0] under `quantifier`
        Group,       // «(x)»: children[0], capturing nothing
        Capture,     // «{x}»: children[0] into capture group `number`
        NotAhead,    // «!x»: zero width, succeeds where children[0] does not match
        Literal,     // the character `ch`
        EndOfText,   // the final «$»
        Any,         // «.»
        Class,       // one character in (or, `negated`, outside) `ranges`
        BackRef,     // the current text of capture group `number`
    };
    enum class Quantifier
    {
        Star,         // «*»
        Plus,         // «+»
        Optional,     // «?»
        LazyStar,     // «*?»
        LazyPlus,     // «+?»
        LazyOptional, // «??»
    };

    explicit PatternNode(Kind k) : kind(k) {}

    // The tree from this node down as text, one node a line, each child indented
    // two blanks below its parent, as in "Repeat Star" above "  Literal 'a'".
    QString Dump() const;

    Kind kind;
    char16_t ch = 0;
    int number = 0;
    Quantifier quantifier = Quantifier::Star;
    bool negated = false;
    std::vector<std::pair<char16_t, char16_t>> ranges;
    std::vector<std::unique_ptr<PatternNode>> children;
};
