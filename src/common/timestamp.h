#pragma once

#include <chrono>
#include <string>

namespace telvix::common {

// A wall-clock instant together with the UTC offset of the zone it was taken in.
// The default value is the zero time, which means "no sample yet".
struct Timestamp {
    std::chrono::system_clock::time_point time{};
    std::chrono::seconds offset{0};

    // Now, with the offset of the local zone at this instant; the wall clock's time while a
    // FrozenWallClock lives.
    static Timestamp now();
    // The given instant with the offset the local zone has at that instant.
    static Timestamp local(std::chrono::system_clock::time_point time);

    bool isZero() const {
        return time == std::chrono::system_clock::time_point{} && offset.count() == 0;
    }

    // YYYYMMDD_hhmmss, for default file names.
    std::string fileNameForm() const;
    // YYYY-MM-DD hh:mm:ss, for lists, reports and headings.
    std::string displayForm() const;
    // YYYY-MM-DDThh:mm:ss with Z or ±hh:mm.
    std::string csvForm() const;
    // As csvForm, with the fraction of the second (trailing zeros dropped) before the zone.
    std::string jsonForm() const;
    // hh:mm:ss, for log lines.
    std::string clockForm() const;

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// While one lives, Timestamp::now() answers its instant instead of the system clock's, for
// every thread: what a program stamps and dates can be compared across runs, while the steady
// clock, the tickers and the GUI's timers keep running. One at a time; for tests.
class FrozenWallClock {
public:
    explicit FrozenWallClock(std::chrono::system_clock::time_point at);
    ~FrozenWallClock();
    FrozenWallClock(const FrozenWallClock&) = delete;
    FrozenWallClock& operator=(const FrozenWallClock&) = delete;
};

}  // namespace telvix::common
