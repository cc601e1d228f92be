#pragma once

#include <cstdio>
#include <cstdlib>

namespace telvix::fuzz {

// A broken invariant aborts, so libFuzzer records the input as a crash.
inline void check(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", invariant);
        std::abort();
    }
}

}  // namespace telvix::fuzz
