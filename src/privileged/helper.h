#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "privileged/answer.h"
#include "privileged/request.h"
#include "profile/runner.h"

namespace telvix::privileged {

// The folders the helper finds tools in, whatever the caller's environment said: the system's
// own, none a user or a local administrator's group may write to.
inline constexpr std::string_view safePath = "/usr/sbin:/usr/bin:/sbin:/bin";

// Keeps the rows of one profile answer within maxFrameBody bytes together, frames included,
// so a caller that reads one stream of that size gets the whole answer.
class AnswerBudget {
public:
    // A frame's tag, length and line ends.
    static constexpr std::size_t frameOverhead = maxTagSize + 12;
    static constexpr std::size_t cutLineSize = profile::truncatedLine.size() + 1;

    explicit AnswerBudget(std::size_t rows);

    // text whole while it fits what is left, else cut at a character boundary and ended with
    // the line that says so. Called once per row.
    std::string fit(std::string text);

private:
    std::size_t m_left;
};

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
