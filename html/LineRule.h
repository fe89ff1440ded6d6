#pragma once

#include <QString>

// A rule for running heads or page numbers: the first or last lines of a page
// that are removed when they match the pattern.
struct LineRule
{
    bool enabled = false;
    int lineCount = 0;
    QString pattern;
};
