// A crowd of processes that moves, for measuring a process list at thousands of processes:
// forks children until the machine holds about the given number of processes, and keeps them
// there until it is killed. Most children sleep; now and then one wakes and spins for a few
// milliseconds (its CPU share and state change), one exits and a new one takes its place (a new
// PID), and one is stopped for a few seconds. The crowd as a whole costs about a third of a core.
// Seeded, so that two runs move alike.
//
// Usage: telvix_process_crowd [processes (5000)] [seed (1)]
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Mean sleep of 30 s with a fifth of the wake-ups spinning 11 ms: at 5,000 children about 33
// spins a second, a third of a core.
constexpr int kShortestSleepMs = 5000;
constexpr int kLongestSleepMs = 55000;
constexpr double kSpinShare = 0.2;
constexpr int kShortestSpinMs = 2;
constexpr int kLongestSpinMs = 20;
// Of the wake-ups, this share ends the child: about 3 new PIDs a second at 5,000.
constexpr double kExitShare = 0.02;
constexpr auto kStoppedFor = std::chrono::seconds(4);

std::size_t processesNow() {
    std::size_t count = 0;
    if (DIR* folder = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(folder)) {
            count += entry->d_name[0] >= '1' && entry->d_name[0] <= '9' ? 1 : 0;
        }
        ::closedir(folder);
    }
    return count;
}

void spin(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    volatile unsigned long work = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 1000; ++i) {
            work = work + 1;
        }
    }
}

[[noreturn]] void child(unsigned seed) {
    // Ends with the crowd, however the crowd ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sleepMs(kShortestSleepMs, kLongestSleepMs);
    std::uniform_int_distribution<int> spinMs(kShortestSpinMs, kLongestSpinMs);
    std::uniform_real_distribution<double> chance(0, 1);
    // The first wake-ups spread over the whole range, so the crowd does not wake at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs(random) - kShortestSleepMs));
    for (;;) {
        const double roll = chance(random);
        if (roll < kExitShare) {
            ::_exit(0);
        }
        if (roll < kExitShare + kSpinShare) {
            spin(std::chrono::milliseconds(spinMs(random)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs(random)));
    }
}

volatile sig_atomic_t g_stop = 0;

}  // namespace

int main(int argc, char** argv) {
    const long wanted = argc > 1 ? std::atol(argv[1]) : 5000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    if (wanted <= 0) {
        std::fprintf(stderr, "usage: %s [processes] [seed]\n", argv[0]);
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = [](int) { g_stop = 1; };
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);

    std::mt19937 random(seed);
    std::vector<pid_t> children;
    unsigned born = 0;
    const auto fork = [&] {
        const unsigned childSeed = seed * 1000003u + born++;
        const pid_t pid = ::fork();
        if (pid == 0) {
            child(childSeed);
        }
        if (pid > 0) {
            children.push_back(pid);
        }
    };
    const std::size_t present = processesNow();
    for (auto i = present; i < static_cast<std::size_t>(wanted); ++i) {
        fork();
    }
    std::fprintf(stderr, "process crowd: %zu children, %zu processes in all\n", children.size(),
                 processesNow());

    std::deque<std::pair<pid_t, std::chrono::steady_clock::time_point>> stopped;
    while (g_stop == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Every child that exited is replaced, under a new PID.
        for (pid_t pid; (pid = ::waitpid(-1, nullptr, WNOHANG)) > 0;) {
            std::erase(children, pid);
            fork();
        }
        const auto now = std::chrono::steady_clock::now();
        while (!stopped.empty() && now - stopped.front().second >= kStoppedFor) {
            ::kill(stopped.front().first, SIGCONT);
            stopped.pop_front();
        }
        if (!children.empty()) {
            const pid_t pid = children[random() % children.size()];
            ::kill(pid, SIGSTOP);
            stopped.emplace_back(pid, now);
        }
    }
    for (const pid_t pid : children) {
        ::kill(pid, SIGKILL);
    }
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    return 0;
}
