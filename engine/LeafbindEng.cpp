/*
 * Runs a list of conversion jobs on a worker thread. Start sets Running and launches WorkerMain,
 * which marks every job Waiting, resets the run's bookkeeping and runs the lanes. Each lane
 * repeats TakeJob, ClaimResult, MayReplace and ConvertJob, and they share nextJob, openJobs,
 * claimedResults and lastOfListFinished under `lock`. CloseJob decides which lane completes the
 * run's progress. EndRun then turns Running into Finished, or into Stopped when a stop came. Every
 * notification goes through Notify and is sent outside the lock.
 */
#include "engine/LeafbindEng.h"

#include "base/AsciiCase.h"
#include "base/PathHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <system_error>

Q_LOGGING_CATEGORY(lcEngine, "quillfold.engine")

namespace {

const auto kReasonFailed = QStringLiteral("the conversion failed");
const auto kReasonStopped = QStringLiteral("stopped by the user");
const auto kReasonOtherBook = QStringLiteral("%1 is the result of another book of this batch");

// The longest file name, in bytes, that the usual disks take.
constexpr qsizetype kLongestName = 255;

// The stem with the extension, the stem cut short where the whole name would
// be too long for a disk. A cut never splits a character.
QString FittedName(QString stem, const QString &extension)
{
    // Chops one UTF-16 unit at a time, and also drops a high surrogate left at the end. For
    // example, a 300-letter ASCII stem with ".epub" stops at 250 letters, which is 255 bytes. A
    // stem of one unit is never cut, even when it is still too long.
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
    // QFileInfo::exists follows symbolic links, so a link whose target is gone counts only through
    // isSymLink.
    return info.exists() || info.isSymLink();
}

} // namespace

LeafbindEng::LeafbindEng(const QString &inputExtensions, const QString &outputExtension, BookConverter &converter,
                         ConverterFactory moreConverters)
    : inputExtensions(inputExtensions), outputExtension(outputExtension), converter(converter),
      moreConverters(std::move(moreConverters))
{
}

LeafbindEng::~LeafbindEng()
{
    // Silenced before the stop, so nothing the worker sends while it winds down reaches the
    // owner's callback; only a Running run is moved to StopRequested.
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
    // ExtensionOf includes the dot, hence sliced(1); folding lets "BOOK.MOBI" match "mobi".
    return !extension.isEmpty() && SplitList(inputExtensions).contains(AsciiCase::Folded(QStringView(extension).sliced(1)));
}

QString LeafbindEng::OutputPathFor(const QString &folder, const QString &source) const
{
    // A source without separator is taken whole as its name, and the root folder
    // "/" keeps its one separator: a result never lands on "/.epub" or "//name".
    QString path = folder;
    // "/out//" becomes "/out/"; "/" stays "/"; an empty folder gives "/".
    while (path.size() >= 2 && path.endsWith(u'/'))
        path.chop(1);
    if (!path.endsWith(u'/'))
        path += u'/';

    QString name = LastPartOf(source);
    const QString extension = ExtensionOf(name);
    if (!extension.isEmpty()) {
        // A source that already has the output extension keeps its name as it is, without
        // FittedName.
        if (QStringView(extension).sliced(1).compare(outputExtension, Qt::CaseInsensitive) == 0)
            return path + name;
        // "x.azw3" loses ".azw3" here and gets ".epub" below.
        name.chop(extension.size());
    }
    // A source named by its extension alone (".azw") would give a hidden result.
    if (name.isEmpty())
        name = QStringLiteral("book");
    // An empty output extension adds no dot.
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
    // The index is the new job's position, counted after the append.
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
    // Joining its own thread from the worker would throw, for example when the end-of-run callback
    // calls Start; in that case the thread is detached.
    if (workerThread.joinable()) {
        // The last worker has reported its end; at most its return is still to come.
        if (workerThread.get_id() == std::this_thread::get_id())
            workerThread.detach();
        else
            workerThread.join();
    }
    // Settings and progress are written before the thread exists, so the worker sees them without
    // the lock.
    settings = runSettings;
    progress.Reset();
    // Running is stored before the thread starts, so the lanes' first check of runState finds it.
    SetEngineState(EngineState::Running);
    try {
        workerThread = std::thread(&LeafbindEng::WorkerMain, this);
    } catch (const std::system_error &error) {
        qCWarning(lcEngine) << "Cannot start the conversion worker:" << error.what();
        // With no worker the run ends at once, so the owner hears Running and then Stopped.
        StopWaitingItems();
        SetEngineState(EngineState::Stopped);
    }
}

