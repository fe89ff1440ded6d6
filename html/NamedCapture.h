#pragma once

#include <QString>

// One named group «(?<name>.*?)» of a pattern and the text it took in a match.
struct NamedCapture
{
    // The group's name.
    QString name;
    // The pattern text left of the group, back to the previous group.
    QString before;
    // The pattern text right of the group, up to the next group.
    QString after;
    // The group's text in the match; empty when its contexts were not found.
    QString value;
};
