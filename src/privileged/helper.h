#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "privileged/request.h"

namespace telvix::privileged {

// The folders the helper finds tools in, whatever the caller's environment said: the system's
// own, none a user or a local administrator's group may write to.
inline constexpr std::string_view safePath = "/usr/sbin:/usr/bin:/sbin:/bin";

// Receives each frame of the answer as soon as it is made; false when it could not be passed
// on, which ends the work.
using FrameSink = std::function<bool(std::string_view frame)>;

// Carries out request and hands its answer, frame by frame, to sink. Profile rows run one after
// another with the collection's deadline per row; the whole answer stays within 16 MiB, so a
// caller that reads one stream of that size gets all of it. A stop request kills the running
// tool and ends the work. procRoot is where the processes are looked up (/proc). Blocks.
void carryOut(const Request& request, const FrameSink& sink, std::stop_token stop,
              const char* procRoot = "/proc");

}  // namespace telvix::privileged
