/*
 * Checks that the users of a SharedSource share one underlying source, opened for the first of
 * them and closed after the last. Most tests hand it the opener of FakeLibrary, whose atomic
 * counters record opens, refused opens and reads; they acquire users, read through them and
 * compare the counters. The second constructor argument is the age up to which a result is reused:
 * 0ns sends each read in these tests to the library, 1h lets one read serve several users. The
 * last test puts LibsensorsSource behind the same interface.
 */
#include "sensors/shared_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "sensors/libsensors_source.h"

namespace telvix::sensors {
namespace {

using namespace std::chrono_literals;

// Stands in for a library with one global state: a second open while one is open fails, as
// libsensors' does.
struct FakeLibrary {
    // Set by the opener and cleared by Source's destructor, so it is true exactly while a source
    // lives, unless a test sets it by hand.
    std::atomic<bool> open{false};
    std::atomic<int> opens{0};
    std::atomic<int> reads{0};
    // Goes above zero only when an open is attempted while the flag is still set, which is the
    // overlap SharedSource has to prevent.
    std::atomic<int> refusals{0};
    std::atomic<int> measures{0};
    // Neither vector is locked. Tests fill them before any other thread starts, and from then on
    // they are only read.
    std::vector<Temperature> readings;
    std::vector<Measurement> measurements;

    // Holds a reference to its library, so the library must outlive it. The tests declare the
    // FakeLibrary before the SharedSource, which makes it the last to be destroyed.
    class Source final : public SensorSource {
    public:
        explicit Source(FakeLibrary& library) : m_library(library) {}
        ~Source() override { m_library.open = false; }
        std::expected<std::vector<Temperature>, common::Error> read() override {
            ++m_library.reads;
            return m_library.readings;
        }
        std::expected<std::vector<Measurement>, common::Error> readMeasurements() override {
            ++m_library.measures;
            return m_library.measurements;
        }

    private:
        FakeLibrary& m_library;
    };

