#include "html/AnchorMap.h"

#include "html/CleanPage.h"

#include <algorithm>

namespace {

// The number a name writes in plain decimal (no sign, no leading zero), so
// that the name can be rebuilt from it.
std::optional<qint64> PlainNumber(const QString &name)
{
    if (name.isEmpty() || name.size() > 18 || (name.size() > 1 && name[0] == u'0'))
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : name) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

bool IsDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether some number from first to last is written with the digits in it.
// Every stretch of 2 * 10^k numbers holds one that ends with any k given
// digits, so only short runs need a look at each number.
bool RunContains(qint64 first, qint64 last, const QString &digits)
{
    qint64 span = 2;
    for (qsizetype k = 0; k < digits.size() && span <= last - first; ++k)
        span *= 10;
    if (last - first >= span)
        return true;
    for (qint64 number = first; number <= last; ++number) {
        if (QString::number(number).contains(digits))
            return true;
    }
    return false;
}

}

void AnchorMap::Insert(const QString &name, const QString &partName)
{
    const int part = PartIndex(partName);
    const std::optional<qint64> number = PlainNumber(name);
    if (number && !others.contains(name)) {
        if (!runs.empty() && runs.back().part == part && runs.back().last + 1 == *number) {
            runs.back().last = *number;
            return;
        }
        if (runs.empty() || runs.back().last < *number) {
            runs.push_back({*number, *number, part});
            return;
        }
    }
    others.insert(name, part);
}

std::optional<QString> AnchorMap::Value(const QString &name) const
{
    std::optional<int> part;
    if (const auto other = others.constFind(name); other != others.constEnd()) {
        part = other.value();
    } else if (const std::optional<qint64> number = PlainNumber(name)) {
        if (const Run *run = FindRun(*number))
            part = run->part;
    }
    if (!part)
        return std::nullopt;
    return partNames[*part] + u'#' + AnchorId(name);
}

bool AnchorMap::AnyNameContains(const QString &text) const
{
    for (auto other = others.constBegin(); other != others.constEnd(); ++other) {
        if (other.key().contains(text))
            return true;
    }
    return IsDigits(text) && std::any_of(runs.begin(), runs.end(), [&text](const Run &run) {
               return RunContains(run.first, run.last, text);
           });
}

int AnchorMap::PartIndex(const QString &partName)
{
    // Parts arrive in order, so a new name is always the last one.
    if (partNames.isEmpty() || partNames.last() != partName) {
        const qsizetype known = partNames.indexOf(partName);
        if (known >= 0)
            return int(known);
        partNames.append(partName);
    }
    return int(partNames.size() - 1);
}

const AnchorMap::Run *AnchorMap::FindRun(qint64 number) const
{
    const auto run = std::lower_bound(runs.begin(), runs.end(), number,
                                      [](const Run &candidate, qint64 wanted) { return candidate.last < wanted; });
    return run != runs.end() && run->first <= number ? &*run : nullptr;
}
