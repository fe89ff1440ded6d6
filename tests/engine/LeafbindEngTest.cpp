#include "engine/LeafbindEng.h"

#include "TestFiles.h"
#include "base/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
    Advance,         // reports one progress step, then writes the result
    AllStages,       // reports all six progress steps, then writes the result
    WaitForStop,     // blocks until a stop is requested, then fails
    WaitForOwner,    // blocks until the owner has requested a stop and said so, then fails
    SucceedThenStop, // writes the result, asks the run to stop, reports success
    ResultAppears,   // another result appears at the output path meanwhile; replaces it only when allowed
};

// A conversion that follows a script instead of converting anything.
class ScriptedConverter : public BookConverter
{
public:
    LeafbindEng *runner = nullptr;    // the runner that calls it, for the job's index and stops
    std::map<int, Step> script;       // by job index; otherwise
    Step otherwise = Step::Succeed;
    std::binary_semaphore waiting{0}; // released when a waiting job begins
    std::binary_semaphore proceed{0}; // released by the owner to end a WaitForOwner job

    bool Convert(const QString &, const QString &output, JobControl &job) override
    {
        const int index = runner->CurrentIndex();
        switch (script.count(index) ? script[index] : otherwise) {
        case Step::Fail:
            job.SetFailureReason(QStringLiteral("the tool wrote nothing"));
            return false;
        case Step::FailSilently:
            return false;
        case Step::WaitForStop:
            waiting.release();
            while (job.StillRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        case Step::WaitForOwner:
            waiting.release();
            proceed.acquire();
            return false;
        case Step::SucceedThenStop:
            runner->RequestStop();
            return WriteResult(output);
        case Step::Advance:
            job.AdvanceStage();
            return WriteResult(output);
        case Step::AllStages:
            for (int stage = 0; stage < RunProgress::kStagesPerJob; ++stage)
                job.AdvanceStage();
            return WriteResult(output);
        case Step::Succeed:
            return WriteResult(output);
        case Step::ResultAppears:
            WriteBytes(output, "appeared meanwhile");
            return job.MayReplaceResult() && WriteResult(output);
        }
        return false;
    }

    void OnToolOutput(QByteArrayView) override {}

private:
    static bool WriteResult(const QString &output)
    {
        return WriteBytes(output, "converted");
    }
};

// A runner over the scripted conversion, "azw" in and "epub" out. The
// converter is declared first, so that it outlives the runner's worker.
struct ScriptedEngine {
    ScriptedEngine() { converter.runner = &runner; }

    ScriptedConverter converter;
    LeafbindEng runner{QStringLiteral("azw"), QStringLiteral("epub"), converter};
};

// Notifications as short words: "E2" engine Running, "I1:5" job 1 Finished,
// "A0" overwrite question for job 0, "I0:7@5" progress at 5 percent. Every
// change of the percent is kept in order, as a progress bar would show it.
struct Recorder {
    explicit Recorder(LeafbindEng *engine, std::int32_t answer = 0) : engine(engine), answer(answer) {}

    RunSettings Settings(const QString &outputFolder)
    {
        return {outputFolder, false, &Recorder::Callback, this};
    }

    LeafbindEng *engine;
    std::int32_t answer;
    std::mutex mutex;
    QStringList events;
    std::vector<int> percents;

