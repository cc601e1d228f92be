#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../gui_test_support.h"

namespace telvix::ui::testing {

// A sleeping child whose command line carries a name no other process has; one that ignores
// SIGTERM when asked.
class NamedChild {
public:
    enum class Terminate { Ends, Ignored };

    explicit NamedChild(Terminate terminate = Terminate::Ends)
        : m_name("telvix-proc-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++s_count)) {
        char* argv[] = {m_name.data(), const_cast<char*>("300"), nullptr};
        if (terminate == Terminate::Ends) {
            if (::posix_spawn(&m_pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) {
                m_pid = -1;
            }
            return;
        }
        // An ignored signal stays ignored across exec.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::signal(SIGTERM, SIG_IGN);
            ::execv("/bin/sleep", argv);
            ::_exit(127);
        }
    }
    ~NamedChild() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    NamedChild(const NamedChild&) = delete;
    NamedChild& operator=(const NamedChild&) = delete;

    pid_t pid() const { return m_pid; }
    const std::string& name() const { return m_name; }
    // The signal that ended it, waiting up to a minute; 0 while it runs.
    int endedBy() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!m_reaped && std::chrono::steady_clock::now() < giveUp) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            } else {
                ::usleep(10'000);
            }
        }
        return m_signal;
    }
    // Whether it still runs, after the moment a signal already sent would take to end it.
    bool running() {
        ::usleep(50'000);
        int status = 0;
        if (!m_reaped && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            m_signal = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
        }
        return !m_reaped;
    }
    // Ends it but leaves it for this process to collect: a zombie, once the kernel says so.
    bool killToZombie() {
        ::kill(m_pid, SIGKILL);
        return waitUntil([this] { return stateLetter() == 'Z'; });
    }
    char stateLetter() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
    }
    // Field 19 of /proc/<pid>/stat.
    int niceValue() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        return std::stoi(field);
    }
    void killAndReap() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }

private:
    static inline int s_count = 0;
    std::string m_name;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_signal = 0;
};

// Answers the modal boxes that come up with the keys in turn, each once the one before has
// gone, noting "objectName: text" of each.
struct Boxes {
    QStringList seen;
    QPointer<QMessageBox> last;
    // Takes a key left unused with it: a box that never came is not waited for past the test.
    QObject owner;

    void answer(std::vector<int> keys) {
        if (keys.empty()) {
            return;
        }
        QTimer::singleShot(0, &owner, [this, keys] {
            waitUntil([this] {
                return last.isNull() &&
                       qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            });
            last = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (last.isNull()) {
                return;
            }
            seen << last->objectName() + QStringLiteral(": ") + last->text();
            QTest::keyClick(last.data(), static_cast<Qt::Key>(keys.front()));
            answer({keys.begin() + 1, keys.end()});
        });
    }
};

// Answers the next modal dialog of type Dialog with answer, once it shows.
template <typename Dialog>
void answerDialog(std::function<void(Dialog&)> answer) {
    QTimer::singleShot(0, [answer] {
        waitUntil(
            [] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; });
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
        }
    });
}

// Acts on the modal dialog named name once it shows, polling rather than waiting in a nested
// loop, where it would keep an earlier dialog's exec() from returning. Gives up after a while.
inline void whenShown(const QString& name, std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act, ticks = 0]() mutable {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = dialog != nullptr && dialog->objectName() == name;
        if (shown || ++ticks > 3000) {
            timer->stop();
            timer->deleteLater();
        }
        if (shown) {
            act(*dialog);
        }
    });
    timer->start();
}

}  // namespace telvix::ui::testing
