/*
 * Reads and writes the window's settings record through a QSettings store under fixed keys; keys
 * that are absent load as the field defaults, with the home folder as the output folder.
 */
#include "ui/COptions.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

void COptions::LoadSettings(QSettings &store)
{
    lastOutputFolder = store.value("OutputPath", QDir::homePath()).toString();
    pageWidthMm = store.value("PageWidth", 210).toInt();
    pageHeightMm = store.value("PageHeight", 297).toInt();
    // A stored count outside 1 to kMostParallelConversions is clamped on load, e.g. 0 becomes 1
    // and 12 becomes 8.
    parallelConversions = std::clamp(store.value("ParallelConversions", 1).toInt(), 1, kMostParallelConversions);
}

void COptions::SaveSettings(QSettings &store) const
{
    store.setValue("OutputPath", lastOutputFolder);
    store.setValue("PageWidth", pageWidthMm);
    store.setValue("PageHeight", pageHeightMm);
    store.setValue("ParallelConversions", parallelConversions);
}
