#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// Writes cleaned pages into the numbered chapter files "part0.html",
// "part1.html", ... of a folder, each framed by a header and a footer.
class HtmlWriter
{
public:
    // Keeps the settings; OpenNextPart opens "part0.html".
    HtmlWriter(const QString &folder, const QString &header, const QString &footer, qint64 sizeLimit);
    // Closes the current part without its footer; call FinishPart first.
    virtual ~HtmlWriter();

    // Finishes the current part, if any, and starts the next one with its header.
    Error OpenNextPart();
    // Appends a text to the current part as UTF-8.
    Error WriteText(const QString &text);
    // Writes the footer and closes the current part.
    Error FinishPart();

    // True when a page of this many characters must go to a new part.
    bool NeedsNewPart(qsizetype pageLength) const;
    // True while a part is open.
    bool HasFile() const { return file != nullptr; }
    // Bytes written to the current part so far, counted before line-end expansion.
    qint64 BytesWritten() const { return bytesWritten; }
    // File name of the current part, for example "part3.html".
    QString PartName() const { return partName; }

private:
    // Writes UTF-8 to the open part; on failure the part is closed.
    Error Store(QByteArray bytes);

    QString folder;
    QString header;
    QString footer;
    std::unique_ptr<QFile> file;
    qint64 bytesWritten = 0;
    qint64 sizeLimit = 0;
    int partCounter = 0;
    QString partName;
};
