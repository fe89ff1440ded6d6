/*
 * Wraps the batch runner with the Kindle input extensions and EPUB output, and passes every job
 * and run call straight to it. Each constructor builds the converter before the runner, because
 * the runner keeps a reference to it for the worker's own jobs. The factory form also gives the
 * runner a way to make one more converter for each further lane of a run.
 */
#include "engine/KindleEpubEng.h"

#include "base/Workspace.h"
#include "engine/MobiEpubCore.h"

namespace {

const auto kInputExtensions = QStringLiteral("azw;azw3;mobi;prc");
const auto kOutputExtension = QStringLiteral("epub");

} // namespace

// The default factory makes a new MobiEpubCore each time it is called: once here, then once for
// each further lane of a run.
KindleEpubEng::KindleEpubEng() : KindleEpubEng([] { return std::make_unique<MobiEpubCore>(); })
{
}

KindleEpubEng::KindleEpubEng(const ConverterFactory &makeConverter)
    : converter(makeConverter()), runner(kInputExtensions, kOutputExtension, *converter, makeConverter)
{
    RemoveStaleWorkspaceFiles();
}

// Without a factory the runner has no further converters, so a run has one lane and its jobs are
// converted one after another.
KindleEpubEng::KindleEpubEng(std::unique_ptr<BookConverter> bookConverter)
    : converter(std::move(bookConverter)), runner(kInputExtensions, kOutputExtension, *converter)
{
    RemoveStaleWorkspaceFiles();
}

KindleEpubEng::~KindleEpubEng() = default;

QString KindleEpubEng::InputExtensions() const
{
    return runner.InputExtensions();
}

QString KindleEpubEng::OutputExtension() const
{
    return runner.OutputExtension();
}

QString KindleEpubEng::FileFilter() const
{
    return QStringLiteral("Kindle books (*.azw *.azw3 *.mobi *.prc);;All files (*)");
}

bool KindleEpubEng::AcceptsFile(const QString &path) const
{
    return runner.AcceptsFile(path);
}

QString KindleEpubEng::OutputPathFor(const QString &folder, const QString &source) const
{
    return runner.OutputPathFor(folder, source);
}

void KindleEpubEng::ClearItems()
{
    runner.ClearItems();
}

int KindleEpubEng::AddItem(const QString &path)
{
    return runner.AddItem(path);
}

ConvertItem KindleEpubEng::GetItem(int index) const
{
    return runner.GetItem(index);
}

int KindleEpubEng::ItemCount() const
{
    return runner.ItemCount();
}

void KindleEpubEng::Start(const RunSettings &settings)
{
    runner.Start(settings);
}

void KindleEpubEng::RequestStop()
{
    runner.RequestStop();
}

void KindleEpubEng::WaitForWorker()
{
    runner.WaitForWorker();
}

EngineState KindleEpubEng::RunState() const
{
    return runner.RunState();
}

int KindleEpubEng::ProgressPercent() const
{
    return runner.ProgressPercent();
}
