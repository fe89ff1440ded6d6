#pragma once

#include "engine/MobiEpubCore.h"

#include <QString>

// The engine the window and the command line hold: Kindle books in, EPUB books out.
class KindleEpubEng : public MobiEpubCore
{
public:
    // Stops a worker that is still running before the file types go away.
    ~KindleEpubEng() override;

    // Source extensions the engine accepts: "azw".
    QString InputExtensions() const override;
    // Extension of the results: "epub".
    QString OutputExtension() const override;
    // Name filter for an open-file dialog, label and pattern in Qt's form: "Files (*.azw)".
    virtual QString FileFilter() const;
};
