#pragma once

#include <bitset>
#include <string>

// The characters that can begin a match, so that a run can skip attempts that
// would fail on their first character. Inactive when any character could.
// Holds characters as a run compares them: lower-cased when case is ignored.
struct PatternStartSet
{
    bool active = false;
    std::bitset<128> ascii;
    bool other = false; // any character from 128 up
    // Literal text every match begins with; when not empty it is the whole test.
    std::u16string prefix;

    // Whether an attempt at a text character could succeed.
    bool Accepts(char16_t c) const { return c < 128 ? ascii[c] : other; }
};
