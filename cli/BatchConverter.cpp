/*
 * Drives one batch from start to end: Run turns away files that RefusalOf refuses, adds the rest
 * to the engine and starts it, then blocks in WaitForEnd until runEnded is set. Run passes Notify
 * with this as the context, so every engine notification reaches OnNotify. OnNotify hands item
 * changes to OnItemState, which sends them on to OnStep or OnEnded. These update converting,
 * stepsDone, ended and unfinished under outputLock and write the lines or redraw the bar. Run
 * returns true only when unfinished is still zero at the end, so both refused files and books that
 * do not finish make it false.
 */
#include "cli/BatchConverter.h"

#include "base/PathHelpers.h"
#include "base/Utf8.h"
#include "engine/RunProgress.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A newline or other control character in a name must not split a result
// line nor the bar: it is shown escaped.
QString Printable(const QString &text)
{
    return PrintableLine(WideToUtf8(text));
}

// Why nothing can be written into the folder; empty when a file can be made
// there. A real file is made and removed: the permission bits do not tell it
// for root, nor for a disk mounted read-only.
QString FolderWriteError(const QString &folder)
{
    // mkstemp replaces the trailing XXXXXX in place, so the name must be a writable byte copy in
    // the file system's encoding.
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.quillfold-probe-XXXXXX"));
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Only whether the file could be created matters, so it is closed and removed at once.
    close(fd);
    unlink(probe.constData());
    return QString();
}

} // namespace

BatchConverter::BatchConverter(const Settings &settings, std::FILE *out, std::FILE *err)
    : settings(settings), out(out), err(err)
{
}

bool BatchConverter::Accepts(const QString &path) const
{
    return engine.AcceptsFile(path);
}

QString BatchConverter::OutputFolderProblem() const
{
    // With results beside their sources there is no single folder to test; RefusalOf tests each
    // source's folder instead.
    if (settings.besideSource)
        return QString();
    const QString error = FolderWriteError(settings.outputFolder);
    if (error.isEmpty())
        return QString();
    return QStringLiteral("cannot write into the output folder %1: %2").arg(settings.outputFolder, error);
}

bool BatchConverter::Run(const QStringList &files, const std::atomic<bool> &stopRequested)
{
    engine.ClearItems();
    for (const QString &file : files) {
        // A refused file counts as unfinished without reaching the engine. For example, with three
        // files and one missing, total is 2 and unfinished starts at 1, so Run returns false even
        // if both books finish.
        if (const QString refusal = RefusalOf(file); !refusal.isEmpty()) {
            WriteLine(err, QStringLiteral("Skipped: %1: %2").arg(file, refusal));
            ++unfinished;
            continue;
        }
        engine.AddItem(file);
    }
    const int total = engine.ItemCount();
    // These are sized after the files are added and are indexed by the engine's item index;
    // declined.size() is also the total shown on the bar.
    declined.assign(size_t(total), false);
    stepsDone.assign(size_t(total), 0);
    // When no file was accepted the engine is not started; an empty list gives true, a list of
    // refused files gives false.
    if (total == 0)
        return unfinished == 0;

    if (!settings.quiet && isatty(fileno(err)))
        bar.emplace(err);
    RunSettings run{settings.outputFolder, settings.besideSource, &BatchConverter::Notify, this};
    run.parallelJobs = settings.jobs;
    engine.Start(run);
    WaitForEnd(stopRequested);
    return unfinished == 0;
}

QString BatchConverter::RefusalOf(const QString &file) const
{
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("file not found");
    if (info.isDir() || !engine.AcceptsFile(file))
        return QStringLiteral("not a Kindle book");
    if (!settings.besideSource)
        return QString();
    const QString folder = DirectoryOf(file);
    const QString error = FolderWriteError(folder);
    if (error.isEmpty())
        return QString();
    return QStringLiteral("cannot write into its folder %1: %2").arg(folder, error);
}

void BatchConverter::WaitForEnd(const std::atomic<bool> &stopRequested)
{
    bool stopSent = false;
    std::unique_lock lock(endLock);
    while (!runEnded) {
        // Setting stopRequested does not wake endSignal, so the 100 ms timeout is what lets the
        // loop see the flag.
        endSignal.wait_for(lock, std::chrono::milliseconds(100));
        if (stopRequested && !stopSent && !runEnded) {
            stopSent = true;
            // endLock is released while the stop is asked for, so OnNotify, which takes endLock to
            // set runEnded, is not held up meanwhile.
            lock.unlock();
            if (!settings.quiet) {
                const std::lock_guard guard(outputLock);
                WriteLine(err, QStringLiteral("Stopping... (press Ctrl-C again to quit at once)"));
            }
            engine.RequestStop();
            lock.lock();
        }
    }
    lock.unlock();
    // Run returns only after the engine's worker has been waited for, not merely after the end was
    // signalled.
    engine.WaitForWorker();
}

