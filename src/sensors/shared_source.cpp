/*
 * Lets several users share one sensor source, opened on the first acquire and closed when the last
 * handle is destroyed. SharedSource and its handles hold the same State through a shared_ptr, so a
 * handle works on after the SharedSource is gone. One mutex covers the user count and the source's
 * lifetime, the other covers reads and the kept readings; where both are needed, mutex is taken
 * before readMutex. Temperatures and measurements are kept with separate times, so each goes stale
 * on its own.
 */
#include "sensors/shared_source.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sensors/libsensors_source.h"

namespace telvix::sensors {

struct SharedSource::State {
    Opener open;
    std::chrono::nanoseconds reuse;

    // Guards users and source. Held while opening and closing, so a user that comes just as the
    // last one goes opens only after the close is complete.
    mutable std::mutex mutex;
    int users = 0;
    std::unique_ptr<SensorSource> source;

    std::mutex readMutex;  // guards the four below and every read of source
    // Empty when there is nothing to reuse: before the first read, after a failed one, and after
    // the last user has left.
    std::optional<std::chrono::steady_clock::time_point> readAt;
    std::vector<Temperature> last;
    std::optional<std::chrono::steady_clock::time_point> measuredAt;
    std::vector<Measurement> lastMeasured;
};

class SharedSource::Handle final : public SensorSource {
public:
    // acquire() has already counted this user; the destructor takes the count down again.
    explicit Handle(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    ~Handle() override {
        std::lock_guard lock(m_state->mutex);
        if (--m_state->users == 0) {
            const std::lock_guard reading(m_state->readMutex);
            // The kept readings go with the source, so a user who opens it anew does not get
            // values from before the close.
            m_state->readAt.reset();
            m_state->last.clear();
            m_state->measuredAt.reset();
            m_state->lastMeasured.clear();
            // Closed before the lock goes: the next open must find the library free.
            m_state->source.reset();
        }
    }

    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    std::expected<std::vector<Temperature>, common::Error> read() override {
        State& s = *m_state;
        std::lock_guard lock(s.readMutex);
        // Taken after the lock, so a caller who waited for another's read can reuse its result.
        // With a reuse of 1500 ms, a reading stamped at 10.0 s serves calls before 11.5 s, and a
        // call at 11.5 s reads again.
        const auto now = std::chrono::steady_clock::now();
        if (s.readAt && now - *s.readAt < s.reuse) {
            return s.last;
        }
        // This handle keeps the source open, so it stays while the lock is held.
        auto readings = s.source->read();
        if (readings) {
            s.readAt = now;
            s.last = *readings;
        } else {
            // A failure is not kept: the next call goes to the source again, and the older
            // readings are not served in its place.
            s.readAt.reset();
        }
        return readings;
    }

    std::expected<std::vector<Measurement>, common::Error> readMeasurements() override {
        State& s = *m_state;
        std::lock_guard lock(s.readMutex);
        const auto now = std::chrono::steady_clock::now();
        // Checks its own time, so a recent temperature read does not stop the other inputs from
        // being read.
        if (s.measuredAt && now - *s.measuredAt < s.reuse) {
            return s.lastMeasured;
        }
        auto readings = s.source->readMeasurements();
        if (readings) {
            s.measuredAt = now;
            s.lastMeasured = *readings;
        } else {
            s.measuredAt.reset();
        }
        return readings;
    }

private:
    std::shared_ptr<State> m_state;
};

SharedSource::SharedSource(Opener open, std::chrono::nanoseconds reuse)
    : m_state(std::make_shared<State>()) {
    m_state->open = std::move(open);
    m_state->reuse = reuse;
}

SharedSource& SharedSource::system() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together. The source itself is not opened until someone acquires it.
    static SharedSource shared(
        []() -> std::expected<std::unique_ptr<SensorSource>, common::Error> {
            auto source = LibsensorsSource::open();
            if (!source) {
                return std::unexpected(source.error());
            }
            return std::move(*source);
        },
        std::chrono::milliseconds(1500));
    return shared;
}

std::expected<std::unique_ptr<SensorSource>, common::Error> SharedSource::acquire() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->users == 0) {
        auto opened = m_state->open();
        if (!opened) {
            return std::unexpected(opened.error());
        }
        m_state->source = std::move(*opened);
    }
    // Counted only after a successful open, so a failed one leaves users at 0 and the next acquire
    // calls the opener again.
    ++m_state->users;
    return std::make_unique<Handle>(m_state);
}

int SharedSource::users() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->users;
}

}  // namespace telvix::sensors
