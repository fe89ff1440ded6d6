#pragma once

#include <atomic>

// How far a run has come, 0 to 100. Each job is worth 100 / job count
// (integer division: a run of more than 100 jobs moves only at its end), and
// its conversion reports six steps of a sixth of that share. A job that
// finishes leaves the position where its steps took it, and the run's last
// job takes it to 100; a job whose existing result is kept moves it one share
// on; after a job that failed, the next one starts where the failed one began.
//
// The worker moves it; any thread may read the percent.
class RunProgress
{
public:
    // The progress steps a conversion reports for one job.
    static constexpr int kStagesPerJob = 6;

    // A new run: back to 0.
    void Reset();
    // A job of a run of `jobs` jobs begins.
    void BeginJob(int jobs);
    // One more of the job's steps is done.
    void AdvanceStage();
    // The job finished; `last` when it is the last job of the run.
    void FinishJob(bool last);
    // The job was skipped to keep its existing result.
    void SkipJob();
    // The position, 0 to 100.
    int Percent() const;

private:
    int step = 0;       // what one job is worth
    int base = 0;       // where the current job started
    int stagesDone = 0; // steps the current job has reported
    std::atomic<int> position{0};
};