void LeafbindEng::RequestStop()
{
    EngineState expected = EngineState::Running;
    // Only Running turns into StopRequested, so repeated requests send a single notification.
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
    // Without a callback this returns 0, so AskOverwrite counts as a refusal.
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
    // ItemCount and GetItem each take the lock on their own, so jobs appended meanwhile are
    // checked as well.
    for (int j = 0; j < ItemCount(); ++j) {
        if (GetItem(j).state == ItemState::Waiting)
            EndItem(j, ItemState::Stopped, kReasonStopped);
    }
}

void LeafbindEng::WorkerMain()
{
    // Every job, including jobs finished in earlier runs, starts the run Waiting with an empty
    // reason.
    for (int i = 0; i < ItemCount(); ++i)
        EndItem(i, ItemState::Waiting, QString());
    {
        const std::lock_guard guard(lock);
        claimedResults.clear();
        nextJob = 0;
        openJobs = 0;
        lastOfListFinished = false;
    }
    RunLanes();
    // Cleared before EndRun, so the final state notification sees no current job.
    currentIndex = -1;
    EndRun();
}

// The further lanes' converters live as long as the run: a converter is never
// shared by two jobs at the same time.
void LeafbindEng::RunLanes()
{
    std::vector<std::unique_ptr<BookConverter>> laneConverters;
    std::vector<std::thread> lanes;
    const int laneCount = LaneCount();
    // Lane 0 is the worker's own, so this loop makes laneCount - 1 more.
    for (int lane = 1; lane < laneCount; ++lane) {
        // If the thread then fails to start, this converter is never used and is destroyed with
        // the vector.
        laneConverters.push_back(moreConverters());
        try {
            // std::ref passes the converter itself; std::thread would otherwise try to copy the
            // abstract type.
            lanes.emplace_back(&LeafbindEng::RunLane, this, std::ref(*laneConverters.back()));
        } catch (const std::system_error &error) {
            qCWarning(lcEngine) << "Cannot start another conversion lane:" << error.what();
            break;
        }
    }
    RunLane(converter);
    // All lanes are joined before laneConverters goes out of scope.
    for (std::thread &lane : lanes)
        lane.join();
}

int LeafbindEng::LaneCount() const
{
    if (!moreConverters)
        return 1;
    // For example, parallelJobs 4 with 2 jobs gives 2 lanes, while 0 jobs or parallelJobs 0 gives
    // 1.
    return std::max(1, std::min(settings.parallelJobs, ItemCount()));
}

// The count is read again on every job taken: jobs appended during a run are
// converted in the same run, after the others.
void LeafbindEng::RunLane(BookConverter &laneConverter)
{
    // The callbacks capture index and job by reference, so they always act on the lane's current
    // job.
    int index = -1;
    RunProgress::Job job;
    JobLane lane(
        runState, laneConverter,
        [this, &index, &job] {
            progress.AdvanceStage(job);
            SetItemState(index, ItemState::Progress);
        },
        [this, &index] { return Notify(NotifyKind::AskOverwrite, index, 0) == 1; });
    QString source;
    QString output;
    bool replaceAllowed = false;
    // A stop leaves the untaken jobs Waiting, and EndRun marks them Stopped.
    while (runState == EngineState::Running && TakeJob(&index, &job, &source, &output)) {
        currentIndex = index;
        SetItemState(index, ItemState::Converting);
        // Another job of this run holds this output; the job fails without any conversion.
        if (!ClaimResult(index, output)) {
            if (CloseJob(index, false))
                progress.Complete();
            EndItem(index, ItemState::Failed, kReasonOtherBook.arg(output));
        } else if (!MayReplace(index, output, &replaceAllowed)) {
            progress.SkipJob(job);
            if (CloseJob(index, false))
                progress.Complete();
            EndItem(index, ItemState::Stopped, JobLane::KeptReason());
        } else {
            ConvertJob(lane, index, job, source, output, replaceAllowed);
        }
    }
}

