/*
 * Builds a temporary folder laid out like /proc, so that code reading processes can be run on
 * chosen ones. A FakeProcess is rendered as kernel text by statLine and statusText, and add puts
 * the result on disk through write, which creates the process's folder as needed. A process can
 * then lose one file, have all its files emptied, or vanish with its folder. The files are the
 * whole state: nothing is remembered in memory but the root path.
 */
#include "proc_tree.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace telvix::process {

using namespace std::string_literals;

std::string statLine(const FakeProcess& p) {
    // The state is appended as a character and not passed through n, which would turn 'S' into 83.
    // The PID also serves as process group and session. The 18446744073709551615 after the
    // resident size is the mark by which the ParseStat test finds where that field ends.
    const auto n = [](auto value) { return std::to_string(value); };
    // pid (comm) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
    // utime stime cutime cstime priority nice num_threads itrealvalue starttime vsize rss, then
    // 28 more fields of newer kernels.
    return n(p.pid) + " (" + p.comm + ") " + p.state + " " + n(p.ppid) + " " + n(p.pid) + " " +
           n(p.pid) + " " + n(p.tty) + " -1 " + n(p.flags) + " 1500 0 12 0 " + n(p.utime) + " " +
           n(p.stime) + " " + n(p.cutime) + " " + n(p.cstime) + " " + n(p.priority) + " " +
           n(p.nice) + " " + n(p.threads) + " 0 " + n(p.startTicks) + " " + n(p.virtualBytes) +
           " " + n(p.residentPages) +
           " 18446744073709551615 1 1 0 0 0 0 0 4096 16387 0 0 0 17 1 0 0 0 0 0 0 0 0 0 0 0 0 "
           "0\n";
}

ProcTree::ProcTree() {
    // mkdtemp replaces the six X in place, so base holds the real path only after the call, and
    // m_root is set from it then.
    std::string base = (std::filesystem::temp_directory_path() / "telvix-ptree-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_root = base;
    std::ofstream(m_root / "stat")
        << "cpu  1 2 3 4 5 6 7 8 0 0\nintr 1\nctxt 9\nbtime " << kBootSeconds << "\nprocesses 5\n";
    // Like the real /proc, the root has entries that are not PIDs. "self" is a plain folder until
    // setLastPid puts a link in its place.
    std::filesystem::create_directory(m_root / "self");
    std::filesystem::create_directory(m_root / "sys");
}

ProcTree::~ProcTree() {
    // The overload with an error code does not throw when a file cannot be removed, which matters
    // in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

namespace {

// pid is the ID the folder goes by, and p.pid the process it belongs to; they differ just for a
// thread. The name is cut at its first newline, so that it cannot add a line of its own to the
// file.
std::string statusText(const FakeProcess& p, pid_t pid) {
    const auto uid = std::to_string(p.uid);
    return "Name:\t" + p.comm.substr(0, p.comm.find('\n')) + "\nUmask:\t0022\nState:\t" + p.state +
           "\nTgid:\t" + std::to_string(p.pid) + "\nPid:\t" + std::to_string(pid) + "\nUid:\t" +
           uid + "\t" + uid + "\t" + uid + "\t" + uid + "\nGid:\t100\t100\t100\t100\n" +
           "Threads:\t" + std::to_string(p.threads) + "\n";
}

}  // namespace

// Run time is counted at 10 ms a tick. With utime 30, stime 10 and startTicks 5010 it is
// 400,000,000 + 5010 + 1 = 400005011. The 1 keeps it above zero, which parseRunTime takes as
// unknown.
void ProcTree::add(const FakeProcess& p) {
    write(p.pid, "stat", statLine(p));
    write(p.pid, "status", statusText(p, p.pid));
    write(p.pid, "cmdline", p.cmdline);
    // The main thread's run time in nanoseconds moves with the CPU time, and a reused PID's
    // differs from its predecessor's even at equal times.
    write(p.pid, "schedstat",
          std::to_string((p.utime + p.stime) * 10'000'000 + p.startTicks + 1) + " 0 1\n");
}

void ProcTree::addMany(int count, pid_t first) {
    for (int i = 0; i < count; ++i) {
        FakeProcess p;
        p.pid = first + i;
        p.comm = "worker-" + std::to_string(i % 97);
        p.utime = static_cast<std::uint64_t>(i) * 3;
        p.stime = static_cast<std::uint64_t>(i);
        p.startTicks = 5000 + static_cast<std::uint64_t>(i);
        p.uid = i % 3 == 0 ? 0 : 1000;
        // The s suffix keeps the NULs inside the literal, and the last one ends the final
        // argument, as in a real cmdline.
        p.cmdline = "/usr/bin/worker\0--id\0"s + std::to_string(i) + '\0';
        add(p);
        // The files only some columns read.
        write(p.pid, "io",
              "rchar: 1\nwchar: 1\nsyscr: 1\nsyscw: 1\nread_bytes: " + std::to_string(i * 4096) +
                  "\nwrite_bytes: 0\ncancelled_write_bytes: 0\n");
        write(p.pid, "statm", "2560 256 128 10 0 300 0\n");
        write(p.pid, "cgroup", "0::/system.slice/worker-" + std::to_string(i % 7) + ".service\n");
    }
}

void ProcTree::write(pid_t pid, std::string_view file, std::string_view text) {
    const auto folder = m_root / std::to_string(pid);
    // Does nothing if the folder is there already, so a file can be written for a PID that was
    // never added.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file, std::ios::binary | std::ios::trunc) << text;
}

void ProcTree::removeFile(pid_t pid, std::string_view file) {
    std::filesystem::remove(m_root / std::to_string(pid) / file);
}

void ProcTree::end(pid_t pid) {
    for (const auto& file : std::filesystem::directory_iterator(m_root / std::to_string(pid))) {
        // Shrinking the file instead of deleting it keeps it the same file, so a descriptor opened
        // earlier reads empty as well.
        std::filesystem::resize_file(file.path(), 0);
    }
}

void ProcTree::remove(pid_t pid) {
    std::filesystem::remove_all(m_root / std::to_string(pid));
}

void ProcTree::setLastPid(pid_t lastPid) {
    // The link cannot be made while the folder has the name, so the folder goes first; later calls
    // find the link and just rewrite loadavg. The target is a bare number, resolved inside the
    // tree: "self" leads to this process's folder there, if one was added.
    if (!std::filesystem::is_symlink(m_root / "self")) {
        std::filesystem::remove(m_root / "self");
        std::filesystem::create_directory_symlink(std::to_string(::getpid()), m_root / "self");
    }
    std::ofstream(m_root / "loadavg", std::ios::trunc)
        << "0.50 0.40 0.30 2/300 " << lastPid << "\n";
}

void ProcTree::addThread(pid_t thread, const FakeProcess& process) {
    // Only stat takes the thread's ID as its own. For thread 815 of process 812, stat begins with
    // 815, while status says Tgid 812 and Pid 815, which is how a reader can tell it from a
    // process.
    FakeProcess own = process;
    own.pid = thread;
    write(thread, "stat", statLine(own));
    write(thread, "status", statusText(process, thread));
    write(thread, "schedstat", "1000 0 1\n");
    write(thread, "cmdline", process.cmdline);
}

}  // namespace telvix::process
