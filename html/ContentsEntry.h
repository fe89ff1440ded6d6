#pragma once

#include <QString>

// One entry of the book's table of contents as the outline page gives it: the
// label the reader sees and the chapter file and anchor it leads to.
struct ContentsEntry
{
    QString label;
    QString target;
};
