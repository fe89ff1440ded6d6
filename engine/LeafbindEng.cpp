#include "engine/LeafbindEng.h"

#include "base/PathHelpers.h"
#include "base/ToolProcess.h"
#include "base/Workspace.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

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

// How often a running tool is checked for its end and for a stop request.
constexpr std::chrono::milliseconds kToolPoll{500};

QString AsciiLower(QString text)
{
    for (QChar &c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

// The folder of a source: the text before its last separator, even when that
// separator is the first character (a book in "/").
QString SourceFolder(const QString &source)
{
    const qsizetype slash = source.lastIndexOf(u'/');
    return slash < 0 ? QString() : source.left(slash);
}

// Anything already at the path, readable or not, counts: a result that cannot be
// read must still not be replaced without asking.
bool ResultExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

LeafbindEng::LeafbindEng() = default;

LeafbindEng::~LeafbindEng()
{
    FinishWorker();
}

bool LeafbindEng::AcceptsFile(const QString &path) const
{
    const QString extensions = InputExtensions();
    if (extensions.isEmpty())
        return true;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    return SplitList(extensions).contains(AsciiLower(path.mid(dot + 1)));
}

QString LeafbindEng::OutputPathFor(const QString &folder, const QString &source) const
{
    // A source without separator is taken whole as its name, and the root folder
    // "/" keeps its one separator: a result never lands on "/.epub" or "//name".
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    QString path = folder;
    while (path.size() >= 2 && path.endsWith(u'/'))
        path.chop(1);
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;

    const QString extension = OutputExtension();
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot >= 0 && dot > path.lastIndexOf(u'/')) {
        if (path.mid(dot + 1).compare(extension, Qt::CaseInsensitive) == 0)
            return path;
        path.truncate(dot);
    }
    if (!extension.isEmpty())
        path += u'.' + extension;
    return path;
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

void LeafbindEng::Start()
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

void LeafbindEng::FinishWorker()
{
    silenced = true;
    EngineState expected = EngineState::Running;
    runState.compare_exchange_strong(expected, EngineState::StopRequested);
    WaitForWorker();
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

void LeafbindEng::SetFailureReason(const QString &reason)
{
    pendingReason = reason;
}

std::int32_t LeafbindEng::Notify(NotifyKind kind, int index, std::int32_t value)
{
    if (!notify || silenced)
        return 0;
    return notify(notifyContext, std::int32_t(kind), index, value);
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

void LeafbindEng::WorkerMain()
{
    for (int i = 0; i < ItemCount(); ++i)
        EndItem(i, ItemState::Waiting, QString());
    progressBase = 0;

    for (int i = 0; i < ItemCount() && runState == EngineState::Running; ++i) {
        QString source;
        QString output;
        {
            const std::lock_guard guard(lock);
            progressStep = 100 / int(items.size());
            ConvertItem &item = *items[i];
            source = item.sourcePath;
            output = OutputPathFor(besideSource ? SourceFolder(source) : outputFolder, source);
            item.outputPath = output;
        }
        currentIndex = i;
        SetItemState(i, ItemState::Converting);

        if (ResultExists(output) && Notify(NotifyKind::AskOverwrite, i, 0) != 1) {
            EndItem(i, ItemState::Stopped, kReasonKept);
            continue;
        }

        pendingReason.clear();
        if (Convert(source, output))
            EndItem(i, ItemState::Finished, QString());
        else if (runState == EngineState::Running)
            EndItem(i, ItemState::Failed, pendingReason.isEmpty() ? kReasonFailed : pendingReason);
        else
            EndItem(i, ItemState::Stopped, pendingReason.isEmpty() ? kReasonStopped : pendingReason);
    }
    currentIndex = -1;

    // A stop requested during the last job still ends the run as Stopped.
    EngineState expected = EngineState::Running;
    if (runState.compare_exchange_strong(expected, EngineState::Finished)) {
        Notify(NotifyKind::EngineStateChanged, -1, std::int32_t(EngineState::Finished));
        return;
    }
    StopWaitingItems();
    SetEngineState(EngineState::Stopped);
}

bool LeafbindEng::RunTool(const QString &tool, const QString &extra, const QString &input,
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

    const auto passOn = [this](QByteArrayView chunk) {
        qCDebug(lcTools).noquote() << QString::fromLocal8Bit(chunk);
        OnToolOutput(chunk);
        // Our own standard output may be closed or full; the tool must go on regardless.
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, chunk.data(), size_t(chunk.size()));
    };
    while (!process.WaitForExit(kToolPoll, passOn)) {
        if (runState != EngineState::Running) {
            process.Kill();
            qCDebug(lcTools).noquote() << "Stopped" << command;
            return false;
        }
    }
    return runState == EngineState::Running;
}
