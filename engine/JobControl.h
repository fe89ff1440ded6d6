#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// How a tool that RunTool ran came to its end.
struct ToolEnd
{
    enum class Kind {
        Exited,     // it ended by itself; status is its exit code
        Crashed,    // a signal ended it; status is the signal
        TimedOut,   // it ran past its time limit and was killed
        Stopped,    // a stop was requested and it was killed
        NotStarted, // it could not be started; the job's reason says why
    };
    Kind kind = Kind::NotStarted;
    int status = 0;

    bool Succeeded() const { return kind == Kind::Exited && status == 0; }
};

// What the converter of one book may ask of the batch runner while it converts
// a job, on the runner's worker thread.
class JobControl
{
public:
    // True while the run goes on; false once a stop has been requested.
    virtual bool StillRunning() const = 0;
    // One more of the job's six progress steps is done; the owner hears of it.
    virtual void AdvanceStage() = 0;
    // Why the job is failing or stopping, shown as its reason.
    virtual void SetFailureReason(const QString &reason) = 0;
    // What the owner should know of a job that finishes all the same: the
    // parts of a damaged book that were left out. Shown as its reason.
    virtual void SetRemark(const QString &remark) = 0;
    // Asked when a result has appeared at the output path since the job
    // started: whether it may be replaced. The owner is asked unless it has
    // allowed that for this job already; when not, the job's reason says so.
    virtual bool MayReplaceResult() = 0;
    // Runs one tool from its core/ path with the extra arguments (split as a
    // command line would split them), the input and the outputs as separate
    // arguments, in the working folder (the runner's own when empty). No shell
    // is involved. Waits, handing the tool's output to the converter, until the
    // tool ends, a stop is requested or the time limit (none when zero) passes;
    // in the last two cases the tool and everything it started are killed. A
    // tool that cannot be started also sets the job's reason.
    virtual ToolEnd RunTool(const QString &tool, const QString &extra, const QString &input,
                            const QStringList &outputs, const QString &workingFolder = QString(),
                            std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero()) = 0;

protected:
    // Never deleted through this interface: the runner owns the lanes that implement it.
    ~JobControl() = default;
};
