/*
 * Carries out a parsed request and hands its answer to a sink as frames. carryOut picks the branch
 * by the request's type: profile rows run one after another and each is passed on when finished,
 * while a signal or nice request yields one frame built from its result. One AnswerBudget is
 * shared by the rows of a profile answer and cuts their texts to keep the total within
 * maxFrameBody.
 */
#include "privileged/helper.h"

#include <fstream>
#include <optional>
#include <string>

#include "privileged/answer.h"
#include "process/display_text.h"
#include "process/pid_parse.h"
#include "profile/runner.h"
#include "profile/tool_path.h"

namespace telvix::privileged {
namespace {

std::string_view tagOf(process::SignalError::Kind kind) {
    using Kind = process::SignalError::Kind;
    // The client's processAnswer compares against these words, so a tag changed here has to change
    // there too.
    switch (kind) {
        case Kind::Gone:
            return "gone";
        case Kind::Exited:
            return "exited";
        case Kind::Protected:
            return "protected";
        case Kind::NotAllowed:
            return "not-allowed";
        case Kind::Failed:
            break;
    }
    return "failed";
}

void answerProfile(const ProfileRequest& request, const FrameSink& sink, std::stop_token stop) {
    const profile::Runner runner{.UseSudo = false,
                                 .Timeout = profile::commandTimeout,
                                 .Stop = stop,
                                 .SystemFolders = profile::searchFolders(safePath, {})};
    AnswerBudget budget(request.rows.size());
    for (const profile::Command* row : request.rows) {
        const std::string text = budget.fit(profile::runCommand(runner, *row));
        std::string frame;
        appendFrame(frame, row->name, text);
        // The frame is handed over before the stop is looked at, so a row already collected is
        // still passed on; either condition keeps the next tool from starting.
        if (!sink(frame) || stop.stop_requested()) {
            return;
        }
    }
}

std::optional<process::StatFields> statOf(const char* procRoot, pid_t pid) {
    // One line; a process that ends between the open and the read gives none (read directly,
    // its buffer would throw).
    std::ifstream in(std::string(procRoot) + "/" + std::to_string(pid) + "/stat", std::ios::binary);
    std::string text;
    auto stat = std::getline(in, text) ? process::parseStat(text) : std::nullopt;
    return stat && stat->pid == pid ? stat : std::nullopt;
}

// The kernel's name of the process, for the messages: the caller's own is never taken.
std::string nameOf(const char* procRoot, pid_t pid) {
    const auto stat = statOf(procRoot, pid);
    return stat ? process::escapeForDisplay(stat->comm) : "process";
}

std::string processFrame(const std::expected<void, process::SignalError>& done) {
    std::string frame;
    if (done) {
        appendFrame(frame, "done", "");
    } else {
        appendFrame(frame, tagOf(done.error().kind), done.error().message);
    }
    return frame;
}

}  // namespace

// Sets aside the frame overhead and a cut line for each row up front, so m_left counts report text
// alone.
AnswerBudget::AnswerBudget(std::size_t rows)
    : m_left(maxFrameBody - rows * (frameOverhead + cutLineSize)) {}

std::string AnswerBudget::fit(std::string text) {
    if (text.size() <= m_left) {
        m_left -= text.size();
        return text;
    }
    // With 100 bytes left, a text of 60 leaves 40, and a following one of 50 is cut to at most 40.
    // The line added below is not deducted from m_left, because the constructor already set its
    // size aside.
    text.resize(process::leadingCharacters(text, m_left).size());
    m_left -= text.size();
    text += '\n';
    text += profile::truncatedLine;
    return text;
}

void carryOut(const Request& request, const FrameSink& sink, std::stop_token stop,
              const char* procRoot) {
    if (const auto* profileRequest = std::get_if<ProfileRequest>(&request)) {
        answerProfile(*profileRequest, sink, stop);
    } else if (const auto* signalRequest = std::get_if<SignalRequest>(&request)) {
        const pid_t pid = signalRequest->key.pid;
        // The name is looked up by PID alone and serves the messages; the key is passed whole to
        // identify the process. The sink's result can be ignored, as no work follows this single
        // frame.
        sink(processFrame(process::sendSignal(procRoot, signalRequest->key, nameOf(procRoot, pid),
                                              signalRequest->signal)));
    } else if (const auto* niceRequest = std::get_if<NiceRequest>(&request)) {
        const pid_t pid = niceRequest->key.pid;
        sink(processFrame(process::setNice(procRoot, niceRequest->key, nameOf(procRoot, pid),
                                           niceRequest->nice)));
    }
}

}  // namespace telvix::privileged
