#include "engine/LeafbindEng.h"

#include "base/AsciiCase.h"
#include "base/PathHelpers.h"
#include "base/ToolProcess.h"
#include "base/Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringDecoder>

#include <unistd.h>

#include <system_error>

// Tool output is chatty: shown only when asked for with
// QT_LOGGING_RULES="quillfold.tools.debug=true". Failures are warnings.
Q_LOGGING_CATEGORY(lcTools, "quillfold.tools", QtInfoMsg)
Q_LOGGING_CATEGORY(lcEngine, "quillfold.engine")

namespace {

const auto kReasonFailed = QStringLiteral("the conversion failed");
const auto kReasonStopped = QStringLiteral("stopped by the user");
const auto kReasonKept = QStringLiteral("the output file already exists and was kept");
const auto kReasonOtherBook = QStringLiteral("%1 is the result of another book of this batch");

// How often a running tool is checked for its end and for a stop request.
constexpr std::chrono::milliseconds kToolPoll{500};

// The longest file name, in bytes, that the usual disks take.
constexpr qsizetype kLongestName = 255;

// The stem with the extension, the stem cut short where the whole name would
// be too long for a disk. A cut never splits a character.
QString FittedName(QString stem, const QString &extension)
{
    while (stem.size() > 1 && QFile::encodeName(stem + extension).size() > kLongestName) {
        stem.chop(1);
        if (stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

// Anything already at the path, readable or not, counts: a result that cannot be
// read must still not be replaced without asking.
bool ResultExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

LeafbindEng::LeafbindEng(const QString &inputExtensions, const QString &outputExtension, BookConverter &converter)
    : inputExtensions(inputExtensions), outputExtension(outputExtension), converter(converter)
{
}

LeafbindEng::~LeafbindEng()
{
    silenced = true;
    EngineState expected = EngineState::Running;
    runState.compare_exchange_strong(expected, EngineState::StopRequested);
    WaitForWorker();
}

QString LeafbindEng::InputExtensions() const
{
    return inputExtensions;
}

QString LeafbindEng::OutputExtension() const
{
    return outputExtension;
}

bool LeafbindEng::AcceptsFile(const QString &path) const
{
    if (inputExtensions.isEmpty())
        return true;
    const QString extension = ExtensionOf(path);
    return !extension.isEmpty() && SplitList(inputExtensions).contains(AsciiCase::Folded(QStringView(extension).sliced(1)));
}

QString LeafbindEng::OutputPathFor(const QString &folder, const QString &source) const
{
    // A source without separator is taken whole as its name, and the root folder
    // "/" keeps its one separator: a result never lands on "/.epub" or "//name".
    QString path = folder;
    while (path.size() >= 2 && path.endsWith(u'/'))
        path.chop(1);
    if (!path.endsWith(u'/'))
        path += u'/';

    QString name = LastPartOf(source);
    const QString extension = ExtensionOf(name);
    if (!extension.isEmpty()) {
        if (QStringView(extension).sliced(1).compare(outputExtension, Qt::CaseInsensitive) == 0)
            return path + name;
        name.chop(extension.size());
    }
    // A source named by its extension alone (".azw") would give a hidden result.
    if (name.isEmpty())
        name = QStringLiteral("book");
    return path + FittedName(name, outputExtension.isEmpty() ? QString() : u'.' + outputExtension);
}

void LeafbindEng::ClearItems()
{
    const std::lock_guard guard(lock);
    items.clear();
}

int LeafbindEng::AddItem(const QString &path)
{
    if (!AcceptsFile(path))
        return -1;
    auto item = std::make_unique<ConvertItem>();
    item->sourcePath = path;
    const std::lock_guard guard(lock);
    items.push_back(std::move(item));
    return int(items.size()) - 1;
}

ConvertItem LeafbindEng::GetItem(int index) const
{
    const std::lock_guard guard(lock);
    if (index < 0 || index >= int(items.size()))
        return {};
    return *items[index];
}

int LeafbindEng::ItemCount() const
{
    const std::lock_guard guard(lock);
    return int(items.size());
}

void LeafbindEng::Start(const RunSettings &runSettings)
{
    const EngineState state = runState;
    if (state == EngineState::Running || state == EngineState::StopRequested)
        return;
    if (workerThread.joinable()) {
        // The last worker has reported its end; at most its return is still to come.
        if (workerThread.get_id() == std::this_thread::get_id())
            workerThread.detach();
        else
            workerThread.join();
    }
    settings = runSettings;
    progress.Reset();
    SetEngineState(EngineState::Running);
    try {
        workerThread = std::thread(&LeafbindEng::WorkerMain, this);
    } catch (const std::system_error &error) {
        qCWarning(lcEngine) << "Cannot start the conversion worker:" << error.what();
        StopWaitingItems();
        SetEngineState(EngineState::Stopped);
    }
}

void LeafbindEng::RequestStop()
{
    EngineState expected = EngineState::Running;
    if (runState.compare_exchange_strong(expected, EngineState::StopRequested))
        Notify(NotifyKind::EngineStateChanged, -1, std::int32_t(EngineState::StopRequested));
}

void LeafbindEng::WaitForWorker()
{
    if (workerThread.joinable() && workerThread.get_id() != std::this_thread::get_id())
        workerThread.join();
}

EngineState LeafbindEng::RunState() const
{
    return runState;
}

int LeafbindEng::CurrentIndex() const
{
    return currentIndex;
}

int LeafbindEng::ProgressPercent() const
{
    return progress.Percent();
}

bool LeafbindEng::StillRunning() const
{
    return runState == EngineState::Running;
}

void LeafbindEng::AdvanceStage()
{
    progress.AdvanceStage();
    SetItemState(currentIndex, ItemState::Progress);
}

void LeafbindEng::SetFailureReason(const QString &reason)
{
    pendingReason = reason;
}

void LeafbindEng::SetRemark(const QString &remark)
{
    pendingRemark = remark;
}

bool LeafbindEng::MayReplaceResult()
{
    if (replaceAllowed || Notify(NotifyKind::AskOverwrite, currentIndex, 0) == 1)
        return true;
    SetFailureReason(kReasonKept);
    return false;
}

void LeafbindEng::SetItemState(int index, ItemState state)
{
    {
        const std::lock_guard guard(lock);
        if (index < 0 || index >= int(items.size()))
            return;
        items[index]->state = state;
    }
    Notify(NotifyKind::ItemStateChanged, index, std::int32_t(state));
}

std::int32_t LeafbindEng::Notify(NotifyKind kind, int index, std::int32_t value)
{
    if (!settings.notify || silenced)
        return 0;
    return settings.notify(settings.notifyContext, std::int32_t(kind), index, value);
}

void LeafbindEng::SetEngineState(EngineState state)
{
    runState = state;
    Notify(NotifyKind::EngineStateChanged, -1, std::int32_t(state));
}

void LeafbindEng::EndItem(int index, ItemState state, const QString &reason)
{
    {
        const std::lock_guard guard(lock);
        if (index < 0 || index >= int(items.size()))
            return;
        items[index]->reason = reason;
    }
    SetItemState(index, state);
}

void LeafbindEng::StopWaitingItems()
{
    for (int j = 0; j < ItemCount(); ++j) {
        if (GetItem(j).state == ItemState::Waiting)
            EndItem(j, ItemState::Stopped, kReasonStopped);
    }
}

// The count is read again on every turn: jobs appended during a run are
// converted in the same run, after the others.
void LeafbindEng::WorkerMain()
{
    resultsOfRun.clear();
    for (int i = 0; i < ItemCount(); ++i)
        EndItem(i, ItemState::Waiting, QString());

    for (int i = 0; i < ItemCount() && runState == EngineState::Running; ++i) {
        QString source;
        QString output;
        BeginJob(i, &source, &output);
        currentIndex = i;
        SetItemState(i, ItemState::Converting);
        if (MayReplace(i, output))
            ConvertJob(i, source, output);
    }
    currentIndex = -1;
    EndRun();
}

void LeafbindEng::BeginJob(int index, QString *source, QString *output)
{
    const std::lock_guard guard(lock);
    progress.BeginJob(int(items.size()));
    ConvertItem &item = *items[index];
    *source = item.sourcePath;
    *output = OutputPathFor(settings.besideSource ? DirectoryOf(*source) : settings.outputFolder, *source);
    item.outputPath = *output;
}

bool LeafbindEng::MayReplace(int index, const QString &output)
{
    replaceAllowed = false;
    if (resultsOfRun.contains(output)) {
        EndItem(index, ItemState::Failed, kReasonOtherBook.arg(output));
        return false;
    }
    if (!ResultExists(output))
        return true;
    if (Notify(NotifyKind::AskOverwrite, index, 0) == 1) {
        replaceAllowed = true;
        return true;
    }
    progress.SkipJob();
    EndItem(index, ItemState::Stopped, kReasonKept);
    return false;
}

void LeafbindEng::ConvertJob(int index, const QString &source, const QString &output)
{
    pendingReason.clear();
    pendingRemark.clear();
    if (converter.Convert(source, output, *this)) {
        resultsOfRun << output;
        progress.FinishJob(index + 1 == ItemCount());
        EndItem(index, ItemState::Finished, pendingRemark);
    } else if (runState == EngineState::Running) {
        EndItem(index, ItemState::Failed, pendingReason.isEmpty() ? kReasonFailed : pendingReason);
    } else {
        EndItem(index, ItemState::Stopped, pendingReason.isEmpty() ? kReasonStopped : pendingReason);
    }
}

// A stop requested during the last job still ends the run as Stopped.
void LeafbindEng::EndRun()
{
    EngineState expected = EngineState::Running;
    if (runState.compare_exchange_strong(expected, EngineState::Finished)) {
        Notify(NotifyKind::EngineStateChanged, -1, std::int32_t(EngineState::Finished));
        return;
    }
    StopWaitingItems();
    SetEngineState(EngineState::Stopped);
}

ToolEnd LeafbindEng::RunTool(const QString &tool, const QString &extra, const QString &input,
                             const QStringList &outputs, const QString &workingFolder,
                             std::chrono::milliseconds timeLimit)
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

    // A character a read cuts in two is logged whole with the next chunk.
    QStringDecoder toText(QStringDecoder::System);
    const auto passOn = [this, &toText](QByteArrayView chunk) {
        qCDebug(lcTools).noquote() << toText.decode(chunk);
        converter.OnToolOutput(chunk);
        // Our own standard output may be closed or full; the tool must go on regardless.
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, chunk.data(), size_t(chunk.size()));
    };
    const auto started = std::chrono::steady_clock::now();
    while (!process.WaitForExit(kToolPoll, passOn)) {
        if (runState != EngineState::Running) {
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
    if (runState != EngineState::Running)
        return {ToolEnd::Kind::Stopped, 0};
    if (process.EndSignal() != 0) {
        qCWarning(lcTools).noquote() << "Ended by signal" << process.EndSignal() << ":" << command;
        return {ToolEnd::Kind::Crashed, process.EndSignal()};
    }
    // The tool's own last line becomes the job's reason; the status only goes to the debug channel.
    qCDebug(lcTools).noquote() << "Exit status" << process.ExitCode() << ":" << command;
    return {ToolEnd::Kind::Exited, process.ExitCode()};
}
