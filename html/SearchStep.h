#pragma once

#include <QString>

// The outcome of one PatternSearcher::Find.
struct SearchStep
{
    // The text from the previous search position up to the match (or to the end).
    QString skipped;
    // The match; empty at the end of the input.
    QString matched;
    // True when the input is exhausted and nothing more matched.
    bool atEnd = false;
};
