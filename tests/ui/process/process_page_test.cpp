#include "ui/process/process_page.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <string>

#include "../gui_test_support.h"
#include "process/process_reader.h"
#include "ui/process/process_table_model.h"

namespace telvix::ui {
namespace {

using testing::find;
using testing::testApp;
using testing::waitUntil;

// A sleeping child whose command line carries a name no other process has.
class NamedChild {
public:
    NamedChild()
        : m_name("telvix-proc-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(++s_count)) {
        char* argv[] = {m_name.data(), const_cast<char*>("300"), nullptr};
        if (::posix_spawn(&m_pid, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) {
            m_pid = -1;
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
    // The signal that ended it, waiting up to a few seconds; 0 while it runs.
    int endedBy() {
        for (int i = 0; i < 300 && !m_reaped; ++i) {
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

    void answer(std::vector<int> keys) {
        if (keys.empty()) {
            return;
        }
        QTimer::singleShot(0, [this, keys] {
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

class ProcessPageTest : public ::testing::Test {
protected:
    void refresh() { page.showProcesses(reader.read()); }
    void filterFor(const std::string& text) {
        auto* filter = find<QLineEdit>(&page, "procFilter");
        filter->clear();
        QTest::keyClicks(filter, QString::fromStdString(text));
    }
    int rows() const { return page.view()->model()->rowCount(); }
    void selectFirstRow() {
        auto* view = page.view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center());
    }

    QApplication& app = testApp();  // before any widget
    process::ProcessReader reader;
    ProcessPage page;
};

TEST_F(ProcessPageTest, EndProcessConfirmedEndsTheFilteredProcessAndItLeavesTheList) {
    NamedChild child;
    ASSERT_GT(child.pid(), 0);
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(waitUntil([&] {
        refresh();
        filterFor(child.name());
        return rows() == 1;
    }));
    EXPECT_EQ(page.view()->model()->index(0, ProcessTableModel::Pid).data().toInt(), child.pid());
    auto* end = find<QPushButton>(&page, "procEndBtn");
    EXPECT_FALSE(end->isEnabled());
    selectFirstRow();
    ASSERT_TRUE(end->isEnabled());

    Boxes boxes;
    boxes.answer({Qt::Key_Return});
    QTest::mouseClick(end, Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0], QStringLiteral("procConfirm: End sleep (") +
                                 QString::number(child.pid()) + QStringLiteral(")?"));
    EXPECT_EQ(child.endedBy(), SIGTERM);
    refresh();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(page.view()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(end->isEnabled());
}

TEST_F(ProcessPageTest, EscapeCancelsAndTheProcessRuns) {
    NamedChild child;
    ASSERT_TRUE(waitUntil([&] {
        refresh();
        filterFor(child.name());
        return rows() == 1;
    }));
    page.show();
    selectFirstRow();
    Boxes boxes;
    boxes.answer({Qt::Key_Escape});
    QTest::mouseClick(find<QPushButton>(&page, "procKillBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("procConfirm: Kill sleep (")));
    ::usleep(50'000);
    int status = 0;
    EXPECT_EQ(::waitpid(child.pid(), &status, WNOHANG), 0);
    refresh();
    EXPECT_EQ(rows(), 1);
}

TEST_F(ProcessPageTest, AProcessThatEndedBeforeTheConfirmationGetsAMessage) {
    NamedChild child;
    ASSERT_TRUE(waitUntil([&] {
        refresh();
        filterFor(child.name());
        return rows() == 1;
    }));
    page.show();
    selectFirstRow();
    child.killAndReap();
    Boxes boxes;
    boxes.answer({Qt::Key_Return, Qt::Key_Return});
    QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 2);
    EXPECT_EQ(boxes.seen[1], QStringLiteral("procError: sleep (") + QString::number(child.pid()) +
                                 QStringLiteral(") has already ended"));
}

}  // namespace
}  // namespace telvix::ui
