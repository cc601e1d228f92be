#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "profile/runner.h"

extern char** environ;

namespace telvix::profile {
namespace {

void BM_RunnerTrue(benchmark::State& state) {
    const Runner runner;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runner.run("true", {}));
    }
}
BENCHMARK(BM_RunnerTrue)->Unit(benchmark::kMicrosecond);

// The floor: start and reap a process with nothing else around it.
void BM_ForkExecWaitTrue(benchmark::State& state) {
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execvp(argv[0], argv);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_ForkExecWaitTrue)->Unit(benchmark::kMicrosecond);

// The same floor with the spawn call the runner uses, to tell its cost from the pipes and poll.
void BM_SpawnWaitTrue(benchmark::State& state) {
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
        int status = 0;
        ::waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_SpawnWaitTrue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace telvix::profile
