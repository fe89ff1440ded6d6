#include "cli/BatchConverter.h"

#include "base/PathHelpers.h"
#include "base/Utf8.h"

#include <QFileInfo>

#include <chrono>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

// A newline or other control character in a name must not split a result
// line: it is shown escaped.
QByteArray Local(const QString &text)
{
    return PrintableLine(WideToUtf8(text)).toLocal8Bit();
}

} // namespace

BatchConverter::BatchConverter(const Settings &settings, std::FILE *out, std::FILE *err)
    : settings(settings), out(out), err(err), progressBar(isatty(fileno(err)) != 0)
{
}

bool BatchConverter::Run(const QStringList &files, const std::atomic<bool> &stopRequested)
{
    engine.ClearItems();
    declined.clear();
    for (const QString &file : files) {
        // The engine derives the result's folder from the source path, so it
        // must be absolute.
        const QString path = QFileInfo(file).absoluteFilePath();
        if (engine.AddItem(path) < 0) {
            std::fprintf(out, "Skipped: %s: not a Kindle book\n", Local(file).constData());
            ++unfinished;
            continue;
        }
        declined.push_back(false);
    }
    std::fflush(out);
    if (declined.empty())
        return unfinished == 0;

    engine.Start({settings.outputFolder, settings.besideSource, &BatchConverter::Notify, this});
    WaitForEnd(stopRequested);
    return unfinished == 0;
}

void BatchConverter::WaitForEnd(const std::atomic<bool> &stopRequested)
{
    bool stopSent = false;
    std::unique_lock lock(endLock);
    while (!ended) {
        endSignal.wait_for(lock, std::chrono::milliseconds(100));
        if (stopRequested && !stopSent && !ended) {
            stopSent = true;
            lock.unlock();
            ClearProgressLine();
            std::fprintf(err, "Stopping... (press Ctrl-C again to quit at once)\n");
            std::fflush(err);
            engine.RequestStop();
            lock.lock();
        }
    }
    lock.unlock();
    engine.WaitForWorker();
}

std::int32_t BatchConverter::Notify(void *context, std::int32_t kind, std::int32_t index, std::int32_t value)
{
    return static_cast<BatchConverter *>(context)->OnNotify(kind, index, value);
}

int BatchConverter::OnNotify(int kind, int index, int value)
{
    switch (NotifyKind(kind)) {
    case NotifyKind::AskOverwrite:
        if (settings.overwrite)
            return 1;
        declined[index] = true;
        return 0;
    case NotifyKind::ItemStateChanged:
        OnItemState(index, ItemState(value));
        return 0;
    case NotifyKind::EngineStateChanged:
        if (EngineState(value) == EngineState::Finished || EngineState(value) == EngineState::Stopped) {
            ClearProgressLine();
            std::lock_guard lock(endLock);
            ended = true;
            endSignal.notify_all();
        }
        return 0;
    }
    return 0;
}

void BatchConverter::OnItemState(int index, ItemState state)
{
    const ConvertItem item = engine.GetItem(index);
    const QByteArray source = Local(item.sourcePath);
    switch (state) {
    case ItemState::Converting:
        if (progressBar)
            ShowProgress(index);
        else
            std::fprintf(err, "Converting %s\n", source.constData());
        std::fflush(err);
        return;
    case ItemState::Progress:
        ShowProgress(index);
        break;
    case ItemState::Finished:
        ClearProgressLine();
        if (item.reason.isEmpty())
            std::fprintf(out, "Finished: %s -> %s\n", source.constData(), Local(item.outputPath).constData());
        else
            std::fprintf(out, "Finished: %s -> %s (%s)\n", source.constData(), Local(item.outputPath).constData(),
                         Local(item.reason).constData());
        break;
    case ItemState::Failed:
    case ItemState::Stopped: {
        ClearProgressLine();
        ++unfinished;
        QString reason = item.reason;
        if (declined[index])
            reason = QStringLiteral("%1 exists and was kept (--overwrite replaces it)").arg(item.outputPath);
        else if (reason.isEmpty())
            reason = state == ItemState::Failed ? QStringLiteral("the conversion failed")
                                                : QStringLiteral("the batch was stopped");
        std::fprintf(out, "%s: %s: %s\n", state == ItemState::Failed ? "Failed" : "Stopped",
                     source.constData(), Local(reason).constData());
        break;
    }
    default:
        return;
    }
    std::fflush(out);
}

void BatchConverter::ShowProgress(int index)
{
    const int percent = engine.ProgressPercent();
    const QByteArray name = Local(FileNameOf(engine.GetItem(index).sourcePath));
    const int items = int(declined.size());
    if (!progressBar) {
        std::fprintf(err, "%s: %d%%\n", name.constData(), percent);
        std::fflush(err);
        return;
    }
    const int filled = percent * kBarWidth / 100;
    std::fprintf(err, "\r\033[K[%s%s] %3d%%  %d/%d %s", QByteArray(filled, '#').constData(),
                 QByteArray(kBarWidth - filled, '.').constData(), percent, index + 1, items, name.constData());
    std::fflush(err);
}

void BatchConverter::ClearProgressLine()
{
    if (!progressBar)
        return;
    std::fprintf(err, "\r\033[K");
    std::fflush(err);
}
