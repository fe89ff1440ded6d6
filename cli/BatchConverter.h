#pragma once

#include "engine/KindleEpubEng.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

// Runs one batch of the engine for the command line, as the window would: one
// job per file, the notifications turned into lines of output.
class BatchConverter
{
public:
    // Where the results go and whether an existing result may be replaced.
    struct Settings
    {
        QString outputFolder;
        bool besideSource = true;
        bool overwrite = false;
    };

    BatchConverter(const Settings &settings, std::FILE *out, std::FILE *err);

    // Converts the files one after the other; true when every one of them finished.
    // Polls stopRequested while it waits and asks the engine to stop once it is set.
    bool Run(const QStringList &files, const std::atomic<bool> &stopRequested);

private:
    static std::int32_t Notify(void *context, std::int32_t kind, std::int32_t index, std::int32_t value);
    int OnNotify(int kind, int index, int value);
    void OnItemState(int index, ItemState state);
    void ShowProgress(int index);
    void ClearProgressLine();
    void WaitForEnd(const std::atomic<bool> &stopRequested);

    Settings settings;
    std::FILE *out;
    std::FILE *err;
    bool progressBar;
    KindleEpubEng engine;
    std::vector<bool> declined;
    int unfinished = 0;

    std::mutex endLock;
    std::condition_variable endSignal;
    bool ended = false;
};
