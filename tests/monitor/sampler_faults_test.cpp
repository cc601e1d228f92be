/*
 * Breaks the files under a running sampler and checks that it keeps sending records with zeros,
 * then recovers once good files return. The memory figure serves as the marker: the test reads
 * records until RAM shows that a switch of the root has arrived.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "monitor/sampler.h"
#include "proc_root.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

// A sampler with a short period on root. A watchdog closes the queue should the sampler stop
// sending, so the test fails instead of hanging.
class Sampling {
public:
    explicit Sampling(const ProcRoot& root) : m_reader({root.path(), root.path()}) {}
    // Closing the queue releases a sampler that is still handing over a record nobody will
    // receive. m_sampler is declared last, so it is joined first, while the queue and the reader
    // it uses still exist.
    ~Sampling() {
        m_sampler.request_stop();
        m_out.close();
    }

    std::optional<Stats> next() { return m_out.receive(); }

private:
    Sampler m_reader;
    common::Handoff<Stats> m_out;
    std::jthread m_watchdog{[this](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate stays false, so the wait ends only by a stop request or after one minute,
        // counted over the whole life of this object and not per record.
        if (!wake.wait_for(lock, stop, 1min, [] { return false; })) {
            m_out.close();
        }
    }};
    std::jthread m_sampler{[this](std::stop_token stop) { Start(stop, m_out, m_reader, 20ms); }};
};

// Faults appear while the sampler runs on good files, after it has its baselines.
TEST(SamplerFaults, BrokenFilesGiveZerosAndTheSamplerCarriesOn) {
    // A file below each name turns stat, meminfo and net/dev into folders, which exist but have no
    // text.
    const std::map<std::string, std::string> folders = {
        {"stat/x", ""}, {"meminfo/x", ""}, {"net/dev/x", ""}};
    for (const std::string fault : {"missing", "folders", "empty", "garbage", "truncated"}) {
        SCOPED_TRACE(fault);
        ProcRoot root;
        root.showFixture("typical");
        Sampling sampling(root);
        // Gives false once the queue is closed, so a sampler that went silent fails the assertion.
        const auto untilRam = [&](auto wanted) {
            while (const auto record = sampling.next()) {
                if (wanted(record->RAM)) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(untilRam([](double ram) { return ram > 0; }));

        if (fault == "missing") {
            root.showFiles({});
        } else if (fault == "folders") {
            root.showFiles(folders);
        } else {
            root.showFixture(fault);
        }
        ASSERT_TRUE(untilRam([](double ram) { return ram == 0; }));
        // The switch can fall in the middle of a sample, so the zeros are checked on the records
        // after the first one without memory.
        for (int i = 0; i < 3; ++i) {
            const auto record = sampling.next();
            ASSERT_TRUE(record);
            EXPECT_EQ(record->CPU, 0);
            EXPECT_EQ(record->RAM, 0);
            EXPECT_EQ(record->NetUpBps, 0);
            EXPECT_EQ(record->NetDownBps, 0);
            EXPECT_FALSE(record->TS.isZero());
        }

        root.showFixture("typical_later");
        ASSERT_TRUE(untilRam([](double ram) { return ram > 0; }));
    }
}

}  // namespace
}  // namespace telvix::monitor