    static std::int32_t Callback(void *context, std::int32_t kind, std::int32_t index, std::int32_t value)
    {
        auto *self = static_cast<Recorder *>(context);
        // The engine holds no lock here: reading a job must not deadlock.
        const ConvertItem item = self->engine->GetItem(index);
        const int percent = self->engine->ProgressPercent();
        const std::lock_guard guard(self->mutex);
        if (percent != (self->percents.empty() ? 0 : self->percents.back()))
            self->percents.push_back(percent);
        switch (NotifyKind(kind)) {
        case NotifyKind::AskOverwrite:
            self->events << QStringLiteral("A%1").arg(index);
            return self->answer;
        case NotifyKind::EngineStateChanged:
            self->events << QStringLiteral("E%1").arg(value);
            return 0;
        case NotifyKind::ItemStateChanged:
            if (ItemState(value) == ItemState::Progress)
                self->events << QStringLiteral("I%1:7@%2").arg(index).arg(percent);
            else
                self->events << QStringLiteral("I%1:%2").arg(index).arg(value);
            EXPECT_EQ(int(item.state), value);
            return 0;
        }
        return 0;
    }
};

// Writes an earlier result into the folder for each job named.
void PlaceEarlierResults(const QTemporaryDir &out, const std::vector<int> &jobs)
{
    for (const int i : jobs)
        ASSERT_TRUE(WriteBytes(out.filePath(QStringLiteral("book%1.epub").arg(i)), "earlier result"));
}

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
    {"a result that appears meanwhile is kept unless allowed", 1, {{0, Step::ResultAppears}}, {}, 0, false,
     "E2 I0:1 I0:2 A0 I0:6 E5", "6", {"the output file already exists and was kept"}},
    {"a result that appears meanwhile is replaced when allowed", 1, {{0, Step::ResultAppears}}, {}, 1, false,
     "E2 I0:1 I0:2 A0 I0:5 E5", "5", {""}},
    {"replacing allowed at the start is not asked again", 1, {{0, Step::ResultAppears}}, {0}, 1, false,
     "E2 I0:1 I0:2 A0 I0:5 E5", "5", {""}},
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
    Recorder recorder(&engine.runner, c.answer);
    engine.converter.script = c.script;
    for (int i = 0; i < c.jobs; ++i)
        ASSERT_EQ(engine.runner.AddItem(in.filePath(QStringLiteral("book%1.azw").arg(i))), i);
    PlaceEarlierResults(out, c.existing);

    engine.runner.Start(recorder.Settings(out.path()));
    if (c.stopWhileWaiting) {
        engine.converter.waiting.acquire();
        engine.runner.RequestStop();
        engine.converter.proceed.release();
    }
    engine.runner.WaitForWorker();

