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
#include "process_test_support.h"
#include "ui/process/process_table_model.h"

namespace telvix::ui {
namespace {

using testing::Boxes;
using testing::find;
using testing::NamedChild;
using testing::testApp;
using testing::waitUntil;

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

    // Lists only the child, shows the page and selects the child's row.
    bool showAndSelect(const NamedChild& child) {
        const bool listed = waitUntil([&] {
            refresh();
            filterFor(child.name());
            return rows() == 1;
        });
        page.show();
        selectFirstRow();
        return listed;
    }

    QApplication& app = testApp();  // before any widget
    process::ProcessReader reader;
    ProcessPage page;
};

TEST_F(ProcessPageTest, EscapeCancelsAndTheProcessRuns) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    Boxes boxes;
    boxes.answer({Qt::Key_Escape});
    QTest::mouseClick(find<QPushButton>(&page, "procKillBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("procConfirm: Kill sleep (")));
    refresh();
    EXPECT_EQ(rows(), 1);
    // A kill sent on the way would have decided the end already: this later signal's is its own.
    ::kill(child.pid(), SIGTERM);
    EXPECT_EQ(child.endedBy(), SIGTERM);
}

TEST_F(ProcessPageTest, AProcessThatEndedBeforeTheConfirmationGetsAMessage) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    child.killAndReap();
    Boxes boxes;
    boxes.answer({Qt::Key_Return, Qt::Key_Return});
    QTest::mouseClick(find<QPushButton>(&page, "procEndBtn"), Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 2);
    EXPECT_EQ(boxes.seen[1], QStringLiteral("procError: sleep (") + QString::number(child.pid()) +
                                 QStringLiteral(") has already ended"));
}

TEST_F(ProcessPageTest, ButtonsThatLoseTheirProcessHandTheFocusToTheList) {
    NamedChild child;
    ASSERT_TRUE(showAndSelect(child));
    for (const char* name : {"procEndBtn", "procKillBtn"}) {
        SCOPED_TRACE(name);
        selectFirstRow();
        auto* button = find<QPushButton>(&page, name);
        ASSERT_TRUE(button->isEnabled());
        button->setFocus();
        filterFor("no-such-process-" + child.name());
        ASSERT_FALSE(button->isEnabled());
        EXPECT_EQ(page.focusWidget(), page.view());
        filterFor(child.name());
    }
}

}  // namespace
}  // namespace telvix::ui
