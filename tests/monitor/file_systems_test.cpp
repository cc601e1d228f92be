/*
 * Checks how the mounts worth showing are picked out of mountinfo text and how their space is
 * measured. parseMountinfo() splits and decodes the lines, isPseudoFileSystem() judges a single
 * entry, and readRealFileSystems() gives the filtered list for a file. These run on fixed text and
 * fixtures; only statFileSystem() asks the machine the test runs on.
 */
#include "monitor/file_systems.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace telvix::monitor {
namespace {

const std::filesystem::path fixtures = std::filesystem::path(TELVIX_FIXTURES) / "mounts";

TEST(ParseMountinfo, DecodesEscapesAndSkipsTheOptionalFields) {
    const auto mounts = parseMountinfo(
        "46 28 8:17 / /media/me/My\\040Backup\\011Disk rw,relatime shared:40 - exfat /dev/sdb1 rw\n"
        "47 28 0:51 / /mnt/share rw master:9 propagate_from:2 - nfs4 server:/export\\134files rw\n"
        "48 28 0:52 / /mnt/odd\\0 rw - ext4 /dev/sdc1 rw\n");
    ASSERT_TRUE(mounts) << mounts.error().message;
    // Octal escapes become characters: \040 a space, \011 a tab, \134 a backslash. The lines carry
    // one, two and no optional fields before the lone dash, so type and source must be found from
    // the dash and not by a fixed position.
    const std::vector<MountEntry> expected = {
        {"8:17", "/media/me/My Backup\tDisk", "exfat", "/dev/sdb1"},
        {"0:51", "/mnt/share", "nfs4", "server:/export\\files"},
        {"0:52", "/mnt/odd\\0", "ext4", "/dev/sdc1"},  // not a whole escape: kept as it is
    };
    EXPECT_EQ(*mounts, expected);
}

TEST(ParseMountinfo, RefusesLinesThatLackFields) {
    // Besides missing fields, this covers a line without the dash and a device that is not a
    // major:minor pair.
    for (const std::string line :
         {"garbage", "28 1 8:2 / / rw ext4 /dev/sda2 rw", "28 1 8:2 / / rw - ext4",
          "28 1 8:2 / / rw -", "28 1 nodevice / / rw - ext4 /dev/sda2 rw", "28 1 8:2 /"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseMountinfo(line + "\n"));
    }
    EXPECT_FALSE(readRealFileSystems(fixtures / "garbage"));
    EXPECT_FALSE(readRealFileSystems(fixtures / "missing"));
}

TEST(RealFileSystems, LeavesOutPseudoContainerAndSnapMountsAndRepeatsOfADevice) {
    const auto mounts = readRealFileSystems(fixtures / "typical");
    ASSERT_TRUE(mounts) << mounts.error().message;
    std::vector<std::string> points;
    for (const auto& mount : *mounts) {
        points.push_back(mount.mountPoint);
    }
    // Not /proc, /sys, /dev (devtmpfs), tmpfs, devpts, cgroup2, pstore, the second btrfs
    // subvolume and the bind mount of /dev/sda2, the snap, the container's overlay, gvfs.
    const std::vector<std::string> expected = {
        "/", "/boot/efi", "/home", "/media/me/My Backup\tDisk", "/mnt/share", "/run/live/rootfs"};
    // The comparison includes the order of the mounts, not just which ones are kept.
    EXPECT_EQ(points, expected);
}

TEST(IsPseudoFileSystem, ByTypeAndForOverlayAndSquashfsByPlace) {
    // Overlay and squashfs can also hold a real system, so their place decides. The folder must
    // match as a whole name: /var/lib/docker/ counts, /var/lib/dockerish does not. A snap is known
    // by its mount point under /snap or by its source under /var/lib/snapd/snaps, as the
    // /mnt/image row shows.
    const struct {
        MountEntry mount;
        bool pseudo;
    } cases[] = {
        {{"0:5", "/proc", "proc", "proc"}, true},
        {{"0:5", "/tmp", "tmpfs", "tmpfs"}, true},
        {{"0:5", "/sys/fs/cgroup/cpu", "cgroup", "cgroup"}, true},
        {{"0:5", "/var/lib/docker/overlay2/x/merged", "overlay", "overlay"}, true},
        {{"0:5", "/var/lib/dockerish", "overlay", "overlay"}, false},
        {{"0:5", "/", "overlay", "overlay"}, false},
        {{"7:1", "/snap/firefox/1", "squashfs", "/dev/loop1"}, true},
        {{"7:1", "/mnt/image", "squashfs", "/var/lib/snapd/snaps/x_1.snap"}, true},
        {{"7:1", "/run/live/medium", "squashfs", "/dev/loop0"}, false},
        {{"0:40", "/home/me/remote", "fuse.sshfs", "me@host:"}, false},
        {{"8:1", "/", "ext4", "/dev/sda1"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPseudoFileSystem(c.mount), c.pseudo)
            << c.mount.mountPoint << " " << c.mount.type;
    }
}

TEST(StatFileSystem, MeasuresARealFolderAndFailsOnAMissingOne) {
    const auto usage = statFileSystem(std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(usage) << usage.error().message;
    // The sizes depend on the machine, so only bounds that hold on any of them are checked.
    EXPECT_GT(usage->size, 0u);
    EXPECT_LE(usage->used, usage->size);
    EXPECT_LE(usage->available, usage->size);
    EXPECT_FALSE(statFileSystem("/telvix/no/such/folder"));
}

}  // namespace
}  // namespace telvix::monitor
