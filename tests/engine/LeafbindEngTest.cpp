#include "engine/LeafbindEng.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <semaphore>
#include <thread>

namespace {

// What the scripted conversion of one job does.
enum class Step {
    Succeed,         // writes the result
    Fail,            // fails with a reason
    FailSilently,    // fails without saying why
    Advance,         // reports one progress sub-step, then writes the result
    WaitForStop,     // blocks until a stop is requested, then fails
    WaitForOwner,    // blocks until the owner has requested a stop and said so, then fails
    SucceedThenStop, // writes the result, asks the run to stop, reports success
};

// An engine whose Convert follows a script instead of converting anything.
class ScriptedEngine : public LeafbindEng
{
public:
    ~ScriptedEngine() override { FinishWorker(); }

    QString InputExtensions() const override { return QStringLiteral("azw"); }
    QString OutputExtension() const override { return QStringLiteral("epub"); }

    std::map<int, Step> script;       // by job index; Succeed when absent
    std::binary_semaphore waiting{0}; // released when a waiting job begins
    std::binary_semaphore proceed{0}; // released by the owner to end a WaitForOwner job

protected:
    bool Convert(const QString &, const QString &output) override
    {
        switch (script.count(currentIndex) ? script[currentIndex] : Step::Succeed) {
        case Step::Fail:
            SetFailureReason(QStringLiteral("the tool wrote nothing"));
            return false;
        case Step::FailSilently:
            return false;
        case Step::WaitForStop:
            waiting.release();
            while (runState == EngineState::Running)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        case Step::WaitForOwner:
            waiting.release();
            proceed.acquire();
            return false;
        case Step::SucceedThenStop:
            RequestStop();
            return WriteResult(output);
        case Step::Advance:
            progressPos = progressBase + progressStep / 6;
            SetItemState(currentIndex, ItemState::Progress);
            return WriteResult(output);
        case Step::Succeed:
            return WriteResult(output);
        }
        return false;
    }

    void OnToolOutput(QByteArrayView) override {}

private:
    static bool WriteResult(const QString &output)
    {
        QFile file(output);
        return file.open(QIODevice::WriteOnly) && file.write("converted") > 0;
    }
};

// Notifications as short words: "E2" engine Running, "I1:5" job 1 Finished,
// "A0" overwrite question for job 0, "I0:7@5" progress at position 5.
struct Recorder {
    explicit Recorder(ScriptedEngine *engine, std::int32_t answer = 0) : engine(engine), answer(answer) {}

    ScriptedEngine *engine;
    std::int32_t answer;
    std::mutex mutex;
    QStringList events;
    std::vector<int> stepsAtConverting;