bool LeafbindEng::TakeJob(int *index, RunProgress::Job *job, QString *source, QString *output)
{
    const std::lock_guard guard(lock);
    if (nextJob >= int(items.size()))
        return false;
    *index = nextJob++;
    // openJobs counts jobs taken but not yet closed, which CloseJob needs to spot the last one.
    ++openJobs;
    *job = RunProgress::BeginJob(int(items.size()));
    ConvertItem &item = *items[*index];
    *source = item.sourcePath;
    *output = OutputPathFor(settings.besideSource ? DirectoryOf(*source) : settings.outputFolder, *source);
    // The output path is built and stored under the lock, so GetItem shows it once the job is
    // taken.
    item.outputPath = *output;
    return true;
}

// A job that did not finish leaves its result to a later book of the run.
bool LeafbindEng::CloseJob(int index, bool finished)
{
    const std::lock_guard guard(lock);
    --openJobs;
    const auto claim = claimedResults.constFind(items[index]->outputPath);
    // Only this job's own claim is released, and only when it did not finish.
    if (!finished && claim != claimedResults.cend() && claim.value() == index)
        claimedResults.erase(claim);
    if (index == int(items.size()) - 1)
        lastOfListFinished = finished;
    // For example, with 3 jobs on 2 lanes, job 2 finishing while job 1 is open gives false;
    // closing job 1 then gives true, provided job 2 finished.
    return openJobs == 0 && nextJob >= int(items.size()) && lastOfListFinished;
}

bool LeafbindEng::ClaimResult(int index, const QString &output)
{
    const std::lock_guard guard(lock);
    if (claimedResults.contains(output))
        return false;
    claimedResults.insert(output, index);
    return true;
}

bool LeafbindEng::MayReplace(int index, const QString &output, bool *replaceAllowed)
{
    *replaceAllowed = false;
    // With no result yet, replaceAllowed stays false, so a result that appears during the
    // conversion is asked about through MayReplaceResult.
    if (!ResultExists(output))
        return true;
    *replaceAllowed = Notify(NotifyKind::AskOverwrite, index, 0) == 1;
    return *replaceAllowed;
}

void LeafbindEng::ConvertJob(JobLane &lane, int index, const RunProgress::Job &job, const QString &source,
                             const QString &output, bool replaceAllowed)
{
    const bool converted = lane.Convert(source, output, replaceAllowed);
    const QString reason = lane.Reason();
    // Progress is completed before the job's final state is sent.
    if (CloseJob(index, converted))
        progress.Complete();
    if (converted) {
        EndItem(index, ItemState::Finished, lane.Remark());
    } else if (runState == EngineState::Running) {
        progress.FailJob(job);
        EndItem(index, ItemState::Failed, reason.isEmpty() ? kReasonFailed : reason);
    } else {
        EndItem(index, ItemState::Stopped, reason.isEmpty() ? kReasonStopped : reason);
    }
}

// A stop requested during the last job still ends the run as Stopped.
void LeafbindEng::EndRun()
{
    EngineState expected = EngineState::Running;
    // The compare-exchange keeps a StopRequested written by the owner from being overwritten with
    // Finished.
    if (runState.compare_exchange_strong(expected, EngineState::Finished)) {
        Notify(NotifyKind::EngineStateChanged, -1, std::int32_t(EngineState::Finished));
        return;
    }
    // Jobs left Waiting by the stop become Stopped before the run's Stopped is sent.
    StopWaitingItems();
    SetEngineState(EngineState::Stopped);
}
