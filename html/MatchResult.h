#pragma once

#include "html/NamedCapture.h"

#include <QList>
#include <QString>

// One match of a SearchPattern; a failed search leaves every field empty.
struct MatchResult
{
    // The value of the first named group called name (case-sensitive), or empty.
    QString GroupValue(const QString &name) const;

    bool success = false;
    // Position of the match in the searched text, in 16-bit characters.
    int index = 0;
    // Length of the match in 16-bit characters.
    int length = 0;
    // The matched text.
    QString value;
    // The named groups, in the order they appear in the pattern.
    QList<NamedCapture> groups;
};
