#pragma once

#include "engine/BookConverter.h"
#include "engine/JobControl.h"
#include "engine/Notification.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// One of the runner's workers as the converter of one book sees it: the
// converter it drives, the reason its current job gives, and the tools it
// runs. Each worker of a run has its own, so books converted at the same time
// share neither a converter nor a reason.
class JobLane : public JobControl
{
public:
    // A lane over the converter, stopping when the run state leaves Running;
    // onStage is called for every progress step of the lane's current job.
    JobLane(const std::atomic<EngineState> &runState, BookConverter &converter, std::function<void()> onStage);

    // Converts one file with the lane's converter, with an empty reason to start from.
    bool Convert(const QString &source, const QString &output);
    // The reason the converter gave for the last job; empty when it gave none.
    QString Reason() const;

    bool StillRunning() const override;
    void AdvanceStage() override;
    void SetFailureReason(const QString &reason) override;
    bool RunTool(const QString &tool, const QString &extra, const QString &input,
                 const QStringList &outputs, const QString &workingFolder) override;

private:
    const std::atomic<EngineState> &runState;
    BookConverter &converter;
    std::function<void()> onStage;
    QString reason;
};
