#pragma once

#include "engine/ConvertItem.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The state of the engine as a whole: the value of runState and of engine notifications.
enum class EngineState : std::int32_t {
    Idle = 0,          // never run
    Running = 2,       // a run is active
    StopRequested = 3, // the owner asked the run to stop; the worker has not ended yet
    Stopped = 4,       // the last run ended because of a stop request
    Finished = 5,      // the last run went through the whole list
};

// What a notification is about: its second argument.
enum class NotifyKind : std::int32_t {
    AskOverwrite = 1,       // index: the job; answer 1 to replace its existing result
    EngineStateChanged = 2, // index -1; value: the new EngineState
    ItemStateChanged = 3,   // index: the job; value: its new ItemState
};

// The owner's notification handler: (notifyContext, NotifyKind, index, value) -> answer.
using NotifyCallback = std::int32_t (*)(void *context, std::int32_t kind, std::int32_t index, std::int32_t value);

// Converts a list of files one after the other on a worker thread of its own and
// reports every job and the run as a whole through one callback. Subclasses say
// which files they take and how one file is converted.
//
// Two threads touch an engine: the owner's and the worker. Notifications are
// delivered on the thread that causes them, never while `lock` is held, so the
// callback may call GetItem. ClearItems and changes of outputFolder,
// besideSource, notify and notifyContext happen only while no run is active.
class LeafbindEng
{
public:
    LeafbindEng();
    // Stops a worker that is still running, silently, and waits for it.
    virtual ~LeafbindEng();

    LeafbindEng(const LeafbindEng &) = delete;
    LeafbindEng &operator=(const LeafbindEng &) = delete;

    // Accepted source extensions without dots, separated by ";"; empty accepts every file.
    virtual QString InputExtensions() const = 0;
    // The extension of results, without dot.
    virtual QString OutputExtension() const = 0;

    // True when the path's extension is one of InputExtensions (compared in lower case).
    bool AcceptsFile(const QString &path) const;
    // The result path of a source placed in the folder, with OutputExtension.
    QString OutputPathFor(const QString &folder, const QString &source) const;

    // Deletes every job; only while no run is active.
    void ClearItems();
    // Appends a job for the path; its index, or -1 when the path is not accepted.
    int AddItem(const QString &path);
    // A copy of a job; empty with state None for an index outside the list.
    ConvertItem GetItem(int index) const;
    // The number of jobs.
    int ItemCount() const;

    // Starts a run over the jobs of the list; sends Running on the caller's thread.
    void Start();
    // Asks a running run to stop; sends StopRequested on the caller's thread.
    void RequestStop();
    // Blocks until the worker of the last run has ended (no-op on the worker itself).
    void WaitForWorker();
    // Stores a job's state under the lock, then sends ItemStateChanged.
    void SetItemState(int index, ItemState state);

    // Share of the progress scale (0-100) one job is worth: 100 / job count.
    std::atomic<int> progressStep{0};
    // Current progress position, advanced by the conversion.
    std::atomic<int> progressPos{0};
    // Position at which the current job started; the owner may set it from its handler.
    std::atomic<int> progressBase{0};

    // The engine state; written by the owner and the worker, polled by the worker and RunTool.
    std::atomic<EngineState> runState{EngineState::Idle};
    // The job being converted; -1 when none is.
    std::atomic<int> currentIndex{-1};

    // The folder that receives the results when besideSource is off.
    QString outputFolder;
    // When set, each result goes into the folder of its own source file.
    bool besideSource = false;
    // The notification handler; may be null, then every AskOverwrite is refused.
    NotifyCallback notify = nullptr;
    // Handed back unchanged as the first argument of notify.
    void *notifyContext = nullptr;

protected:
    // Converts one file on the worker; true when the result exists at the output path.
    virtual bool Convert(const QString &source, const QString &output) = 0;
    // Receives each chunk of output an external tool writes while RunTool waits for it.
    virtual void OnToolOutput(QByteArrayView chunk) = 0;

    // Called by Convert on the worker: why the current job is failing or stopping.
    void SetFailureReason(const QString &reason);

    // Runs one tool from its core/ path with the extra arguments (split as a
    // command line would split them), the input and the outputs as separate
    // arguments, in the working folder (the engine's own when empty). No shell
    // is involved. Waits, reading the tool's output, until the tool ends (true)
    // or a stop is requested (false: the tool and everything it started are
    // killed). A tool that cannot be started gives false and a reason.
    bool RunTool(const QString &tool, const QString &extra, const QString &input,
                 const QStringList &outputs, const QString &workingFolder = QString());

    // Stops a running worker without notifications and waits for it. The
    // destructor of every class that implements the virtual operations calls it
    // first, so the worker never calls into a half-destroyed engine.
    void FinishWorker();

private:
    void WorkerMain();
    // Sends one notification; 0 when there is no callback.
    std::int32_t Notify(NotifyKind kind, int index, std::int32_t value);
    void SetEngineState(EngineState state);
    // Stores the reason and the final state of a job, then sends the state.
    void EndItem(int index, ItemState state, const QString &reason);
    void StopWaitingItems();

    mutable std::mutex lock;
    std::thread workerThread;
    std::vector<std::unique_ptr<ConvertItem>> items;
    // Reason given by Convert for the job in progress; touched by the worker only.
    QString pendingReason;
    // Set while the engine is being destroyed: nothing is reported any more.
    std::atomic<bool> silenced{false};
};
