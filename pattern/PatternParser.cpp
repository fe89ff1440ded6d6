// Pattern parser: recursive descent over the pattern text, one function per
// grammar rule, building a PatternNode tree for the compiler.
//
// The grammar is small and unusual: alternation binds tighter than
// concatenation and applies to single quantified atoms, so «ab|cd» is a, b or
// c, d. Where an atom is expected, «*», «+», «?» and «|» are literal. The
// parser also decides which loops are refused: a star or plus over something
// that can match the empty text would never end (a lazy loop has no progress
// check at all), so it reports EmptyLoop instead. Errors stop the parse at
// the first one found; nothing is read past the end of the pattern.
#include "pattern/PatternParser.h"

namespace {

using Node = PatternNode;
using NodePtr = std::unique_ptr<PatternNode>;

// Abbreviations after a backslash; only the first atom of each expansion counts.
std::u16string_view Expansion(char16_t letter)
{
    switch (letter) {
    case u'a': return u"([a-zA-Z0-9])";
    case u'b': return u"([ \\t])";
    case u'c': return u"([a-zA-Z])";
    case u'd': return u"([0-9])";
    case u'h': return u"([0-9a-fA-F])";
    case u'n': return u"(\r|(\r?\n))";
    case u'q': return u"(\"[^\"]*\")|('[^']*')";
    case u'w': return u"([a-zA-Z]+)";
    case u'z': return u"([0-9]+)";
    default: return {};
    }
}

NodePtr MakeLiteral(char16_t ch)
{
    auto node = std::make_unique<Node>(Node::Kind::Literal);
    node->ch = ch;
    return node;
}

NodePtr Wrap(Node::Kind kind, NodePtr child)
{
    auto node = std::make_unique<Node>(kind);
    node->children.push_back(std::move(child));
    return node;
}

bool IsLoop(Node::Quantifier q)
{
    return q == Node::Quantifier::Star || q == Node::Quantifier::Plus
        || q == Node::Quantifier::LazyStar || q == Node::Quantifier::LazyPlus;
}

bool IsLazy(Node::Quantifier q)
{
    return q == Node::Quantifier::LazyStar || q == Node::Quantifier::LazyPlus
        || q == Node::Quantifier::LazyOptional;
}

// Whether a loop over this node could turn without consuming text. A look-ahead
// always consumes nothing. A back-reference may hold the empty text; greedy
// loops survive that through their progress check, lazy loops would spin.
bool PossiblyEmpty(const Node &node, bool lazyLoop)
{
    switch (node.kind) {
    case Node::Kind::Sequence:
        for (const auto &child : node.children)
            if (!PossiblyEmpty(*child, lazyLoop))
                return false;
        return true;
    case Node::Kind::Alternative:
        return PossiblyEmpty(*node.children[0], lazyLoop) || PossiblyEmpty(*node.children[1], lazyLoop);
    case Node::Kind::Repeat:
        return node.quantifier != Node::Quantifier::Plus || PossiblyEmpty(*node.children[0], lazyLoop);
    case Node::Kind::Group:
    case Node::Kind::Capture:
        return PossiblyEmpty(*node.children[0], lazyLoop);
    case Node::Kind::NotAhead:
    case Node::Kind::EndOfText:
        return true;
    case Node::Kind::BackRef:
        return lazyLoop;
    case Node::Kind::Literal:
    case Node::Kind::Any:
    case Node::Kind::Class:
        return false;
    }
    return false;
}

} // namespace

PatternParser::PatternParser(std::u16string_view pattern, int firstGroup)
    : text(pattern), groupCount(firstGroup)
{
}

PatternParser::Result PatternParser::Parse(std::u16string_view pattern)
{
    Result result;
    if (pattern.empty()) {
        result.error = PatternError::NullPattern;
        return result;
    }
    PatternParser parser(pattern, 0);
    if (parser.Peek() == u'^') {
        result.anchored = true;
        ++parser.at;
    }
    result.root = parser.ParseSequence();
    result.error = parser.error;
    result.groupCount = parser.groupCount;
    if (result.error != PatternError::None)
        result.root.reset();
    return result;
}

bool PatternParser::AtEnd() const
{
    return at >= text.size();
}

// Closing marks end a sequence inside a group; at the top level they are
// ordinary characters, so a stray «]» never cuts a pattern short silently.
bool PatternParser::AtSequenceEnd() const
{
    if (AtEnd())
        return true;
    if (nesting == 0)
        return false;
    const char16_t c = text[at];
    return c == u')' || c == u'}' || c == u']';
}

char16_t PatternParser::Peek() const
{
    return AtEnd() ? u'\0' : text[at];
}

NodePtr PatternParser::Fail(PatternError failure)
{
    if (error == PatternError::None)
        error = failure;
    return nullptr;
}

NodePtr PatternParser::ParseSequence()
{
    auto sequence = std::make_unique<Node>(Node::Kind::Sequence);
    while (!AtSequenceEnd()) {
        NodePtr alternative = ParseAlternative();
        if (!alternative)
            return nullptr;
        sequence->children.push_back(std::move(alternative));
    }
    return sequence;
}