    EXPECT_EQ(recorder.events.join(u' ').toStdString(), c.events);
    QString states;
    for (int i = 0; i < c.jobs; ++i) {
        const ConvertItem item = engine.runner.GetItem(i);
        states += QString::number(int(item.state));
        EXPECT_EQ(item.reason.toStdString(), c.reasons[i]) << "job " << i;
        // Jobs the worker never reached keep an empty output path.
        const bool reached = recorder.events.contains(QStringLiteral("I%1:2").arg(i));
        EXPECT_EQ(item.outputPath, reached ? out.filePath(QStringLiteral("book%1.epub").arg(i)) : QString());
    }
    EXPECT_EQ(states.toStdString(), c.states);
    EXPECT_EQ(engine.runner.CurrentIndex(), -1);
    for (const int i : c.existing)
        EXPECT_EQ(ReadBytes(out.filePath(QStringLiteral("book%1.epub").arg(i))),
                  c.answer == 1 ? "converted" : "earlier result");
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineRun, ::testing::ValuesIn(kRunCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Every position the percent takes during a run, in order.
struct ProgressCase {
    const char *name;
    int jobs;
    std::map<int, Step> script; // every other job reports all its steps
    std::vector<int> kept;      // jobs whose existing result is kept
    bool stopWhileWaiting;      // the owner stops the run once a WaitForStop job is reached
    std::vector<int> percents;
};

std::vector<int> Range(int from, int to, int step)
{
    std::vector<int> values;
    for (int value = from; value <= to; value += step)
        values.push_back(value);
    return values;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const ProgressCase kProgressCases[] = {
    {"each of three jobs moves it in steps of five, the last to 100", 3, {}, {}, false, Range(5, 90, 5) + std::vector{100}},
    {"after a failed job the next starts where it began", 3, {{1, Step::Fail}}, {}, false,
     Range(5, 60, 5) + std::vector{100}},
    {"a stop leaves it where it was", 3, {{1, Step::WaitForStop}}, {}, true, Range(5, 30, 5)},
    {"a kept result moves it one share on", 2, {}, {1}, false, Range(8, 48, 8) + std::vector{98}},
    {"a kept first result, then the rest", 2, {}, {0}, false, std::vector{50} + Range(58, 98, 8) + std::vector{100}},
    {"a hundred jobs are worth too little for six steps", 100, {}, {}, false, {100}},
    {"more than a hundred jobs move it only at the end", 101, {}, {}, false, {100}},
};

void PrintTo(const ProgressCase &c, std::ostream *os)
{
    *os << c.name;
}

class EngineProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(EngineProgress, IsTheEnginesOwnAndFollowsTheJobs)
{
    const ProgressCase &c = GetParam();
    QTemporaryDir out;
    ScriptedEngine engine;
    Recorder recorder(&engine.runner);
    engine.converter.script = c.script;
    engine.converter.otherwise = Step::AllStages;
    for (int i = 0; i < c.jobs; ++i)
        engine.runner.AddItem(QStringLiteral("/in/book%1.azw").arg(i));
    PlaceEarlierResults(out, c.kept);

    engine.runner.Start(recorder.Settings(out.path()));
    if (c.stopWhileWaiting) {
        engine.converter.waiting.acquire();
        engine.runner.RequestStop();
    }
    engine.runner.WaitForWorker();

    EXPECT_EQ(recorder.percents, c.percents);
    EXPECT_EQ(engine.runner.ProgressPercent(), c.percents.back());
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineProgress, ::testing::ValuesIn(kProgressCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The owner reads the percent and the state whenever it likes while the
// worker moves them; in a run where every job finishes, the percent only rises.
TEST(EngineProgress, TheOwnerReadsItWhileTheWorkerMovesIt)
{
    QTemporaryDir out;
    ScriptedEngine engine;
    engine.converter.otherwise = Step::AllStages;
    for (int i = 0; i < 10; ++i)
        engine.runner.AddItem(QStringLiteral("/in/book%1.azw").arg(i));

    engine.runner.Start({out.path(), false, nullptr, nullptr});
    std::vector<int> seen;
    while (engine.runner.RunState() == EngineState::Running)
        seen.push_back(engine.runner.ProgressPercent());
    engine.runner.WaitForWorker();
    seen.push_back(engine.runner.ProgressPercent());

    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

TEST(EngineRunWithoutCallback, KeepsExistingResultsAndGoesOn)
{
    QTemporaryDir out;
    ASSERT_TRUE(WriteBytes(out.filePath(QStringLiteral("a.epub")), ""));
    ScriptedEngine engine;
    engine.runner.AddItem(QStringLiteral("/in/a.azw"));
    engine.runner.AddItem(QStringLiteral("/in/b.azw"));

    engine.runner.Start({out.path(), false, nullptr, nullptr});
    engine.runner.WaitForWorker();

    EXPECT_EQ(engine.runner.GetItem(0).state, ItemState::Stopped);
    EXPECT_EQ(engine.runner.GetItem(1).state, ItemState::Finished);
    EXPECT_EQ(engine.runner.RunState(), EngineState::Finished);
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("a.epub"))).size(), 0);
}

// Two books of one name from different folders would give one result: the
// second never replaces the first, even where replacing is allowed.
TEST(EngineRun, ABookNeverReplacesTheResultOfAnotherBookOfTheRun)
{
    QTemporaryDir out;
    ScriptedEngine engine;
    Recorder recorder(&engine.runner, 1);
    engine.runner.AddItem(QStringLiteral("/a/x.azw"));
    engine.runner.AddItem(QStringLiteral("/b/x.azw"));
    engine.runner.AddItem(QStringLiteral("/b/y.azw"));

    engine.runner.Start(recorder.Settings(out.path()));
    engine.runner.WaitForWorker();

    EXPECT_EQ(engine.runner.GetItem(0).state, ItemState::Finished);
    EXPECT_EQ(engine.runner.GetItem(1).state, ItemState::Failed);
    EXPECT_EQ(engine.runner.GetItem(1).reason,
              out.filePath(QStringLiteral("x.epub")) + QStringLiteral(" is the result of another book of this batch"));
    EXPECT_EQ(engine.runner.GetItem(2).state, ItemState::Finished);
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("A1")));
}

TEST(EngineRun, BesideSourcePutsResultsNextToTheirBooks)
{
    QTemporaryDir in;
    ScriptedEngine engine;
    engine.runner.AddItem(in.filePath(QStringLiteral("x.azw")));
    engine.runner.Start({QStringLiteral("/nowhere"), true, nullptr, nullptr});
    engine.runner.WaitForWorker();
    EXPECT_EQ(engine.runner.GetItem(0).outputPath, in.filePath(QStringLiteral("x.epub")));
    EXPECT_EQ(engine.runner.GetItem(0).state, ItemState::Finished);
}

TEST(EngineRun, RestartsAfterAStopAndResetsEveryJobAndTheProgress)
{
    QTemporaryDir out;
    ScriptedEngine engine;
    engine.converter.script = {{0, Step::Advance}, {1, Step::WaitForStop}};
    engine.runner.AddItem(QStringLiteral("/in/a.azw"));
    engine.runner.AddItem(QStringLiteral("/in/b.azw"));
    engine.runner.Start({out.path(), false, nullptr, nullptr});
    engine.converter.waiting.acquire();
    engine.runner.RequestStop();
    engine.runner.WaitForWorker();
    ASSERT_EQ(engine.runner.RunState(), EngineState::Stopped);
    ASSERT_EQ(engine.runner.GetItem(1).reason, QStringLiteral("stopped by the user"));
    ASSERT_EQ(engine.runner.ProgressPercent(), 8);

    // The second run starts from 0, as the Running notification shows.
    engine.converter.script.clear();
    QFile::remove(out.filePath(QStringLiteral("a.epub")));
    Recorder recorder(&engine.runner);
    engine.runner.Start(recorder.Settings(out.path()));
    engine.runner.WaitForWorker();
    EXPECT_EQ(recorder.events.first(), QStringLiteral("E2"));
    EXPECT_EQ(recorder.percents, std::vector{100});
    EXPECT_EQ(engine.runner.RunState(), EngineState::Finished);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(engine.runner.GetItem(i).state, ItemState::Finished);
        EXPECT_TRUE(engine.runner.GetItem(i).reason.isEmpty());
    }
}

