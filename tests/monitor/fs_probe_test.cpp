#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "monitor/file_systems.h"

namespace telvix::monitor {
namespace {

using namespace std::chrono_literals;

// A stat that answers at once for every path but one, which hangs until released, like a
// dead network share.
struct HangingShare {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;  // guarded by mutex
    int asked = 0;          // guarded by mutex
    int answered = 0;       // guarded by mutex

    int timesAsked() {
        std::lock_guard lock(mutex);
        return asked;
    }

    // Lets the hung calls return, and waits until every one that began has.
    void release() {
        std::unique_lock lock(mutex);
        released = true;
        changed.notify_all();
        changed.wait(lock, [&] { return asked > 0 && answered == asked; });
    }
};

FsUsageProbe::Stat statWith(const std::shared_ptr<HangingShare>& share) {
    return [share](const std::string& path) -> std::expected<FsUsage, common::Error> {
        if (path == "/gone") {
            return std::unexpected(common::Error{"No such file or directory"});
        }
        if (path == "/proc") {
            return FsUsage{};
        }
        if (path != "/mnt/share") {
            return FsUsage{1000, 400, 500};
        }
        std::unique_lock lock(share->mutex);
        ++share->asked;
        share->changed.notify_all();
        share->changed.wait(lock, [&] { return share->released; });
        ++share->answered;
        share->changed.notify_all();
        return FsUsage{9000, 1000, 8000};
    };
}

const std::vector<MountEntry> mounts = {{"8:1", "/", "ext4", "/dev/sda1"},
                                        {"0:50", "/mnt/share", "nfs4", "server:/x"},
                                        {"8:2", "/gone", "ext4", "/dev/sda2"},
                                        {"0:5", "/proc", "fuse.unknown", "x"}};

TEST(FsUsageProbe, AHungMountIsNotRespondingWithinTheDeadlineAndIsNotAskedAgainMeanwhile) {
    const auto share = std::make_shared<HangingShare>();
    // Long enough for the answers that come at once to come on a loaded machine.
    FsUsageProbe probe(statWith(share), 2s);

    const auto rows = probe.probe(mounts);
    ASSERT_EQ(rows.size(), 3u);  // the size-0 file system is left out
    EXPECT_EQ(rows[0].state, FileSystem::State::ok);
    EXPECT_EQ(rows[0].usage, (FsUsage{1000, 400, 500}));
    EXPECT_EQ(rows[1].mount.mountPoint, "/mnt/share");
    EXPECT_EQ(rows[1].state, FileSystem::State::notResponding);
    EXPECT_EQ(rows[2].state, FileSystem::State::failed);
    EXPECT_EQ(rows[2].error, "No such file or directory");

    const auto again = probe.probe(mounts);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].state, FileSystem::State::notResponding);
    EXPECT_LE(share->timesAsked(), 1);

    // Once the share answers, its late answer is shown, and the next refresh asks afresh.
    share->release();
    const auto answered = probe.probe(mounts);
    ASSERT_EQ(answered.size(), 3u);
    EXPECT_EQ(answered[1].state, FileSystem::State::ok);
    EXPECT_EQ(answered[1].usage, (FsUsage{9000, 1000, 8000}));
    EXPECT_EQ(share->timesAsked(), 1);
    probe.probe(mounts);
    EXPECT_EQ(share->timesAsked(), 2);
}

TEST(FsUsageProbe, AStopEndsTheWaitBeforeTheDeadline) {
    const auto share = std::make_shared<HangingShare>();
    FsUsageProbe probe(statWith(share), std::chrono::hours(1));
    std::stop_source stop;
    const std::jthread stopper([&] {
        std::unique_lock lock(share->mutex);
        share->changed.wait(lock, [&] { return share->asked > 0; });
        lock.unlock();
        stop.request_stop();
    });
    // Only the share: whether an answer that comes at once beats the stop is up to the machine.
    const auto rows = probe.probe({mounts[1]}, stop.get_token());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, FileSystem::State::notResponding);
    share->release();
}

TEST(FsUsageProbe, AProbeDestroyedWhileAMountHangsLeavesNothingDangling) {
    const auto share = std::make_shared<HangingShare>();
    {
        FsUsageProbe probe(statWith(share), 20ms);
        EXPECT_EQ(probe.probe(mounts)[1].state, FileSystem::State::notResponding);
    }
    share->release();
    EXPECT_EQ(share->timesAsked(), 1);
}

}  // namespace
}  // namespace telvix::monitor
