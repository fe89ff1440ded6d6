#include "engine/RunProgress.h"

#include <algorithm>

void RunProgress::Reset()
{
    position = 0;
    complete = false;
}

RunProgress::Job RunProgress::BeginJob(int jobs)
{
    return {100 / jobs, 0};
}

void RunProgress::AdvanceStage(Job &job)
{
    ++job.stagesDone;
    position += StageWorth(job);
}

void RunProgress::Complete()
{
    complete = true;
}

void RunProgress::FailJob(const Job &job)
{
    position -= job.stagesDone * StageWorth(job);
}

void RunProgress::SkipJob(const Job &job)
{
    position += job.share;
}

// Jobs appended while a run goes on change the share of those after them, so
// the sum of the shares may pass 100.
int RunProgress::Percent() const
{
    return complete ? 100 : std::min(position.load(), 100);
}

int RunProgress::StageWorth(const Job &job)
{
    return job.share / kStagesPerJob;
}