TEST(EngineRun, SettingsAreTheRunsOwnCopy)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ScriptedEngine engine;
    engine.runner.AddItem(QStringLiteral("/in/a.azw"));
    RunSettings settings{first.path(), false, nullptr, nullptr};
    engine.runner.Start(settings);
    settings.outputFolder = second.path();
    engine.runner.WaitForWorker();
    EXPECT_EQ(engine.runner.GetItem(0).outputPath, first.filePath(QStringLiteral("a.epub")));

    engine.runner.Start(settings);
    engine.runner.WaitForWorker();
    EXPECT_EQ(engine.runner.GetItem(0).outputPath, second.filePath(QStringLiteral("a.epub")));
}

// The converter outlives the runner (ScriptedEngine declares it first), and
// the runner's destructor alone stops and joins the worker before it goes.
TEST(EngineLifetime, DestroyingARunningEngineStopsAndJoinsItsWorker)
{
    auto engine = std::make_unique<ScriptedEngine>();
    engine->converter.script = {{0, Step::WaitForStop}};
    engine->runner.AddItem(QStringLiteral("/in/a.azw"));
    engine->runner.Start({QDir::tempPath(), false, nullptr, nullptr});
    engine->converter.waiting.acquire();
    engine.reset();
}

TEST(EngineItems, AddGetAndClear)
{
    ScriptedEngine scripted;
    LeafbindEng &engine = scripted.runner;
    EXPECT_EQ(engine.AddItem(QStringLiteral("/a/b.azw3")), -1);
    EXPECT_EQ(engine.AddItem(QStringLiteral("/a/b.AZW")), 0);
    EXPECT_EQ(engine.AddItem(QStringLiteral("/a/c.azw")), 1);
    EXPECT_EQ(engine.GetItem(1).sourcePath, QStringLiteral("/a/c.azw"));
    EXPECT_EQ(engine.GetItem(1).state, ItemState::None);
    EXPECT_TRUE(engine.GetItem(2).sourcePath.isEmpty());
    EXPECT_TRUE(engine.GetItem(-1).sourcePath.isEmpty());
    engine.ClearItems();
    EXPECT_EQ(engine.ItemCount(), 0);
    EXPECT_EQ(engine.RunState(), EngineState::Idle);
    EXPECT_EQ(engine.ProgressPercent(), 0);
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
        EXPECT_EQ(engine.runner.AcceptsFile(QString::fromUtf8(path)), accepted) << path;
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
        {"/out", "/in/.azw", "/out/book.epub"},
        {"/out", "/in/.hidden.azw", "/out/.hidden.epub"},
    };
    ScriptedEngine engine;
    for (const auto &[folder, source, expected] : cases)
        EXPECT_EQ(engine.runner.OutputPathFor(QString::fromUtf8(folder), QString::fromUtf8(source)).toStdString(), expected)
            << folder << " + " << source;
}

