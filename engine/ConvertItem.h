#pragma once

#include <QString>

#include <cstdint>

// The state of one job, stored in the job and sent with item notifications.
enum class ItemState : std::int32_t {
    None = 0,       // just added, never run
    Waiting = 1,    // part of a run that has started, not yet reached
    Converting = 2, // the worker has started on this job
    Stopped = 4,    // not converted: the run was stopped, or an existing result was kept
    Finished = 5,   // converted; the result exists at outputPath
    Failed = 6,     // the conversion failed while the run was still going
    Progress = 7,   // a stage of the conversion is done; also held while converting
};

// One job of the engine: a source file and where its result goes.
struct ConvertItem {
    QString sourcePath;             // the source file, as passed to AddItem
    QString outputPath;             // the result; empty until the worker reaches the job
    ItemState state = ItemState::None;
    QString reason;                 // why the job Failed or was Stopped; for a Finished job, what of
                                    // a damaged book was left out; empty otherwise
};
