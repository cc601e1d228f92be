#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>

#include "common/error.h"
#include "sensors/temperatures.h"

namespace telvix::sensors {

// One temperature source for the whole process, shared by every part that reads temperatures:
// opened when the first user acquires it, closed when the last user lets it go, so a source
// that can be open only once at a time (libsensors) serves them all. Every member may be called
// from any thread.
class SharedSource {
public:
    using Opener = std::function<std::expected<std::unique_ptr<SensorSource>, common::Error>()>;

    // Readings younger than reuse, taken for any user, are handed to the others instead of
    // reading the chips again.
    SharedSource(Opener open, std::chrono::nanoseconds reuse);
    SharedSource(const SharedSource&) = delete;
    SharedSource& operator=(const SharedSource&) = delete;

    // The machine's chips through libsensors, readings reused for 1.5 s.
    static SharedSource& system();

    // A user's handle: it reads the shared source, one reader at a time, and lets go of it when
    // destroyed; it may outlive this object. Fails when the source cannot be opened (the next
    // acquire tries again).
    std::expected<std::unique_ptr<SensorSource>, common::Error> acquire();

    // How many users hold the source now.
    int users() const;

private:
    struct State;
    class Handle;

    std::shared_ptr<State> m_state;
};

}  // namespace telvix::sensors
