#pragma once

#include <QString>

// One entry of the book's table of contents as the outline page gives it: the
// label the reader sees, the chapter file and anchor it leads to, and how deep
// it sits in the contents.
struct ContentsEntry
{
    QString label;
    QString target;
    // 1 for the top of the contents, one more for each entry it lies within.
    int level = 1;
};
