#include "engine/JobLane.h"

#include "base/PathHelpers.h"
#include "base/ToolProcess.h"
#include "base/Workspace.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QStringDecoder>

#include <chrono>
#include <utility>

// Tool output is chatty: shown only when asked for with
// QT_LOGGING_RULES="quillfold.tools.debug=true". Failures are warnings.
Q_LOGGING_CATEGORY(lcTools, "quillfold.tools", QtInfoMsg)

namespace {

// How often a running tool is checked for its end and for a stop request.
constexpr std::chrono::milliseconds kToolPoll{500};

} // namespace

JobLane::JobLane(const std::atomic<EngineState> &runState, BookConverter &converter, std::function<void()> onStage)
    : runState(runState), converter(converter), onStage(std::move(onStage))
{
}

bool JobLane::Convert(const QString &source, const QString &output)
{
    reason.clear();
    return converter.Convert(source, output, *this);
}

QString JobLane::Reason() const
{
    return reason;
}

bool JobLane::StillRunning() const
{
    return runState == EngineState::Running;
}

void JobLane::AdvanceStage()
{
    onStage();
}

void JobLane::SetFailureReason(const QString &failure)
{
    reason = failure;
}

bool JobLane::RunTool(const QString &tool, const QString &extra, const QString &input,
                      const QStringList &outputs, const QString &workingFolder)
{
    const QString command = BuildToolCommand(tool, extra, input, outputs.join(QStringLiteral("\" \"")));
    qCDebug(lcTools).noquote() << "Running" << command;

    const QStringList arguments = QProcess::splitCommand(extra) + QStringList{input} + outputs;
    ToolProcess process;
    QString error;
    if (!process.Start(tool, arguments, workingFolder, &error)) {
        qCWarning(lcTools).noquote() << "Cannot start" << FileNameOf(tool) << "(" + error + "):" << command;
        SetFailureReason(QStringLiteral("could not start %1: %2").arg(FileNameOf(tool), error));
        return false;
    }

    // A character a read cuts in two is logged whole with the next chunk. The
    // output goes nowhere else: the terminal a front end was started from
    // sees it only with the debug category on.
    QStringDecoder toText(QStringDecoder::System);
    const auto passOn = [this, &toText](QByteArrayView chunk) {
        qCDebug(lcTools).noquote() << toText.decode(chunk);
        converter.OnToolOutput(chunk);
    };
    while (!process.WaitForExit(kToolPoll, passOn)) {
        if (!StillRunning()) {
            process.Kill();
            qCDebug(lcTools).noquote() << "Stopped" << command;
            return false;
        }
    }
    return StillRunning();
}
