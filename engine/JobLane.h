#pragma once

#include "engine/BookConverter.h"
#include "engine/JobControl.h"
#include "engine/Notification.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

// One of the runner's workers as the converter of one book sees it: the
// converter it drives, the reason and remark its current job gives, whether
// that job may replace its result, and the tools it runs. Each worker of a
// run has its own, so books converted at the same time share neither a
// converter nor a reason.
class JobLane : public JobControl
{
public:
    // A lane over the converter, stopping when the run state leaves Running;
    // onStage is called for every progress step of the lane's current job,
    // askReplace asks the owner whether that job may replace its result.
    JobLane(const std::atomic<EngineState> &runState, BookConverter &converter, std::function<void()> onStage,
            std::function<bool()> askReplace);

    // Converts one file with the lane's converter, with an empty reason and
    // remark to start from; replaceAllowed when the owner has already let the
    // job replace its result.
    bool Convert(const QString &source, const QString &output, bool replaceAllowed);
    // The reason the converter gave for the last job; empty when it gave none.
    QString Reason() const;
    // What the converter remarked on the last job; empty when nothing.
    QString Remark() const;
    // The reason of a job whose existing result was kept.
    static QString KeptReason();

    bool StillRunning() const override;
    void AdvanceStage() override;
    void SetFailureReason(const QString &reason) override;
    void SetRemark(const QString &remark) override;
    bool MayReplaceResult() override;
    ToolEnd RunTool(const QString &tool, const QString &extra, const QString &input, const QStringList &outputs,
                    const QString &workingFolder, std::chrono::milliseconds timeLimit) override;

private:
    const std::atomic<EngineState> &runState;
    BookConverter &converter;
    std::function<void()> onStage;
    std::function<bool()> askReplace;
    QString reason;
    QString remark;
    bool replaceAllowed = false;
};
