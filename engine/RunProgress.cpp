#include "engine/RunProgress.h"

#include <algorithm>

void RunProgress::Reset()
{
    step = 0;
    base = 0;
    stagesDone = 0;
    position = 0;
}

void RunProgress::BeginJob(int jobs)
{
    step = 100 / jobs;
    stagesDone = 0;
}

void RunProgress::AdvanceStage()
{
    ++stagesDone;
    position = base + stagesDone * (step / kStagesPerJob);
}

void RunProgress::FinishJob(bool last)
{
    base = position;
    if (last)
        position = 100;
}

void RunProgress::SkipJob()
{
    position = position + step;
    base = position;
}

// Jobs appended while a run goes on change the share of those after them, and
// one kept after the run's last job finished moves on from 100.
int RunProgress::Percent() const
{
    return std::min(position.load(), 100);
}
