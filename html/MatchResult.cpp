/*
 * Groups are scanned in order; the first name match wins, else empty.
 */
#include "html/MatchResult.h"

QString MatchResult::GroupValue(const QString &name) const
{
    for (const NamedCapture &group : groups)
        if (group.name == name)
            return group.value;
    return {};
}
