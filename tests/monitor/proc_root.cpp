/*
 * Builds a temporary folder with a link named proc in it and points that link at fixtures, freshly
 * written files or named pipes. Each change ends in show, called once the new folder is complete,
 * so a reader does not meet a half-written set. Written sets get numbered folders of their own,
 * which stay until the destructor removes the whole base.
 */
#include "proc_root.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace telvix::monitor {

ProcRoot::ProcRoot() {
    // mkdtemp replaces the X's in place, so the string has to be writable and holds the real name
    // afterwards.
    std::string base = (std::filesystem::temp_directory_path() / "telvix-proc-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_base = base;
    m_root = m_base / "proc";
    show(m_base / "nothing");
}

ProcRoot::~ProcRoot() {
    std::error_code ignored;
    // remove_all deletes the link without following it, so the fixtures stay; the error code keeps
    // a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_base, ignored);
}

void ProcRoot::showFixture(std::string_view name) {
    show(std::filesystem::path(TELVIX_FIXTURES) / "proc" / name);
}

void ProcRoot::showFiles(const std::map<std::string, std::string>& files) {
    const auto folder = m_base / ("files" + std::to_string(++m_generation));
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) {
        const auto file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    show(folder);
}

void ProcRoot::showPipes(const std::vector<std::string>& names) {
    const auto folder = m_base / ("pipes" + std::to_string(++m_generation));
    for (const std::string& name : names) {
        const auto pipe = folder / name;
        std::filesystem::create_directories(pipe.parent_path());
        if (::mkfifo(pipe.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot make a named pipe");
        }
    }
    show(folder);
}

bool ProcRoot::feedPipes(const std::map<std::string, std::string>& texts,
                         std::chrono::milliseconds patience) {
    std::map<std::string, std::string> waiting = texts;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!waiting.empty()) {
        for (auto it = waiting.begin(); it != waiting.end();) {
            // Without a reader, a non-blocking open for writing fails at once.
            const int fd = ::open((m_root / it->first).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Any failed open counts as not ready yet, so a name without a pipe ends in the
            // timeout.
            if (fd < 0) {
                ++it;
                continue;
            }
            const bool written = ::write(fd, it->second.data(), it->second.size()) ==
                                 static_cast<ssize_t>(it->second.size());
            ::close(fd);
            if (!written) {
                return false;
            }
            it = waiting.erase(it);
        }
        // Checked after a full pass, so even a patience of zero tries each pipe once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return waiting.empty();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ProcRoot::show(const std::filesystem::path& folder) {
    const auto link = m_base / "next";
    // A link cannot be created over an existing name, so it is made as "next" and renamed over the
    // root. The rename also frees "next" for the following switch, so two switches must not
    // overlap.
    std::filesystem::create_directory_symlink(folder, link);
    std::filesystem::rename(link, m_root);
}

}  // namespace telvix::monitor
