#pragma once

#include "engine/BookConverter.h"
#include "engine/ConvertItem.h"
#include "engine/LeafbindEng.h"
#include "engine/Notification.h"
#include "engine/RunSettings.h"

#include <QString>

#include <memory>

// The engine the window and the command line hold: Kindle books in, EPUB books
// out. It puts the batch runner and the pipeline of one book together.
class KindleEpubEng
{
public:
    // The engine over the pipeline of MobiEpubCore, one per book converted at the same time.
    KindleEpubEng();
    // The engine over another conversion of one book, made once for each book
    // converted at the same time (RunSettings::parallelJobs).
    explicit KindleEpubEng(const ConverterFactory &makeConverter);
    // The engine over one converter of one book; it converts one book at a time.
    explicit KindleEpubEng(std::unique_ptr<BookConverter> converter);
    // Stops a worker that is still running, silently, and waits for it.
    ~KindleEpubEng();

    // Source extensions the engine accepts: "azw;azw3;mobi;prc".
    QString InputExtensions() const;
    // Extension of the results: "epub".
    QString OutputExtension() const;
    // Filters for an open-file dialog in Qt's form: the Kindle books, then all files.
    QString FileFilter() const;
    // True for a path ending in one of the Kindle extensions, in any letter case.
    bool AcceptsFile(const QString &path) const;
    // The result path of a source placed in the folder: its name with ".epub".
    QString OutputPathFor(const QString &folder, const QString &source) const;

    // The jobs, the run and its progress, as LeafbindEng has them.
    void ClearItems();
    int AddItem(const QString &path);
    ConvertItem GetItem(int index) const;
    int ItemCount() const;
    void Start(const RunSettings &settings);
    void RequestStop();
    void WaitForWorker();
    EngineState RunState() const;
    int ProgressPercent() const;

private:
    // Declared before the runner, so that it is destroyed after it: the
    // runner's destructor stops the worker while the converter still exists.
    std::unique_ptr<BookConverter> converter;
    LeafbindEng runner;
};