// A conversion for runs of several lanes: it tells its job by the source's
// name ("fail" in it fails the job), reports all six steps, and holds each job
// until as many jobs run at once as the test expects (or a while has passed),
// so that the most seen at once is what the runner allows.
struct LaneCounter {
    int expectedAtOnce = 1;
    std::atomic<int> atOnce{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> converters{0}; // made and not yet destroyed
    std::atomic<bool> stopped{false};
};

class LaneConverter : public BookConverter
{
public:
    explicit LaneConverter(LaneCounter &counter) : counter(counter) { ++counter.converters; }
    ~LaneConverter() override { --counter.converters; }

    bool Convert(const QString &source, const QString &output, JobControl &job) override
    {
        EXPECT_FALSE(busy.exchange(true)) << "a converter was given two jobs at once";
        const int now = ++counter.atOnce;
        int most = counter.mostAtOnce;
        while (now > most && !counter.mostAtOnce.compare_exchange_weak(most, now)) {
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (counter.mostAtOnce < counter.expectedAtOnce && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int stage = 0; stage < RunProgress::kStagesPerJob; ++stage)
            job.AdvanceStage();
        const bool converted = !source.contains(QStringLiteral("fail")) && job.StillRunning() && WriteBytes(output, source.toUtf8());
        if (!converted)
            job.SetFailureReason(QStringLiteral("failed: %1").arg(QFileInfo(source).fileName()));
        --counter.atOnce;
        busy = false;
        return converted;
    }

    void OnToolOutput(QByteArrayView) override {}

private:
    LaneCounter &counter;
    std::atomic<bool> busy{false};
};

// Every notification of each job in order, as "1 2 7 7 7 7 7 7 5".
struct JobRecorder {
    std::mutex mutex;
    std::map<int, QStringList> jobs;
    QStringList run;