    SharedSource::Opener opener() {
        return [this]() -> std::expected<std::unique_ptr<SensorSource>, common::Error> {
            // exchange sets the flag and returns its former value in one atomic step, so two
            // threads opening at the same moment cannot both see it clear.
            if (open.exchange(true)) {
                ++refusals;
                return std::unexpected(common::Error{"already open"});
            }
            ++opens;
            return std::make_unique<Source>(*this);
        };
    }
};

TEST(SharedSource, TwoUsersShareOneOpenAndTheLastToGoClosesIt) {
    FakeLibrary library;
    library.readings = {{"coretemp-isa-0000", "Core 0", 55.0, 100.0, 100.0, true}};
    SharedSource shared(library.opener(), 0ns);
    auto tab = shared.acquire();
    auto history = shared.acquire();
    ASSERT_TRUE(tab && history);
    EXPECT_EQ(library.opens, 1);
    EXPECT_EQ(shared.users(), 2);
    EXPECT_EQ((*history)->read(), library.readings);
    EXPECT_EQ((*tab)->read(), library.readings);

    // One of two users leaves: the library stays open and the other can go on reading.
    tab->reset();
    EXPECT_TRUE(library.open);
    EXPECT_EQ((*history)->read(), library.readings);
    history->reset();
    EXPECT_FALSE(library.open);
    EXPECT_EQ(shared.users(), 0);

    // Opened afresh for the next user.
    EXPECT_TRUE(shared.acquire());
    // The user just acquired was a temporary, gone at the end of its statement, but opens counts
    // up only. Zero refusals shows that the first source was closed before the second was opened.
    EXPECT_EQ(library.opens, 2);
    EXPECT_EQ(library.refusals, 0);
}

TEST(SharedSource, ReadingsYoungerThanTheReuseAgeAreNotReadAgain) {
    FakeLibrary library;
    SharedSource fresh(library.opener(), 0ns);
    {
        // The inner scope releases both users before the second SharedSource opens the same
        // library; one still held would make the fake refuse it.
        auto a = fresh.acquire();
        auto b = fresh.acquire();
        ASSERT_TRUE(a && b);
        (void)(*a)->read();
        (void)(*b)->read();
        EXPECT_EQ(library.reads, 2);
    }
    library.measurements = {
        {"nct6798-isa-0290", "fan1", monitor::SensorKind::Fan, 1200, 300, std::nullopt}};
    SharedSource reused(library.opener(), 1h);
    auto a = reused.acquire();
    auto b = reused.acquire();
    ASSERT_TRUE(a && b);
    (void)(*a)->read();
    (void)(*b)->read();
    (void)(*a)->read();
    // Two reads came from the first SharedSource. Of the three calls on this one, only the first
    // reached the library, so the total is 3 and not 5.
    EXPECT_EQ(library.reads, 3);
    // The other inputs keep a reuse of their own: a temperature read stands in for none of them.
    EXPECT_EQ((*b)->readMeasurements(), library.measurements);
    EXPECT_EQ((*a)->readMeasurements(), library.measurements);
    EXPECT_EQ(library.measures, 1);
    EXPECT_EQ(library.reads, 3);
}

TEST(SharedSource, AFailedOpenIsTriedAgainByTheNextUser) {
    FakeLibrary library;
    library.open = true;  // held elsewhere
    SharedSource shared(library.opener(), 0ns);
    const auto refused = shared.acquire();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "already open");
    // A refused acquire must not count as a user, as nobody would ever release it.
    EXPECT_EQ(shared.users(), 0);
    library.open = false;
    EXPECT_TRUE(shared.acquire());
}

// Users coming and going on several threads: one who comes just as the last one leaves must
// not find the library still open.
TEST(SharedSource, UsersComingAndGoingOnManyThreadsNeverOpenTwice) {
    FakeLibrary library;
    library.readings = {{"k10temp-pci-00c3", "Tctl", 48.0, std::nullopt, std::nullopt, true}};
    SharedSource shared(library.opener(), 0ns);
    std::atomic<int> failures{0};
    {
        // Destroying the vector joins the threads, so the counters checked after this scope are
        // final and no user is left.
        std::vector<std::jthread> users;
        for (int t = 0; t < 4; ++t) {
            users.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    // Released at the end of every round, so the number of users can fall to zero
                    // again and again while other threads are acquiring.
                    auto source = shared.acquire();
                    if (!source || (*source)->read() != library.readings) {
                        ++failures;
                    }
                }
            });
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(library.refusals, 0);
    EXPECT_FALSE(library.open);
}

// The real library under two users: one init, and a clean-up once both have gone, after which
// libsensors opens again.
TEST(SharedSource, SharesOneLibsensorsStateAndCleansItUpAfterTheLast) {
    const auto config = std::filesystem::path(TELVIX_FIXTURES) / "sensors" / "sensors3.conf";
    SharedSource shared(
        [&config]() -> std::expected<std::unique_ptr<SensorSource>, common::Error> {
            // Unwrapped by hand because the opener returns a pointer to the SensorSource base,
            // while open yields one to LibsensorsSource.
            auto source = LibsensorsSource::open(config);
            if (!source) {
                return std::unexpected(source.error());
            }
            return std::move(*source);
        },
        0ns);
    auto first = shared.acquire();
    ASSERT_TRUE(first) << first.error().message;
    auto second = shared.acquire();
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_TRUE((*second)->read());
    // Opening directly, past the shared source, probes whether the library is held: refused with
    // two users and with one, accepted once both are gone.
    EXPECT_FALSE(LibsensorsSource::open(config));
    first->reset();
    EXPECT_FALSE(LibsensorsSource::open(config));
    second->reset();
    EXPECT_TRUE(LibsensorsSource::open(config));
}

}  // namespace
}  // namespace telvix::sensors
