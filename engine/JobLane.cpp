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

JobLane::JobLane(const std::atomic<EngineState> &runState, BookConverter &converter, std::function<void()> onStage,
                 std::function<bool()> askReplace)
    : runState(runState), converter(converter), onStage(std::move(onStage)), askReplace(std::move(askReplace))
{
}

bool JobLane::Convert(const QString &source, const QString &output, bool replaceAllowedAlready)
{
    reason.clear();
    remark.clear();
    replaceAllowed = replaceAllowedAlready;
    return converter.Convert(source, output, *this);
}

QString JobLane::Reason() const
{
    return reason;
}

QString JobLane::Remark() const
{
    return remark;
}

QString JobLane::KeptReason()
{
    return QStringLiteral("the output file already exists and was kept");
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

void JobLane::SetRemark(const QString &jobRemark)
{
    remark = jobRemark;
}

bool JobLane::MayReplaceResult()
{
    if (replaceAllowed || askReplace())
        return true;
    SetFailureReason(KeptReason());
    return false;
}

ToolEnd JobLane::RunTool(const QString &tool, const QString &extra, const QString &input, const QStringList &outputs,
                         const QString &workingFolder, std::chrono::milliseconds timeLimit)
{
    const QString command = BuildToolCommand(tool, extra, input, outputs.join(QStringLiteral("\" \"")));
    qCDebug(lcTools).noquote() << "Running" << command;

    const QStringList arguments = QProcess::splitCommand(extra) + QStringList{input} + outputs;
    ToolProcess process;
    QString error;
    if (!process.Start(tool, arguments, workingFolder, &error)) {
        qCWarning(lcTools).noquote() << "Cannot start" << FileNameOf(tool) << "(" + error + "):" << command;
        SetFailureReason(QStringLiteral("could not start %1: %2").arg(FileNameOf(tool), error));
        return {ToolEnd::Kind::NotStarted, 0};
    }

    // A character a read cuts in two is logged whole with the next chunk. The
    // output goes nowhere else: the terminal a front end was started from
    // sees it only with the debug category on.
    QStringDecoder toText(QStringDecoder::System);
    const auto passOn = [this, &toText](QByteArrayView chunk) {
        qCDebug(lcTools).noquote() << toText.decode(chunk);
        converter.OnToolOutput(chunk);
    };
    const auto started = std::chrono::steady_clock::now();
    while (!process.WaitForExit(kToolPoll, passOn)) {
        if (!StillRunning()) {
            process.Kill();
            qCDebug(lcTools).noquote() << "Stopped" << command;
            return {ToolEnd::Kind::Stopped, 0};
        }
        if (timeLimit > std::chrono::milliseconds::zero() && std::chrono::steady_clock::now() - started > timeLimit) {
            process.Kill();
            qCWarning(lcTools).noquote() << "Killed after its time limit:" << command;
            return {ToolEnd::Kind::TimedOut, 0};
        }
    }
    if (!StillRunning())
        return {ToolEnd::Kind::Stopped, 0};
    if (process.EndSignal() != 0) {
        qCWarning(lcTools).noquote() << "Ended by signal" << process.EndSignal() << ":" << command;
        return {ToolEnd::Kind::Crashed, process.EndSignal()};
    }
    // The tool's own last line becomes the job's reason; the status only goes to the debug channel.
    qCDebug(lcTools).noquote() << "Exit status" << process.ExitCode() << ":" << command;
    return {ToolEnd::Kind::Exited, process.ExitCode()};
}
