#pragma once

#include "pattern/CompiledPattern.h"
#include "pattern/PatternMatch.h"

#include <QList>
#include <QString>

// Which matches FindAll reports.
enum class FindMode
{
    FirstOnly,     // the first match
    EveryDistinct, // every match whose text differs from those before it, without regard
                   // to case when the pattern ignores it
};

// The matches of a compiled pattern in text from startAt on, in order; their spans count
// from startAt. Nothing when that text is empty or the pattern has not compiled. When
// nothing was found, retryFrom (if given) receives the position, counted from startAt,
// from which a search over a longer text must start again.
QList<PatternMatch> FindAll(const CompiledPattern &pattern, const QString &text, int startAt, FindMode mode,
                            int *retryFrom = nullptr);
