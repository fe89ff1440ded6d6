#pragma once

#include <atomic>

// How far a run has come, 0 to 100. Each job is worth 100 / job count
// (integer division: a run of more than 100 jobs moves only at its end), and
// its conversion reports six steps of a sixth of that share. A job that
// finishes leaves the position where its steps took it; a job whose existing
// result is kept moves it one share on; the steps of a job that failed are
// taken back, so the next one starts where it began. Jobs converted at the
// same time each add their own steps, so the position is the sum of what
// every job has done. When the run's last job has ended and the last job of
// the list finished, the run is at 100, however many were converted at once.
//
// The workers move it, each for its own jobs; any thread may read the percent.
class RunProgress
{
public:
    // The progress steps a conversion reports for one job.
    static constexpr int kStagesPerJob = 6;

    // What one job has moved the position by; kept by the worker converting it.
    struct Job {
        int share = 0;      // what the job is worth
        int stagesDone = 0; // steps it has reported
    };

    // A new run: back to 0.
    void Reset();
    // A job of a run of `jobs` jobs begins.
    static Job BeginJob(int jobs);
    // One more of the job's steps is done.
    void AdvanceStage(Job &job);
    // The run's last job has ended and the last of the list finished: 100.
    void Complete();
    // The job failed: its steps are taken back.
    void FailJob(const Job &job);
    // The job was skipped to keep its existing result.
    void SkipJob(const Job &job);
    // The position, 0 to 100.
    int Percent() const;

private:
    static int StageWorth(const Job &job);

    std::atomic<int> position{0};
    std::atomic<bool> complete{false};
};
