#pragma once

#include "engine/BookConverter.h"
#include "engine/ConvertItem.h"
#include "engine/JobLane.h"
#include "engine/Notification.h"
#include "engine/RunProgress.h"
#include "engine/RunSettings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The batch runner: converts a list of files on a worker thread of its own,
// each through a converter of one book, and reports every job and the run as
// a whole through the callback of the run's settings. A run may convert
// several jobs at the same time (RunSettings::parallelJobs): the worker then
// starts lanes beside its own, each with a converter of its own, and every
// lane takes the next job of the list until none is left. It knows no book
// format, only the extensions it is given.
//
// The owner's thread and the worker (with its lanes) touch a runner.
// Notifications are delivered on the thread that causes them, never while
// `lock` is held, so the callback may call GetItem. ClearItems happens only
// while no run is active.
class LeafbindEng
{
public:
    // A runner taking files with one of the input extensions (without dots,
    // separated by ";"; empty takes every file) and naming results with the
    // output extension. The converter must outlive the runner; it converts the
    // worker's own jobs. moreConverters makes one for each further lane of a
    // run, destroyed when the run ends; without it, jobs run one at a time.
    LeafbindEng(const QString &inputExtensions, const QString &outputExtension, BookConverter &converter,
                ConverterFactory moreConverters = {});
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
    // The job being converted (with several lanes, the one taken last); -1 when none is.
    int CurrentIndex() const;
    // How far the run has come, 0 to 100 (RunProgress tells how it moves).
    int ProgressPercent() const;

private:
    void WorkerMain();
    // Runs the lanes of a run: the worker's own and as many more as the
    // settings ask for, and returns once every one of them has ended.
    void RunLanes();
    int LaneCount() const;
    // Converts jobs with the converter until the list is done or the run stops.
    void RunLane(BookConverter &laneConverter);
    // Takes the next job of the list: its share of the progress, its source
    // and output paths; false when no job is left.
    bool TakeJob(int *index, RunProgress::Job *job, QString *source, QString *output);
    // A job taken has ended (finished or not); true when it was the last of
    // the run to end and the last job of the list finished.
    bool CloseJob(int index, bool finished);
    // Takes the job's output for it; false when another job of the run has
    // taken it and has not ended unfinished: one book never replaces the
    // result of another, not even where replacing is allowed.
    bool ClaimResult(int index, const QString &output);
    // Asks whether an existing result may be replaced; true to go on
    // converting, with *replaceAllowed telling whether the owner allowed it.
    bool MayReplace(int index, const QString &output, bool *replaceAllowed);
    void ConvertJob(JobLane &lane, int index, const RunProgress::Job &job, const QString &source,
                    const QString &output, bool replaceAllowed);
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
    const ConverterFactory moreConverters;

    mutable std::mutex lock;
    std::vector<std::unique_ptr<ConvertItem>> items;
    // Under the lock: the next job a lane takes, the jobs taken that have not
    // ended, whether the list's last job finished, and the results the jobs
    // of the run have taken (by the index of the job that took each).
    int nextJob = 0;
    int openJobs = 0;
    bool lastOfListFinished = false;
    QHash<QString, int> claimedResults;
    std::thread workerThread;
    // The settings of the current or last run; written by Start before the worker starts.
    RunSettings settings;

    // Written by the owner (Running, StopRequested) and the worker (Finished,
    // Stopped), polled by the lanes and their tools.
    std::atomic<EngineState> runState{EngineState::Idle};
    std::atomic<int> currentIndex{-1};
    // Set while the runner is being destroyed: nothing is reported any more.
    std::atomic<bool> silenced{false};

    // Moved by the lanes, each for its own jobs (reset by Start before the worker starts).
    RunProgress progress;
};
