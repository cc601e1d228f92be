#pragma once

#include <cstdint>
#include <string>

#include "common/timestamp.h"
#include "scheduler/config.h"

namespace telvix::scheduler {

// "status", "tick", "error" or "stop".
using EventType = std::string;
inline const EventType kEventStatus = "status";
inline const EventType kEventTick = "tick";
inline const EventType kEventError = "error";
inline const EventType kEventStop = "stop";

struct Status {
    bool Running = false;
    scheduler::Mode Mode;
    common::Timestamp StartedAt;
    common::Timestamp StoppedAt;  // zero while running
    common::Timestamp NextRun;    // latest tick plus Every; zero until the first tick
    common::Timestamp LastRun;    // when the latest job returned
    std::int64_t Count = 0;
    std::string LastError;
};

struct Event {
    EventType Type;
    common::Timestamp When;
    scheduler::Status Status;
    std::string Note;
};

}  // namespace telvix::scheduler
