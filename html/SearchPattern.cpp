#include "html/SearchPattern.h"

#include "html/PlainPattern.h"
#include "pattern/FindAll.h"
#include "pattern/PatternCache.h"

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

// A search compiles its pattern only the first time its thread meets it.
const CompiledPattern &Compiled(const QString &pattern, bool caseSensitive)
{
    thread_local PatternCache<CompiledPattern> byCase[2];
    return byCase[caseSensitive ? 1 : 0].Get(pattern, [&](CompiledPattern &compiled) {
        compiled.Compile(pattern, caseSensitive);
    });
}

// A context's position in the match text, or -1.
int FindContext(const QString &context, const QString &value)
{
    const QList<PatternMatch> found = FindAll(Compiled(context, false), value, 0, FindMode::FirstOnly);
    return found.isEmpty() ? -1 : found.first().span.start;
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

// The matches in subject from startAt on, without their named groups; index
// counts from startAt in the searched text, which lacks the LFs when they are dropped.
QList<MatchResult> Search(const QString &plain, int options, const QString &subject, int startAt, FindMode mode)
{
    QList<MatchResult> results;
    if (startAt < 0 || startAt > subject.size())
        return results;
    QString searched = subject.mid(startAt);
    if (options & SearchPattern::DropLineFeeds)
        searched.remove(QLatin1Char('\n'));
    const CompiledPattern &pattern = Compiled(plain, !(options & SearchPattern::IgnoreCase));
    const QList<PatternMatch> found = FindAll(pattern, searched, 0, mode);
    results.reserve(found.size());
    for (const PatternMatch &match : found) {
        MatchResult result;
        result.success = true;
        result.index = match.span.start;
        result.length = match.span.Length();
        result.value = searched.mid(match.span.start, match.span.Length());
        results.append(result);
    }
    return results;
}

} // namespace

SearchPattern::SearchPattern(const QString &patternText, int patternOptions)
    : text(patternText), options(patternOptions)
{
}

MatchResult SearchPattern::Match(const QString &subject, int startAt) const
{
    const PreparedPattern &prepared = Prepared(text);
    const QList<MatchResult> found = Search(prepared.plain, options, subject, startAt, FindMode::FirstOnly);
    if (found.isEmpty())
        return MatchResult();
    MatchResult result = found.first();
    result.index += startAt;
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
    QList<MatchResult> results = Search(prepared.plain, options, subject, 0, FindMode::EveryDistinct);
    const QList<NamedCapture> groups = prepared.groups;
    for (MatchResult &result : results)
        result.groups = NamedGroups(groups, result.value);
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
