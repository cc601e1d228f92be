#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace telvix::profile::testing {

inline pid_t readPid(const std::string& path) {
    pid_t pid = 0;
    std::ifstream(path) >> pid;
    return pid;
}

// A process that is gone, or a zombie nobody reaped yet.
inline bool isGone(pid_t pid) {
    if (::kill(pid, 0) != 0) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return true;  // it ended between the two looks
    }
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Polls until done holds; false only when it still does not after a minute, which on any
// machine means it never will.
template <typename Done>
bool eventually(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A killed process may take a moment to go.
inline bool endsSoon(pid_t pid) {
    return eventually([pid] { return isGone(pid); });
}

// Each test gets a folder of its own scripts, searched first along PATH.
class ScriptFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "telvix-runner-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        ::setenv("PATH", (m_dir + ":" + m_path).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", m_path.c_str(), 1);
        std::filesystem::remove_all(m_dir);
    }

    std::string file(const std::string& name) const { return m_dir + "/" + name; }

    // A /bin/sh script on PATH; $DIR in the body is the test's folder.
    void script(const std::string& name, const std::string& body, mode_t mode = 0755) const {
        std::ofstream(file(name)) << "#!/bin/sh\nDIR='" << m_dir << "'\n" << body << "\n";
        ASSERT_EQ(::chmod(file(name).c_str(), mode), 0);
    }

    std::string m_dir;
    std::string m_path;
};

}  // namespace telvix::profile::testing
