#pragma once

// The outcome of compiling a pattern; every value but None leaves the pattern unusable.
enum class PatternError
{
    None = 0,            // compiled
    NoMemory = 1,        // the instruction list could not grow
    MissingBrace = 2,    // a capture group «{» is not closed by «}»
    MissingParen = 3,    // a group «(» is not closed by «)»
    MissingBracket = 4,  // a class is not closed by «]», or a range in it has no upper bound
    BadAbbreviation = 5, // a backslash form could not be compiled (also a lone backslash at the end)
    EmptyClass = 6,      // «[]» or «[^]»
    UnknownGroup = 7,    // a back-reference to a capture group not opened before it
    ReversedRange = 8,   // a class range whose upper bound is below its lower bound
    EmptyLoop = 9,       // «*», «+», «*?» or «+?» on something that can match the empty text
    NullPattern = 10,    // no pattern text
};
