// Load that moves, for bench/measure_overhead.sh: each worker thread spins or sleeps for spans
// of random length, so that the machine's load and each core's share change from one sample to
// the next as on a machine in use. Seeded, so that two runs load the machine alike. Runs until
// it is killed.
//
// Usage: telvix_moving_load [workers (4)] [seed (1)] [busy share of the time (0.5)]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Spans from a tenth of a second to well past a sampling period, so a core's share lands
// anywhere between idle and busy rather than on the same average every half second.
constexpr int kShortestSpanMs = 100;
constexpr int kLongestSpanMs = 1500;

void spin(std::chrono::steady_clock::duration span) {
    const auto until = std::chrono::steady_clock::now() + span;
    volatile unsigned long work = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 1000; ++i) {
            work = work + 1;
        }
    }
}

[[noreturn]] void work(unsigned seed, double busyShare) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> spanMs(kShortestSpanMs, kLongestSpanMs);
    std::bernoulli_distribution busy(busyShare);
    for (;;) {
        const std::chrono::milliseconds span(spanMs(random));
        if (busy(random)) {
            spin(span);
        } else {
            std::this_thread::sleep_for(span);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int workers = argc > 1 ? std::atoi(argv[1]) : 4;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const double busyShare = argc > 3 ? std::strtod(argv[3], nullptr) : 0.5;
    if (workers < 1 || busyShare < 0 || busyShare > 1) {
        std::fprintf(stderr, "usage: %s [workers >= 1] [seed] [busy share 0..1]\n", argv[0]);
        return 2;
    }
    std::vector<std::jthread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back(work, seed + static_cast<unsigned>(i), busyShare);
    }
}
