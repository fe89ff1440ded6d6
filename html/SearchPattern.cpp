#include "html/SearchPattern.h"

#include "pattern/FindAll.h"
#include "pattern/PatternCache.h"
#include "html/PlainPattern.h"

namespace {

const QString GroupOpen = QStringLiteral("(?<");
const QString GroupClose = QStringLiteral(">.*?)");

// The named groups of a pattern with the literal context on either side of each;
// the after text of one group is the before text of the next.
QList<NamedCapture> SplitNamedGroups(const QString &pattern)
{
    QList<NamedCapture> groups;
    QString rest = pattern;
    qsizetype open = rest.indexOf(GroupOpen);
    if (open < 0)
        return groups;
    qsizetype close = rest.indexOf(GroupClose, open + GroupOpen.size());
    QString before = rest.left(open);
    while (open >= 0 && close >= 0) {
        NamedCapture group;
        group.name = rest.mid(open + GroupOpen.size(), close - open - GroupOpen.size());
        group.before = before;
        rest = rest.mid(close + GroupClose.size());
        open = rest.indexOf(GroupOpen);
        close = open < 0 ? -1 : rest.indexOf(GroupClose, open + GroupOpen.size());
        group.after = close >= 0 ? rest.left(open) : rest;
        before = group.after;
        groups.append(group);
    }
    return groups;
}

void DropFirst(QString &text, const QString &piece)
{
    const qsizetype at = text.indexOf(piece);
    if (at >= 0)
        text.remove(at, piece.size());
}

// A context's position in the match text, or -1.
int FindContext(const QString &context, const QString &value)
{
    QStringList texts;
    QList<int> positions;
    QList<int> lengths;
    if (!FindAll(context, false, value, true, texts, positions, lengths) || positions.isEmpty())
        return -1;
    return positions.first();
}

// Each group's value is the text between the first place of its left context and
// the first place of its right context; the contexts are searched again inside the match.
QList<NamedCapture> NamedGroups(QList<NamedCapture> groups, const QString &value)
{
    for (NamedCapture &group : groups) {
        const int before = FindContext(group.before, value);
        const int after = FindContext(group.after, value);
        if (before < 0 || after < 0)
            continue;
        const int start = before + int(group.before.size());
        group.value = after < start ? value.mid(start) : value.mid(start, after - start);
    }
    return groups;
}

QList<NamedCapture> GroupTemplate(const QString &pattern)
{
    QList<NamedCapture> groups = SplitNamedGroups(pattern);
    for (NamedCapture &group : groups) {
        for (QString *context : {&group.after, &group.before}) {
            DropFirst(*context, QStringLiteral(".*?"));
            DropFirst(*context, QStringLiteral("(.|\n)*?"));
        }
    }
    return groups;
}

// A pattern as the engine runs it, and the template of its named groups.
struct PreparedPattern
{
    QString plain;
    QList<NamedCapture> groups;
};

const PreparedPattern &Prepared(const QString &pattern)
{
    thread_local PatternCache<PreparedPattern> cache;
    return cache.Get(pattern, [&](PreparedPattern &prepared) {
        prepared.plain = PlainPattern(pattern);
        prepared.groups = GroupTemplate(pattern);
    });
}

struct Found
{
    QStringList texts;
    QList<int> positions;
    QList<int> lengths;
};

Found Search(const QString &plain, int options, const QString &subject, int startAt, bool firstOnly)
{
    Found found;
    if (startAt < 0 || startAt > subject.size())
        return found;
    const bool caseSensitive = !(options & SearchPattern::IgnoreCase);
    bool searched = false;
    if (options & SearchPattern::DropLineFeeds) {
        QString text = subject.mid(startAt);
        text.remove(QLatin1Char('\n'));
        searched = FindAll(plain, caseSensitive, text, firstOnly, found.texts, found.positions, found.lengths);
    } else {
        searched = FindAll(plain, caseSensitive, subject.mid(startAt), firstOnly, found.texts, found.positions,
                           found.lengths);
    }
    return searched ? found : Found();
}

} // namespace

SearchPattern::SearchPattern(const QString &patternText, int patternOptions)
    : text(patternText), options(patternOptions)
{
}

MatchResult SearchPattern::Match(const QString &subject, int startAt) const
{
    const PreparedPattern &prepared = Prepared(text);
    const Found found = Search(prepared.plain, options, subject, startAt, true);
    MatchResult result;
    if (found.texts.isEmpty())
        return result;
    result.success = true;
    result.index = found.positions.first() + startAt;
    result.length = found.lengths.first();
    result.value = found.texts.first();
    result.groups = NamedGroups(prepared.groups, result.value);
    return result;
}

MatchResult SearchPattern::Match(const QString &subject, const QString &patternText, int patternOptions)
{
    return SearchPattern(patternText, patternOptions).Match(subject);
}

QList<MatchResult> SearchPattern::Matches(const QString &subject) const
{
    const PreparedPattern &prepared = Prepared(text);
    const Found found = Search(prepared.plain, options, subject, 0, false);
    const QList<NamedCapture> groups = prepared.groups;
    QList<MatchResult> results;
    results.reserve(found.texts.size());
    for (qsizetype i = 0; i < found.texts.size(); ++i) {
        MatchResult result;
        result.success = true;
        result.index = found.positions[i];
        result.length = found.lengths[i];
        result.value = found.texts[i];
        result.groups = NamedGroups(groups, result.value);
        results.append(result);
    }
    return results;
}

QList<MatchResult> SearchPattern::Matches(const QString &subject, const QString &patternText)
{
    text = patternText;
    return Matches(subject);
}

QList<MatchResult> SearchPattern::Matches(const QString &subject, const QString &patternText, int patternOptions)
{
    return SearchPattern(patternText, patternOptions).Matches(subject);
}
