#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Page anchor names and the part files that hold their pages, looked up as
// "<part file>#<id>". The converter names its pages 1, 2, 3, ... in order,
// so runs of consecutive numbers in one part are kept as a single entry:
// the table stays about as small as the list of parts, however many pages
// the book has. Any other name is kept on its own.
class AnchorMap
{
public:
    // Records that the page anchor name lies in the given part; a later page
    // with the same name replaces the earlier one.
    void Insert(const QString &name, const QString &partName);
    // "<part file>#<id>" for a recorded name, or nothing.
    std::optional<QString> Value(const QString &name) const;
    // True when some recorded name contains the text.
    bool AnyNameContains(const QString &text) const;
    // Number of entries the table holds (a run of names counts once).
    qsizetype EntryCount() const { return runs.size() + others.size(); }

private:
    // Consecutive numbered names first..last, all in one part.
    struct Run
    {
        qint64 first;
        qint64 last;
        int part;
    };

    int PartIndex(const QString &partName);
    const Run *FindRun(qint64 number) const;

    // Sorted and disjoint.
    std::vector<Run> runs;
    // Names outside the runs, including numbers met again; looked at first.
    QHash<QString, int> others;
    QStringList partNames;
};
