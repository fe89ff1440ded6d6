#pragma once

#include "html/MatchResult.h"

#include <QList>
#include <QString>

// A pattern with option bits that finds the first or every distinct match in a text,
// with the values of its named groups «(?<name>.*?)».
class SearchPattern
{
public:
    // Option bits; any other bit has no effect.
    enum Option
    {
        IgnoreCase = 1,     // letters A to Z match a to z
        DropLineFeeds = 16, // LF characters are removed from the text before the search
    };

    SearchPattern() = default;
    SearchPattern(const QString &patternText, int patternOptions = 0);

    // The first match at or after startAt; index counts from the start of the whole text.
    MatchResult Match(const QString &subject, int startAt = 0) const;
    // The first match of a pattern in a text.
    static MatchResult Match(const QString &subject, const QString &patternText, int patternOptions);
    // Every match whose text differs from those before it, in order of position.
    QList<MatchResult> Matches(const QString &subject) const;
    // Replaces the pattern text, keeps the options, and returns every distinct match.
    QList<MatchResult> Matches(const QString &subject, const QString &patternText);
    // Every distinct match of a pattern in a text.
    static QList<MatchResult> Matches(const QString &subject, const QString &patternText, int patternOptions);

    // The pattern, possibly with named groups.
    QString text;
    // A combination of Option bits.
    int options = 0;
};
