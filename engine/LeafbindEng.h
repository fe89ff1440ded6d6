#pragma once

#include "engine/BookConverter.h"
#include "engine/ConvertItem.h"
#include "engine/JobControl.h"
#include "engine/Notification.h"
#include "engine/RunProgress.h"
#include "engine/RunSettings.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The batch runner: converts a list of files one after the other on a worker
// thread of its own, each through the converter of one book it is given, and
// reports every job and the run as a whole through the callback of the run's
// settings. It knows no book format, only the extensions it is given.
//
// Two threads touch a runner: the owner's and the worker. Notifications are
// delivered on the thread that causes them, never while `lock` is held, so the
// callback may call GetItem. ClearItems happens only while no run is active.
class LeafbindEng : private JobControl
{
public:
    // A runner taking files with one of the input extensions (without dots,
    // separated by ";"; empty takes every file) and naming results with the
    // output extension. The converter must outlive the runner.
    LeafbindEng(const QString &inputExtensions, const QString &outputExtension, BookConverter &converter);
    // Stops a worker that is still running, silently, and waits for it: the
    // converter is never called again once the runner is going away.
    ~LeafbindEng();

    LeafbindEng(const LeafbindEng &) = delete;
    LeafbindEng &operator=(const LeafbindEng &) = delete;

    // Accepted source extensions without dots, separated by ";".
    QString InputExtensions() const;
    // The extension of results, without dot.
    QString OutputExtension() const;
    // True when the path's extension is one of InputExtensions (compared in lower case).
    bool AcceptsFile(const QString &path) const;
    // The result path of a source placed in the folder, with OutputExtension.
    // A source whose name is its extension alone (".azw") gives "book"; a name
    // that would be longer than a disk takes (255 bytes) is cut short.
    QString OutputPathFor(const QString &folder, const QString &source) const;

    // Deletes every job; only while no run is active.
    void ClearItems();
    // Appends a job for the path; its index, or -1 when the path is not accepted.
    int AddItem(const QString &path);
    // A copy of a job; empty with state None for an index outside the list.
    ConvertItem GetItem(int index) const;
    // The number of jobs.
    int ItemCount() const;

    // Starts a run over the jobs of the list with a copy of the settings;
    // sends Running on the caller's thread. Ignored while a run is active.
    void Start(const RunSettings &settings);
    // Asks a running run to stop; sends StopRequested on the caller's thread.
    void RequestStop();
    // Blocks until the worker of the last run has ended (no-op on the worker itself).
    void WaitForWorker();

    // Idle before the first run, then the state of the last one.
    EngineState RunState() const;
    // The job being converted; -1 when none is.
    int CurrentIndex() const;
    // How far the run has come, 0 to 100 (RunProgress tells how it moves).
    int ProgressPercent() const;

private:
    // JobControl: what the converter asks for on the worker.
    bool StillRunning() const override;
    void AdvanceStage() override;
    void SetFailureReason(const QString &reason) override;
    void SetRemark(const QString &remark) override;
    bool MayReplaceResult() override;
    ToolEnd RunTool(const QString &tool, const QString &extra, const QString &input, const QStringList &outputs,
                    const QString &workingFolder, std::chrono::milliseconds timeLimit) override;

    void WorkerMain();
    // Takes a job on: its share of the progress, its source and output paths.
    void BeginJob(int index, QString *source, QString *output);
    // Asks whether an existing result may be replaced; true to go on converting.
    // The result of an earlier job of the run is never replaced.
    bool MayReplace(int index, const QString &output);
    void ConvertJob(int index, const QString &source, const QString &output);
    void EndRun();
    // Sends one notification; 0 when there is no callback or the runner is going away.
    std::int32_t Notify(NotifyKind kind, int index, std::int32_t value);
    void SetEngineState(EngineState state);
    // Stores a job's state under the lock, then sends ItemStateChanged.
    void SetItemState(int index, ItemState state);
    // Stores the reason and the final state of a job, then sends the state.
    void EndItem(int index, ItemState state, const QString &reason);
    void StopWaitingItems();

    const QString inputExtensions;
    const QString outputExtension;
    BookConverter &converter;

    mutable std::mutex lock;
    std::vector<std::unique_ptr<ConvertItem>> items;
    std::thread workerThread;
    // The settings of the current or last run; written by Start before the worker starts.
    RunSettings settings;

    // Written by the owner (Running, StopRequested) and the worker (Finished,
    // Stopped), polled by the worker and RunTool.
    std::atomic<EngineState> runState{EngineState::Idle};
    std::atomic<int> currentIndex{-1};
    // Set while the runner is being destroyed: nothing is reported any more.
    std::atomic<bool> silenced{false};

    // Moved by the worker alone (reset by Start before the worker starts).
    RunProgress progress;
    // Reason given by the converter for the job in progress; touched by the worker only.
    QString pendingReason;
    // What the converter remarked on the job in progress; the worker's.
    QString pendingRemark;
    // Whether the owner allowed the job in progress to replace its result; the worker's.
    bool replaceAllowed = false;
    // The results the run has written so far; the worker's.
    QStringList resultsOfRun;
};
