#pragma once

#include <QString>
#include <QStringList>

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
    // Runs one tool from its core/ path with the extra arguments (split as a
    // command line would split them), the input and the outputs as separate
    // arguments, in the working folder (the runner's own when empty). No shell
    // is involved. Waits, handing the tool's output to the converter, until the
    // tool ends (true) or a stop is requested (false: the tool and everything
    // it started are killed). A tool that cannot be started gives false and a
    // reason.
    virtual bool RunTool(const QString &tool, const QString &extra, const QString &input,
                         const QStringList &outputs, const QString &workingFolder = QString()) = 0;

protected:
    // Never deleted through this interface: the runner owns the lanes that implement it.
    ~JobControl() = default;
};
