#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Writes cleaned pages into the numbered chapter files "part0.html",
// "part1.html", ... of a folder, each framed by a header and a footer.
class HtmlWriter
{
public:
    // Keeps the settings and opens "part0.html" with its header.
    HtmlWriter(const QString &folder, const QString &header, const QString &footer, qint64 sizeLimit);
    // Closes the current part without its footer; call FinishPart first.
    virtual ~HtmlWriter();

    // Finishes the current part, if any, and starts the next one with its header.
    void OpenNextPart();
    // Appends a text to the current part as UTF-8.
    void WriteText(const QString &text);
    // Writes the footer and closes the current part.
    void FinishPart();

    // True when a page of this many characters must go to a new part.
    bool NeedsNewPart(qsizetype pageLength) const;
    // True while a part is open (even one whose file could not be created).
    bool HasFile() const { return file != nullptr; }
    // Bytes meant for the current part so far, counted before line-end expansion.
    qint64 BytesWritten() const { return bytesWritten; }
    // File name of the current part, for example "part3.html".
    QString PartName() const { return partName; }

private:
    // Writes a text to the open part; returns its UTF-8 size.
    qint64 Store(const QString &text);

    QString folder;
    QString header;
    QString footer;
    std::unique_ptr<QFile> file;
    qint64 bytesWritten = 0;
    qint64 sizeLimit = 0;
    int partCounter = 0;
    QString partName;
};