std::int32_t BatchConverter::Notify(void *context, std::int32_t kind, std::int32_t index, std::int32_t value)
{
    return static_cast<BatchConverter *>(context)->OnNotify(kind, index, value);
}

int BatchConverter::OnNotify(int kind, int index, int value)
{
    switch (NotifyKind(kind)) {
    case NotifyKind::AskOverwrite: {
        // 1 lets the engine replace the existing result; 0 keeps it, and declined records the
        // answer so that OnEnded can say why the book did not finish.
        if (settings.overwrite)
            return 1;
        const std::lock_guard guard(outputLock);
        declined[size_t(index)] = true;
        return 0;
    }
    case NotifyKind::ItemStateChanged:
        OnItemState(index, ItemState(value));
        return 0;
    case NotifyKind::EngineStateChanged:
        // The bar is cleared under outputLock, and that lock is released before endLock is taken,
        // so this path never holds both locks at once.
        if (EngineState(value) == EngineState::Finished || EngineState(value) == EngineState::Stopped) {
            {
                const std::lock_guard guard(outputLock);
                if (bar)
                    bar->Clear();
            }
            const std::lock_guard lock(endLock);
            runEnded = true;
            endSignal.notify_all();
        }
        return 0;
    }
    return 0;
}

void BatchConverter::OnItemState(int index, ItemState state)
{
    // The item is read before outputLock is taken, so the lock is held only while the output is
    // written.
    const ConvertItem item = engine.GetItem(index);
    const std::lock_guard guard(outputLock);
    switch (state) {
    case ItemState::Converting:
        // converting keeps the start order, which is the order of the names on the bar.
        converting.push_back(index);
        ShowBar();
        return;
    case ItemState::Progress:
        OnStep(index, item.sourcePath);
        return;
    case ItemState::Finished:
    case ItemState::Failed:
    case ItemState::Stopped:
        OnEnded(index, state, item);
        return;
    default:
        return;
    }
}

void BatchConverter::OnStep(int index, const QString &source)
{
    // Each Progress notification counts one step for its item: the third one gives "step 3 of"
    // kStagesPerJob.
    const int step = ++stepsDone[size_t(index)];
    if (bar)
        ShowBar();
    else if (!settings.quiet)
        WriteLine(err, QStringLiteral("%1: step %2 of %3").arg(source).arg(step).arg(RunProgress::kStagesPerJob));
}

void BatchConverter::OnEnded(int index, ItemState state, const ConvertItem &item)
{
    converting.erase(std::remove(converting.begin(), converting.end(), index), converting.end());
    ++ended;
    if (state == ItemState::Finished) {
        if (!settings.quiet)
            WriteLine(out, item.reason.isEmpty()
                               ? QStringLiteral("Finished: %1 -> %2").arg(item.sourcePath, item.outputPath)
                               : QStringLiteral("Finished: %1 -> %2 (%3)").arg(item.sourcePath, item.outputPath, item.reason));
        ShowBar();
        return;
    }
    // Failed and Stopped both count as unfinished.
    ++unfinished;
    QString reason = item.reason;
    // A declined overwrite replaces any reason the engine gave, since keeping the file is the real
    // cause.
    if (declined[size_t(index)])
        reason = QStringLiteral("%1 exists and was kept (--overwrite replaces it)").arg(item.outputPath);
    else if (reason.isEmpty())
        reason = state == ItemState::Failed ? QStringLiteral("the conversion failed")
                                            : QStringLiteral("the batch was stopped");
    WriteLine(err, QStringLiteral("%1: %2: %3")
                       .arg(state == ItemState::Failed ? QStringLiteral("Failed") : QStringLiteral("Stopped"),
                            item.sourcePath, reason));
    ShowBar();
}

void BatchConverter::WriteLine(std::FILE *stream, const QString &line)
{
    // The bar is cleared so that the line starts at the first column; it is not redrawn here but
    // at the next ShowBar.
    if (bar)
        bar->Clear();
    std::fprintf(stream, "%s\n", Printable(line).toLocal8Bit().constData());
    std::fflush(stream);
}

void BatchConverter::ShowBar()
{
    if (!bar)
        return;
    QStringList names;
    for (const int index : converting)
        names << Printable(FileNameOf(engine.GetItem(index).sourcePath));
    // The total is declined.size(), which is the number of items added to the engine.
    bar->Show(engine.ProgressPercent(), ended, int(declined.size()), names);
}
