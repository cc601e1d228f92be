/*
 * Checks that the list view's geometry, mouse handling and keyboard handling agree on where each
 * row is. The fixture shows a list of 1000 rows in a small view, so most rows can be reached only
 * by scrolling. Events are sent straight to the widgets, and the results are read from the
 * selection, the current index and the row rectangles.
 */
#include "ui/widgets/uniform_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringListModel>

#include "gui_test_support.h"

namespace telvix::ui {
namespace {

using namespace testing;

class UniformListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList texts;
        for (int i = 0; i < 1000; ++i) {
            texts << QStringLiteral("row %1").arg(i);
        }
        model.setStringList(texts);
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        // A scroll range above zero shows that the rows have been laid out and don't all fit,
        // which the tests need before they scroll.
        ASSERT_TRUE(waitUntil([&] { return view.verticalScrollBar()->maximum() > 0; }));
    }

    void click(const QPoint& at) {
        // Sends a full click, as the view may act on either half. The held buttons contain the
        // left one during the press and are empty on release, as Qt reports them for a real mouse.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &event);
        }
    }

    // The order of these members matters: the application must exist before the view, and the
    // model, declared before the view, outlives it.
    QApplication& app = testApp();
    QStringListModel model;
    UniformListView view;
};

TEST_F(UniformListViewTest, RowsAreWhereTheyAreShownWhereverTheListIsScrolled) {
    // The two ends are included because the first and last rows can't be scrolled to the centre,
    // so their position follows another path than that of row 500.
    for (const int row : {0, 3, 500, 999}) {
        SCOPED_TRACE(row);
        view.scrollTo(model.index(row), QAbstractItemView::PositionAtCenter);
        const QRect rect = view.visualRect(model.index(row));
        EXPECT_TRUE(view.viewport()->rect().contains(rect.center()));
        EXPECT_EQ(view.indexAt(rect.center()), model.index(row));
        // One row height below the centre of a row is the centre of the next. Below row 999 there
        // is nothing, so the index must be invalid.
        EXPECT_EQ(view.indexAt(rect.center() + QPoint(0, rect.height())),
                  row < 999 ? model.index(row + 1) : QModelIndex());

        click(rect.center());
        EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{model.index(row)});
    }
    // Scrolled to the end, the last row ends at the bottom of the view.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // QRect's bottom() is the last row of pixels inside the rectangle, so one is added to get the
    // edge: pixels 180 to 199 end at 200.
    EXPECT_EQ(view.visualRect(model.index(999)).bottom() + 1, view.viewport()->height());
}

TEST_F(UniformListViewTest, KeysMoveTheCurrentRowAndKeepItInView) {
    view.setFocus();
    view.setCurrentIndex(model.index(0));
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 999}, {Qt::Key_Up, 998}, {Qt::Key_Home, 0}};
    // Each step starts where the last one ended, so the order counts: 0, 1, 999, 998 and back to
    // 0.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        EXPECT_EQ(view.currentIndex(), model.index(step.row));
        // The whole rectangle has to be inside the viewport, so a current row that is partly cut
        // off fails.
        EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
    }
}

}  // namespace
}  // namespace telvix::ui
