#pragma once

#include <QString>

class QSettings;

// The window's settings record: what is kept between two runs of the program.
class COptions
{
public:
    virtual ~COptions() = default;

    // Reads the record from the store; missing values take their defaults.
    void LoadSettings(QSettings &store);
    // Writes the record to the store.
    void SaveSettings(QSettings &store) const;

    // The output folder text of the main window; the home folder at first.
    QString lastOutputFolder;
    // Page size in millimetres, carried through unchanged.
    int pageWidthMm = 210;
    int pageHeightMm = 297;
    // How many books the window converts at once (1 to kMostParallelConversions).
    int parallelConversions = 1;
    static constexpr int kMostParallelConversions = 8;
};