    static std::int32_t Callback(void *context, std::int32_t kind, std::int32_t index, std::int32_t value)
    {
        auto *self = static_cast<JobRecorder *>(context);
        const std::lock_guard guard(self->mutex);
        if (NotifyKind(kind) == NotifyKind::ItemStateChanged)
            self->jobs[index] << QString::number(value);
        else if (NotifyKind(kind) == NotifyKind::EngineStateChanged)
            self->run << QString::number(value);
        return 0;
    }
};

struct LaneCase {
    const char *name;
    bool factory;     // further converters can be made
    int parallelJobs;
    int jobs;
    int mostAtOnce;   // what the runner must allow, and no more
};

const LaneCase kLaneCases[] = {
    {"two lanes", true, 2, 7, 2},
    {"four lanes", true, 4, 9, 4},
    {"no more lanes than jobs", true, 8, 3, 3},
    {"one lane", true, 1, 4, 1},
    {"without a factory one at a time", false, 4, 4, 1},
    {"zero counts as one", true, 0, 3, 1},
};

void PrintTo(const LaneCase &c, std::ostream *os)
{
    *os << c.name;
}

class EngineLanes : public ::testing::TestWithParam<LaneCase> {};

// Each job is converted once, by one converter at a time; its notifications
// come in their order whatever the other lanes do; failures stay the job's own.
TEST_P(EngineLanes, ConvertEveryJobOnceWithItsNotificationsInOrder)
{
    const LaneCase &c = GetParam();
    QTemporaryDir out;
    LaneCounter counter;
    counter.expectedAtOnce = c.mostAtOnce;
    {
        LaneConverter first(counter);
        LeafbindEng runner(QStringLiteral("azw"), QStringLiteral("epub"), first,
                           c.factory ? ConverterFactory([&counter] { return std::make_unique<LaneConverter>(counter); })
                                     : ConverterFactory());
        for (int i = 0; i < c.jobs; ++i)
            runner.AddItem(QStringLiteral("/in/%1%2.azw").arg(i % 3 == 1 ? "fail" : "book").arg(i));
        JobRecorder recorder;
        RunSettings settings{out.path(), false, &JobRecorder::Callback, &recorder};
        settings.parallelJobs = c.parallelJobs;

        runner.Start(settings);
        runner.WaitForWorker();

        EXPECT_EQ(counter.mostAtOnce, c.mostAtOnce);
        EXPECT_EQ(recorder.run, QStringList({QStringLiteral("2"), QStringLiteral("5")}));
        for (int i = 0; i < c.jobs; ++i) {
            const bool fails = i % 3 == 1;
            const ConvertItem item = runner.GetItem(i);
            EXPECT_EQ(recorder.jobs[i].join(u' '), fails ? QStringLiteral("1 2 7 7 7 7 7 7 6") : QStringLiteral("1 2 7 7 7 7 7 7 5"))
                << "job " << i;
            EXPECT_EQ(item.reason, fails ? QStringLiteral("failed: fail%1.azw").arg(i) : QString());
            if (!fails) {
                EXPECT_EQ(ReadBytes(item.outputPath), item.sourcePath.toUtf8());
            }
        }
        EXPECT_EQ(runner.CurrentIndex(), -1);
        // The list ends with a book that finishes, so the run ends at 100 whichever job ends last.
        EXPECT_EQ(runner.ProgressPercent(), 100);
    }
    EXPECT_EQ(counter.converters, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineLanes, ::testing::ValuesIn(kLaneCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A stop reaches every lane: the jobs being converted end Stopped, those not
// reached too, and the further lanes' converters go with the run.
TEST(EngineLanes, AStopEndsEveryLane)
{
    QTemporaryDir out;
    std::binary_semaphore allStarted{0};
    struct Waiting : BookConverter {
        std::atomic<int> *started;
        std::binary_semaphore *allStarted;
        bool Convert(const QString &, const QString &, JobControl &job) override
        {
            if (++*started == 3)
                allStarted->release();
            while (job.StillRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        }
        void OnToolOutput(QByteArrayView) override {}
    };
    std::atomic<int> started{0};
    std::atomic<int> made{0};
    Waiting first;
    first.started = &started;
    first.allStarted = &allStarted;
    LeafbindEng runner(QStringLiteral("azw"), QStringLiteral("epub"), first, [&] {
        ++made;
        auto lane = std::make_unique<Waiting>();
        lane->started = &started;
        lane->allStarted = &allStarted;
        return lane;
    });
    for (int i = 0; i < 5; ++i)
        runner.AddItem(QStringLiteral("/in/book%1.azw").arg(i));
    RunSettings settings{out.path(), false, nullptr, nullptr};
    settings.parallelJobs = 3;
    runner.Start(settings);
    allStarted.acquire();
    runner.RequestStop();
    runner.WaitForWorker();

    EXPECT_EQ(made, 2);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(runner.RunState(), EngineState::Stopped);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(runner.GetItem(i).state, ItemState::Stopped) << "job " << i;
        EXPECT_EQ(runner.GetItem(i).reason, QStringLiteral("stopped by the user")) << "job " << i;
    }
}

// Books of one name share no result: the later one fails at once while the
// earlier one is still being converted in another lane; an earlier one that
// failed leaves the result to it.
TEST(EngineLanes, ABookNeverTakesTheResultOfAnotherOfTheRun)
{
    const auto otherBook = [](const QTemporaryDir &out) {
        return out.filePath(QStringLiteral("x.epub")) + QStringLiteral(" is the result of another book of this batch");
    };
    const struct
    {
        bool lanes;
        const char *first;
        ItemState firstEnd;
        ItemState secondEnd;
    } cases[] = {
        {true, "/a/x.azw", ItemState::Finished, ItemState::Failed},
        {false, "/fail/x.azw", ItemState::Failed, ItemState::Finished},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        QTemporaryDir out;
        LaneCounter counter;
        LaneConverter first(counter);
        LeafbindEng runner(QStringLiteral("azw"), QStringLiteral("epub"), first,
                           c.lanes ? ConverterFactory([&counter] { return std::make_unique<LaneConverter>(counter); })
                                   : ConverterFactory());
        runner.AddItem(QString::fromUtf8(c.first));
        runner.AddItem(QStringLiteral("/b/x.azw"));
        RunSettings settings{out.path(), false, nullptr, nullptr};
        settings.parallelJobs = 2;

        runner.Start(settings);
        runner.WaitForWorker();

        EXPECT_EQ(runner.GetItem(0).state, c.firstEnd);
        EXPECT_EQ(runner.GetItem(1).state, c.secondEnd);
        if (c.secondEnd == ItemState::Failed) {
            EXPECT_EQ(runner.GetItem(1).reason, otherBook(out));
        }
        const int finished = c.firstEnd == ItemState::Finished ? 0 : 1;
        EXPECT_EQ(ReadBytes(out.filePath(QStringLiteral("x.epub"))), runner.GetItem(finished).sourcePath.toUtf8());
    }
}

// A result's name is cut to the 255 bytes a disk takes, never inside a character.
TEST(EngineFiles, OutputPathForALongNameFitsTheDisk)
{
    const QString e = QStringLiteral("\u00e9");         // two bytes
    const QString clef = QStringLiteral("\U0001D11E"); // four bytes, two UTF-16 units
    const std::tuple<QString, QString> cases[] = {
        {QString(250, u'x') + QStringLiteral(".azw"), QString(250, u'x') + QStringLiteral(".epub")},
        {QString(251, u'x') + QStringLiteral(".azw"), QString(250, u'x') + QStringLiteral(".epub")},
        {e.repeated(126) + QStringLiteral(".azw"), e.repeated(125) + QStringLiteral(".epub")},
        {clef.repeated(63) + QStringLiteral(".azw"), clef.repeated(62) + QStringLiteral(".epub")},
    };
    ScriptedEngine engine;
    for (const auto &[source, expected] : cases) {
        const QString result = engine.runner.OutputPathFor(QStringLiteral("/out"), QStringLiteral("/in/") + source);
        EXPECT_EQ(result, QStringLiteral("/out/") + expected);
        EXPECT_LE(QFile::encodeName(LastPartOf(result)).size(), 255);
    }
}

} // namespace
