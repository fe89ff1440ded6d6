#pragma once

#include "cli/ProgressBar.h"
#include "engine/KindleEpubEng.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

// Runs one batch of the engine for the command line, as the window would: one
// job per file, the notifications turned into lines of output. A book that
// finished is told on standard output, any other on standard error, each in
// one line; progress goes to standard error: a bar on a terminal, a line per
// book and step otherwise.
class BatchConverter
{
public:
    // Where the results go, whether an existing result may be replaced, how
    // many books are converted at once, and whether only failures are told.
    struct Settings
    {
        QString outputFolder;
        bool besideSource = true;
        bool overwrite = false;
        int jobs = 1;
        bool quiet = false;
    };

    BatchConverter(const Settings &settings, std::FILE *out, std::FILE *err);

    // True for a file of one of the Kindle types the engine converts.
    bool Accepts(const QString &path) const;
    // Why no result could be written into the output folder: empty when one
    // can, or when results go beside their sources.
    QString OutputFolderProblem() const;
    // Converts the files; true when every one of them finished. A file that
    // is missing, is not a Kindle book or whose result could not be written is
    // told before any conversion starts. Polls stopRequested while it waits and
    // asks the engine to stop once it is set.
    bool Run(const QStringList &files, const std::atomic<bool> &stopRequested);

private:
    // Why the file is not converted at all; empty when it can be.
    QString RefusalOf(const QString &file) const;
    static std::int32_t Notify(void *context, std::int32_t kind, std::int32_t index, std::int32_t value);
    int OnNotify(int kind, int index, int value);
    void OnItemState(int index, ItemState state);
    void OnStep(int index, const QString &source);
    void OnEnded(int index, ItemState state, const ConvertItem &item);
    // Writes one line to the stream, with the bar taken away and drawn again.
    void WriteLine(std::FILE *stream, const QString &line);
    void ShowBar();
    void WaitForEnd(const std::atomic<bool> &stopRequested);

    Settings settings;
    std::FILE *out;
    std::FILE *err;
    KindleEpubEng engine;

    // The lanes of the engine notify at the same time: what follows, and the
    // output, are under this lock.
    std::mutex outputLock;
    std::optional<ProgressBar> bar;
    std::vector<bool> declined;
    std::vector<int> stepsDone;
    // The jobs being converted, in the order they started.
    std::vector<int> converting;
    int ended = 0;
    int unfinished = 0;

    std::mutex endLock;
    std::condition_variable endSignal;
    bool runEnded = false;
};