    static std::int32_t Callback(void *context, std::int32_t kind, std::int32_t index, std::int32_t value)
    {
        auto *self = static_cast<Recorder *>(context);
        // The engine holds no lock here: reading a job must not deadlock.
        const ConvertItem item = self->engine->GetItem(index);
        const std::lock_guard guard(self->mutex);
        switch (NotifyKind(kind)) {
        case NotifyKind::AskOverwrite:
            self->events << QStringLiteral("A%1").arg(index);
            return self->answer;
        case NotifyKind::EngineStateChanged:
            self->events << QStringLiteral("E%1").arg(value);
            return 0;
        case NotifyKind::ItemStateChanged:
            if (ItemState(value) == ItemState::Converting)
                self->stepsAtConverting.push_back(self->engine->progressStep);
            if (ItemState(value) == ItemState::Progress)
                self->events << QStringLiteral("I%1:7@%2").arg(index).arg(self->engine->progressPos.load());
            else
                self->events << QStringLiteral("I%1:%2").arg(index).arg(value);
            EXPECT_EQ(int(item.state), value);
            return 0;
        }
        return 0;
    }
};

struct RunCase {
    const char *name;
    int jobs;
    std::map<int, Step> script;
    std::vector<int> existing; // jobs whose result already exists
    std::int32_t answer;       // to AskOverwrite
    bool stopWhileWaiting;     // the owner stops the run once a WaitForStop job is reached
    const char *events;
    const char *states;        // final state of each job, one digit per job
    std::vector<const char *> reasons;
};

const RunCase kRunCases[] = {
    {"empty list", 0, {}, {}, 0, false, "E2 E5", "", {}},
    {"three jobs", 3, {{0, Step::Advance}}, {}, 0, false,
     "E2 I0:1 I1:1 I2:1 I0:2 I0:7@5 I0:5 I1:2 I1:5 I2:2 I2:5 E5", "555", {"", "", ""}},
    {"failures do not end the run", 3, {{0, Step::Fail}, {1, Step::FailSilently}}, {}, 0, false,
     "E2 I0:1 I1:1 I2:1 I0:2 I0:6 I1:2 I1:6 I2:2 I2:5 E5", "665",
     {"the tool wrote nothing", "the conversion failed", ""}},
    {"stop while the second of four converts", 4, {{1, Step::WaitForOwner}}, {}, 0, true,
     "E2 I0:1 I1:1 I2:1 I3:1 I0:2 I0:5 I1:2 E3 I1:4 I2:4 I3:4 E4", "5444",
     {"", "stopped by the user", "stopped by the user", "stopped by the user"}},
    {"stop during the last job after it succeeded", 2, {{1, Step::SucceedThenStop}}, {}, 0, false,
     "E2 I0:1 I1:1 I0:2 I0:5 I1:2 E3 I1:5 E4", "55", {"", ""}},
    {"declining to replace a result", 2, {}, {0}, 0, false,
     "E2 I0:1 I1:1 I0:2 A0 I0:4 I1:2 I1:5 E5", "45", {"the output file already exists and was kept", ""}},
    {"agreeing to replace a result", 1, {}, {0}, 1, false, "E2 I0:1 I0:2 A0 I0:5 E5", "5", {""}},
    {"an answer other than 1 keeps the result", 1, {}, {0}, 2, false,
     "E2 I0:1 I0:2 A0 I0:4 E5", "4", {"the output file already exists and was kept"}},
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class EngineRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(EngineRun, ReportsEveryJobAndTheRun)
{
    const RunCase &c = GetParam();
    QTemporaryDir in;
    QTemporaryDir out;
    ScriptedEngine engine;
    Recorder recorder(&engine, c.answer);
    engine.script = c.script;
    engine.outputFolder = out.path();
    engine.notify = &Recorder::Callback;
    engine.notifyContext = &recorder;
    for (int i = 0; i < c.jobs; ++i)
        ASSERT_EQ(engine.AddItem(in.filePath(QStringLiteral("book%1.azw").arg(i))), i);
    for (const int i : c.existing) {
        QFile existing(out.filePath(QStringLiteral("book%1.epub").arg(i)));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier result");
    }

    engine.Start();
    if (c.stopWhileWaiting) {
        engine.waiting.acquire();
        engine.RequestStop();
        engine.proceed.release();
    }
    engine.WaitForWorker();

    EXPECT_EQ(recorder.events.join(u' ').toStdString(), c.events);
    QString states;
    for (int i = 0; i < c.jobs; ++i) {
        const ConvertItem item = engine.GetItem(i);
        states += QString::number(int(item.state));
        EXPECT_EQ(item.reason.toStdString(), c.reasons[i]) << "job " << i;
        // Jobs the worker never reached keep an empty output path.
        const bool reached = recorder.events.contains(QStringLiteral("I%1:2").arg(i));
        EXPECT_EQ(item.outputPath, reached ? out.filePath(QStringLiteral("book%1.epub").arg(i)) : QString());
    }
    EXPECT_EQ(states.toStdString(), c.states);
    EXPECT_EQ(engine.currentIndex, -1);
    for (const int i : c.existing) {
        QFile result(out.filePath(QStringLiteral("book%1.epub").arg(i)));
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        EXPECT_EQ(result.readAll(), c.answer == 1 ? "converted" : "earlier result");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineRun, ::testing::ValuesIn(kRunCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(EngineProgress, StepIsTheShareOfOneJob)
{
    for (const auto &[jobs, step] : std::vector<std::pair<int, int>>{{3, 33}, {100, 1}, {101, 0}}) {
        QTemporaryDir out;
        ScriptedEngine engine;
        Recorder recorder(&engine);
        engine.outputFolder = out.path();
        engine.notify = &Recorder::Callback;
        engine.notifyContext = &recorder;
        for (int i = 0; i < jobs; ++i)
            engine.AddItem(QStringLiteral("/in/book%1.azw").arg(i));
        engine.Start();
        engine.WaitForWorker();
        EXPECT_EQ(recorder.stepsAtConverting, std::vector<int>(jobs, step)) << jobs << " jobs";
        EXPECT_EQ(engine.runState, EngineState::Finished);
    }
}

TEST(EngineRunWithoutCallback, KeepsExistingResultsAndGoesOn)
{
    QTemporaryDir out;
    QFile existing(out.filePath(QStringLiteral("a.epub")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ScriptedEngine engine;
    engine.outputFolder = out.path();
    engine.AddItem(QStringLiteral("/in/a.azw"));
    engine.AddItem(QStringLiteral("/in/b.azw"));

    engine.Start();
    engine.WaitForWorker();

    EXPECT_EQ(engine.GetItem(0).state, ItemState::Stopped);
    EXPECT_EQ(engine.GetItem(1).state, ItemState::Finished);
    EXPECT_EQ(engine.runState, EngineState::Finished);
    EXPECT_EQ(QFileInfo(existing).size(), 0);
}

TEST(EngineRun, BesideSourcePutsResultsNextToTheirBooks)
{
    QTemporaryDir in;
    ScriptedEngine engine;
    engine.besideSource = true;
    engine.outputFolder = QStringLiteral("/nowhere");
    engine.AddItem(in.filePath(QStringLiteral("x.azw")));
    engine.Start();
    engine.WaitForWorker();
    EXPECT_EQ(engine.GetItem(0).outputPath, in.filePath(QStringLiteral("x.epub")));
    EXPECT_EQ(engine.GetItem(0).state, ItemState::Finished);
}

TEST(EngineRun, RestartsAfterAStopAndResetsEveryJob)
{
    QTemporaryDir out;
    ScriptedEngine engine;
    engine.outputFolder = out.path();
    engine.script = {{0, Step::WaitForStop}};
    engine.AddItem(QStringLiteral("/in/a.azw"));
    engine.AddItem(QStringLiteral("/in/b.azw"));
    engine.Start();
    engine.waiting.acquire();
    engine.RequestStop();
    engine.WaitForWorker();
    ASSERT_EQ(engine.runState, EngineState::Stopped);
    ASSERT_EQ(engine.GetItem(1).reason, QStringLiteral("stopped by the user"));

    engine.script.clear();
    engine.Start();
    engine.WaitForWorker();
    EXPECT_EQ(engine.runState, EngineState::Finished);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(engine.GetItem(i).state, ItemState::Finished);
        EXPECT_TRUE(engine.GetItem(i).reason.isEmpty());
    }
}

TEST(EngineLifetime, DestroyingARunningEngineStopsAndJoinsItsWorker)
{
    auto engine = std::make_unique<ScriptedEngine>();
    engine->script = {{0, Step::WaitForStop}};
    engine->outputFolder = QDir::tempPath();
    engine->AddItem(QStringLiteral("/in/a.azw"));
    engine->Start();
    engine->waiting.acquire();
    engine.reset();
}

TEST(EngineItems, AddGetAndClear)
{
    ScriptedEngine engine;
    EXPECT_EQ(engine.AddItem(QStringLiteral("/a/b.azw3")), -1);
    EXPECT_EQ(engine.AddItem(QStringLiteral("/a/b.AZW")), 0);
    EXPECT_EQ(engine.AddItem(QStringLiteral("/a/c.azw")), 1);
    EXPECT_EQ(engine.GetItem(1).sourcePath, QStringLiteral("/a/c.azw"));
    EXPECT_EQ(engine.GetItem(1).state, ItemState::None);
    EXPECT_TRUE(engine.GetItem(2).sourcePath.isEmpty());
    EXPECT_TRUE(engine.GetItem(-1).sourcePath.isEmpty());
    engine.ClearItems();
    EXPECT_EQ(engine.ItemCount(), 0);
}

TEST(EngineFiles, AcceptsOnlyTheInputExtensionInAnyCase)
{
    const std::pair<const char *, bool> cases[] = {
        {"/a/b.AZW", true},
        {"/a/b.azw", true},
        {"/a/b.Azw", true},
        {"/a/b.azw3", false},
        {"/a/b", false},
        {"/my.dir/book", false},
        {"/a/b.azw.epub", false},
    };
    ScriptedEngine engine;
    for (const auto &[path, accepted] : cases)
        EXPECT_EQ(engine.AcceptsFile(QString::fromUtf8(path)), accepted) << path;
}

TEST(EngineFiles, OutputPathForFolderAndSource)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"/out", "/in/Novel.azw", "/out/Novel.epub"},
        {"/out/", "/in/Novel.azw", "/out/Novel.epub"},
        {"/out//", "/in/Novel.azw", "/out/Novel.epub"},
        {"/", "/in/Novel.azw", "/Novel.epub"},
        {"", "/Novel.azw", "/Novel.epub"},
        {"/out", "/in/Novel", "/out/Novel.epub"},
        {"/out", "/in/Novel.EPUB", "/out/Novel.EPUB"},
        {"/out", "/in/Atlas.ed.azw", "/out/Atlas.ed.epub"},
        {"/my.dir", "/in/book", "/my.dir/book.epub"},
        {"/out", "/in/back\\slash.azw", "/out/back\\slash.epub"},
    };
    ScriptedEngine engine;
    for (const auto &[folder, source, expected] : cases)
        EXPECT_EQ(engine.OutputPathFor(QString::fromUtf8(folder), QString::fromUtf8(source)).toStdString(), expected)
            << folder << " + " << source;
}

} // namespace
