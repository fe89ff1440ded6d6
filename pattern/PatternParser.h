#pragma once

#include "pattern/PatternError.h"
#include "pattern/PatternNode.h"

#include <memory>
#include <string_view>

// Reads pattern text into a tree of PatternNode, checking it as it goes.
class PatternParser
{
public:
    // The parsed pattern: its tree, whether it starts with «^», and its number of capture groups.
    struct Result
    {
        PatternError error = PatternError::None;
        std::unique_ptr<PatternNode> root;
        bool anchored = false;
        int groupCount = 0;
    };

    // Parses a whole pattern, already case-folded when it is to match without regard to case.
    static Result Parse(std::u16string_view pattern);

private:
    explicit PatternParser(std::u16string_view pattern, int firstGroup);

    std::unique_ptr<PatternNode> ParseSequence();
    std::unique_ptr<PatternNode> ParseAlternative();
    std::unique_ptr<PatternNode> ParseTerm();
    std::unique_ptr<PatternNode> ParseAtom();
    std::unique_ptr<PatternNode> ParseClass();
    std::unique_ptr<PatternNode> ParseBackslash();
    std::unique_ptr<PatternNode> ParseBackRef();
    std::unique_ptr<PatternNode> ParseAbbreviation(char16_t letter);
    std::unique_ptr<PatternNode> Fail(PatternError error);

    bool AtEnd() const;
    bool AtSequenceEnd() const;
    char16_t Peek() const;

    std::u16string_view text;
    std::size_t at = 0;
    int groupCount = 0;
    int nesting = 0;
    PatternError error = PatternError::None;
};
