#pragma once

#include "base/Error.h"
#include "engine/BookConverter.h"
#include "html/ConversionOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The conversion of one Kindle book into one EPUB book: the converter tools in
// a chain over the workspace, then the split into chapters, the package files
// and the archive, copied to the output path.
class MobiEpubCore : public BookConverter
{
public:
    // A rule pattern stored with escaped control characters, turned back into its real text.
    static QString NormalisePattern(const QString &text);

    // Converts one file; true when the EPUB exists at the output path. On
    // failure the job's reason says which stage ended the conversion and why.
    bool Convert(const QString &sourcePath, const QString &outputPath, JobControl &job) override;
    // Keeps the end of each tool's output: its last line is the reason given when the tool fails.
    void OnToolOutput(QByteArrayView chunk) override;

private:
    struct Names;

    bool ExtractSource(const Names &names);
    bool AssemblePackage(const Names &names);
    bool PublishArchive(const Names &names);
    // Copies the archive into a new file at the partial path, synced to disk.
    static Error WritePartial(const QString &archivePath, const QString &partialPath);
    bool RunStageTool(const QString &stage, const QString &tool, const QString &extra,
                      const QString &input, const QStringList &outputs,
                      const QString &workingFolder = QString());
    bool StillRunning(const QString &stage);
    bool Fail(const QString &reason);
    bool StageFailed(const QString &stage, const Error &error);
    bool ToolFailed(const QString &stage, const QString &otherwise);
    void Advance();
    void CleanUp(const Names &names);
    QString LastToolLine() const;

    // The job of the conversion in progress (or of the last one).
    JobControl *job = nullptr;
    // The options of the conversion in progress (or of the last one).
    std::unique_ptr<ConversionOptions> options;
    QByteArray toolOutputTail;
    // Whether the tool that runs now said it could not write one of its files.
    bool outputLost = false;
    // How long each tool of the conversion in progress may take.
    double stageMinutes = 0;
};
