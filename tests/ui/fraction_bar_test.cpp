#include "ui/widgets/fraction_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <initializer_list>
#include <variant>

#include "gui_test_support.h"

namespace telvix::ui {
namespace {

using testing::testApp;
using testing::waitUntil;

// One thing that happens to a bar on screen: a new value, a new size of the scroll area it
// lies in (which may make a scroll bar come or go), or a scroll.
struct Value {
    double fraction;
};
struct AreaSize {
    int width, height;
};
struct ScrollTo {
    int y;
};
using Step = std::variant<Value, AreaSize, ScrollTo>;

// A bar at the top of a scrolling page that is taller than it, as the per-core rows are.
struct ScrolledBar {
    QWidget window;
    QScrollArea* area = new QScrollArea(&window);
    FractionBar* bar = new FractionBar;

    ScrolledBar() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(bar);
        auto* below = new QWidget;
        below->setFixedHeight(150);
        layout->addWidget(below);
        area->setWidgetResizable(true);
        area->setWidget(page);
        window.resize(520, 320);
    }

    // A bar painted at once needs no frame after a new value.
    void apply(const Step& step) {
        if (const auto* value = std::get_if<Value>(&step)) {
            bar->setFraction(value->fraction);
            if (paintedAtOnce) {
                return;
            }
        } else if (const auto* size = std::get_if<AreaSize>(&step)) {
            area->resize(size->width, size->height);
        } else {
            area->verticalScrollBar()->setValue(std::get<ScrollTo>(step).y);
        }
        paintWhatChanged();
    }

    // Paints what is marked for repainting into the window's backing store now, as the next
    // frame would, so each step ends on screen before the next begins.
    void paintWhatChanged() {
        QCoreApplication::sendPostedEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
    }

    bool paintedAtOnce = false;

    // What the window shows of the bar: the offscreen screen hands out the backing store.
    QImage shown() const {
        const QPoint at = bar->mapTo(&window, QPoint());
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

QImage paintedAfresh(QSize size, double fraction, const QFont& font = QFont()) {
    FractionBar fresh;
    fresh.setFont(font);
    fresh.resize(size);
    fresh.setFraction(fraction);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    fresh.render(&painter);
    return image;
}

TEST(FractionBar, PartialRepaintsEndWithTheSamePixelsAsAFreshBar) {
    testApp();
    const struct {
        const char* what;
        std::initializer_list<Step> steps;  // the last leaves the whole bar in view
    } cases[] = {
        {"values only",
         {Value{0.1}, Value{0.37}, Value{0.371}, Value{0.42}, Value{0.9}, Value{0.899}, Value{0.5},
          Value{0.4999}, Value{0.07}}},
        {"widened while full, then nearly empty", {Value{1}, AreaSize{500, 300}, Value{0.05}}},
        {"narrowed, then fuller", {Value{0.42}, AreaSize{260, 300}, Value{0.9}}},
        {"a scroll bar comes while the value falls, and goes",
         {Value{0.8}, AreaSize{400, 90}, Value{0.9}, Value{0.85}, AreaSize{400, 300}, Value{0.3}}},
        {"scrolled partly away while it changes, then back",
         {AreaSize{400, 90}, Value{0.6}, ScrollTo{20}, Value{0.2}, Value{0.85}, ScrollTo{0}}},
        {"resized between every value",
         {Value{0.33}, AreaSize{300, 300}, Value{0.66}, AreaSize{480, 300}, Value{0.5},
          AreaSize{350, 300}, Value{0.51}, AreaSize{350, 80}, Value{0.12}}},
    };
    for (const auto& c : cases) {
        for (const bool atOnce : {false, true}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(atOnce ? "painted at once" : "painted by the next frame");
            ScrolledBar w;
            w.bar->setPaintedAtOnce(atOnce);
            w.paintedAtOnce = atOnce;
            w.area->resize(400, 300);
            w.window.show();
            ASSERT_TRUE(waitUntil(
                [&] { return w.window.windowHandle() && w.window.windowHandle()->isExposed(); }));
            w.paintWhatChanged();
            for (const Step& step : c.steps) {
                w.apply(step);
            }
            const QImage shown = w.shown();
            const QImage expected = paintedAfresh(w.bar->size(), w.bar->fraction());
            ASSERT_EQ(shown.size(), expected.size());
            EXPECT_TRUE(shown == expected);
        }
    }
}

// Bars share their laid-out labels, so a bar whose font changes must take those of its new font
// and leave the other bars' alone.
TEST(FractionBar, ALabelIsLaidOutInItsBarsPresentFont) {
    testApp();
    QFont large;
    large.setPointSize(large.pointSize() * 2);
    if (QFontMetrics(large).height() == QFontMetrics(QFont()).height()) {
        GTEST_SKIP() << "no font here draws at two sizes";
    }
    const QSize size(200, 40);
    FractionBar plain, enlarged;
    for (FractionBar* bar : {&plain, &enlarged}) {
        bar->resize(size);
        bar->setFraction(0.42);
    }
    enlarged.setFont(large);
    const auto shown = [&](FractionBar& bar) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        bar.render(&painter);
        return image;
    };
    EXPECT_TRUE(shown(enlarged) == paintedAfresh(size, 0.42, large));
    EXPECT_TRUE(shown(plain) == paintedAfresh(size, 0.42));
    EXPECT_FALSE(shown(plain) == shown(enlarged));
}

}  // namespace
}  // namespace telvix::ui