NodePtr PatternParser::ParseAlternative()
{
    NodePtr term = ParseTerm();
    if (!term || Peek() != u'|' || AtEnd())
        return term;
    ++at;
    // Nothing after the bar: the right side is the empty text.
    NodePtr rest = AtSequenceEnd() ? std::make_unique<Node>(Node::Kind::Sequence) : ParseAlternative();
    if (!rest)
        return nullptr;
    auto alternative = std::make_unique<Node>(Node::Kind::Alternative);
    alternative->children.push_back(std::move(term));
    alternative->children.push_back(std::move(rest));
    return alternative;
}

NodePtr PatternParser::ParseTerm()
{
    NodePtr atom = ParseAtom();
    if (!atom || AtEnd())
        return atom;
    const char16_t mark = Peek();
    if (mark != u'*' && mark != u'+' && mark != u'?')
        return atom;
    ++at;
    const bool lazy = !AtEnd() && Peek() == u'?';
    if (lazy)
        ++at;
    Node::Quantifier quantifier = Node::Quantifier::Optional;
    if (mark == u'*')
        quantifier = lazy ? Node::Quantifier::LazyStar : Node::Quantifier::Star;
    else if (mark == u'+')
        quantifier = lazy ? Node::Quantifier::LazyPlus : Node::Quantifier::Plus;
    else if (lazy)
        quantifier = Node::Quantifier::LazyOptional;
    if (IsLoop(quantifier) && PossiblyEmpty(*atom, IsLazy(quantifier)))
        return Fail(PatternError::EmptyLoop);
    NodePtr repeat = Wrap(Node::Kind::Repeat, std::move(atom));
    repeat->quantifier = quantifier;
    return repeat;
}

NodePtr PatternParser::ParseAtom()
{
    const char16_t c = text[at++];
    switch (c) {
    case u'(':
    case u'{': {
        const bool capture = c == u'{';
        const int number = capture ? groupCount++ : 0;
        ++nesting;
        NodePtr inner = ParseSequence();
        --nesting;
        if (!inner)
            return nullptr;
        if (Peek() != (capture ? u'}' : u')') || AtEnd())
            return Fail(capture ? PatternError::MissingBrace : PatternError::MissingParen);
        ++at;
        NodePtr group = Wrap(capture ? Node::Kind::Capture : Node::Kind::Group, std::move(inner));
        group->number = number;
        return group;
    }
    case u'[':
        return ParseClass();
    case u'.':
        return std::make_unique<Node>(Node::Kind::Any);
    case u'\\':
        return ParseBackslash();
    case u'!': {
        if (AtSequenceEnd())
            return MakeLiteral(c);
        NodePtr inner = ParseAtom();
        return inner ? Wrap(Node::Kind::NotAhead, std::move(inner)) : nullptr;
    }
    case u'$':
        return AtEnd() ? std::make_unique<Node>(Node::Kind::EndOfText) : MakeLiteral(c);
    default:
        return MakeLiteral(c);
    }
}

NodePtr PatternParser::ParseClass()
{
    auto node = std::make_unique<Node>(Node::Kind::Class);
    if (Peek() == u'^' && !AtEnd()) {
        node->negated = true;
        ++at;
    }
    if (AtEnd())
        return Fail(PatternError::MissingBracket);
    if (Peek() == u']')
        return Fail(PatternError::EmptyClass);
    while (Peek() != u']' || AtEnd()) {
        if (AtEnd())
            return Fail(PatternError::MissingBracket);
        char16_t low = text[at++];
        if (low == u'\\') {
            if (AtEnd())
                return Fail(PatternError::MissingBracket);
            low = text[at++];
            if (low == u't')
                low = u'\t';
        }
        char16_t high = low;
        if (Peek() == u'-' && !AtEnd()) {
            ++at;
            if (AtEnd() || Peek() == u']')
                return Fail(PatternError::MissingBracket);
            high = text[at++];
            if (high < low)
                return Fail(PatternError::ReversedRange);
        }
        node->ranges.emplace_back(low, high);
    }
    ++at;
    return node;
}

NodePtr PatternParser::ParseBackslash()
{
    if (AtEnd())
        return Fail(PatternError::BadAbbreviation);
    const char16_t c = Peek();
    if (c >= u'0' && c <= u'9')
        return ParseBackRef();
    ++at;
    if (!Expansion(c).empty())
        return ParseAbbreviation(c);
    return MakeLiteral(c);
}

NodePtr PatternParser::ParseBackRef()
{
    long number = 0;
    while (!AtEnd() && Peek() >= u'0' && Peek() <= u'9') {
        number = number * 10 + (text[at++] - u'0');
        if (number >= groupCount)
            number = groupCount; // saturate: already too large
    }
    if (number >= groupCount)
        return Fail(PatternError::UnknownGroup);
    auto node = std::make_unique<Node>(Node::Kind::BackRef);
    node->number = int(number);
    return node;
}

NodePtr PatternParser::ParseAbbreviation(char16_t letter)
{
    PatternParser inner(Expansion(letter), groupCount);
    NodePtr atom = inner.ParseAtom();
    if (!atom || inner.error != PatternError::None)
        return Fail(PatternError::BadAbbreviation);
    return atom;
}
