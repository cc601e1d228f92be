// The privileged helper: run as root through pkexec, it carries out one request of the fixed
// set in privileged/request.h and answers on standard output in the frames of
// privileged/answer.h. Exit status: 0 answered, 2 the request was refused (the reason on
// standard error, nothing on standard output), 1 the answer could not be written.
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "privileged/helper.h"
#include "privileged/request.h"

namespace {

using telvix::common::UniqueFd;

constexpr int refused = 2;
constexpr int unanswered = 1;

// Only what this program opens itself: descriptors leaked by whoever started it are closed, and
// the three standard ones exist, so nothing it opens later can be taken for one of them.
void settleDescriptors() {
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            const int opened = ::open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

// A locale name with a "/" would be a path to locale files of the caller's choosing.
bool plainLocaleName(std::string_view name) {
    return !name.empty() && !name.starts_with('.') && std::ranges::all_of(name, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' ||
               c == '-';
    });
}

// pkexec sets PKEXEC_UID to the caller's user ID; anything else there means someone other
// than pkexec made the environment.
bool plausibleCaller() {
    const char* uid = std::getenv("PKEXEC_UID");
    if (uid == nullptr) {
        return ::getuid() == 0;  // root running the helper directly
    }
    const std::string_view digits(uid);
    return !digits.empty() && digits.size() <= 10 &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

// pkexec already gives a minimal environment; this one holds nothing a caller chose.
void settleEnvironment() {
    const char* lang = std::getenv("LANG");
    const std::string keptLang = lang != nullptr && plainLocaleName(lang) ? lang : "";
    ::clearenv();
    ::setenv("PATH", std::string(telvix::privileged::safePath).c_str(), 1);
    if (!keptLang.empty()) {
        ::setenv("LANG", keptLang.c_str(), 1);
    }
    ::umask(022);
    [[maybe_unused]] const int rc = ::chdir("/");
}

// The caller may not signal a process that runs as root: when it gives up on the answer it
// closes its end of standard output, and this ends the work at once.
class HangUpWatch {
public:
    explicit HangUpWatch(std::stop_source& source) : m_wake(::eventfd(0, EFD_CLOEXEC)) {
        // Without a way to wake it the watch could never be joined: the work then ends at the
        // first frame that cannot be written instead.
        if (!m_wake) {
            return;
        }
        m_thread = std::jthread([this, &source] {
            pollfd fds[2] = {{STDOUT_FILENO, 0, 0}, {m_wake.get(), POLLIN, 0}};
            while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
            }
            if (fds[0].revents != 0) {
                source.request_stop();
            }
        });
    }
    ~HangUpWatch() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake.get(), &one, sizeof one);
    }
    HangUpWatch(const HangUpWatch&) = delete;
    HangUpWatch& operator=(const HangUpWatch&) = delete;

private:
    UniqueFd m_wake;
    std::jthread m_thread;
};

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // No core file of root's memory, whatever limits the caller set.
    ::prctl(PR_SET_DUMPABLE, 0);
    settleDescriptors();
    if (!plausibleCaller()) {
        std::fputs("refused: not started by pkexec\n", stderr);
        return refused;
    }
    settleEnvironment();
    // A reader that went away is an error of write(), not the end of this program.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const auto request = telvix::privileged::parseRequest(args);
    if (!request) {
        std::fprintf(stderr, "refused: %s\n", request.error().c_str());
        return refused;
    }
    std::stop_source stop;
    bool written = true;
    {
        const HangUpWatch watch(stop);
        telvix::privileged::carryOut(
            *request, [&written](std::string_view frame) { return written = writeAll(frame); },
            stop.get_token());
    }
    return written ? 0 : unanswered;
}
