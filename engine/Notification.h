#pragma once

#include <cstdint>

// The state of the engine as a whole: what RunState returns and engine notifications carry.
enum class EngineState : std::int32_t {
    Idle = 0,          // never run
    Running = 2,       // a run is active
    StopRequested = 3, // the owner asked the run to stop; the worker has not ended yet
    Stopped = 4,       // the last run ended because of a stop request
    Finished = 5,      // the last run went through the whole list
};

// What a notification is about: its second argument.
enum class NotifyKind : std::int32_t {
    AskOverwrite = 1,       // index: the job; answer 1 to replace its existing result
    EngineStateChanged = 2, // index -1; value: the new EngineState
    ItemStateChanged = 3,   // index: the job; value: its new ItemState
};

// The owner's notification handler: (notifyContext, NotifyKind, index, value) -> answer.
using NotifyCallback = std::int32_t (*)(void *context, std::int32_t kind, std::int32_t index, std::int32_t value);
