/*
 * Builds the header's row of widgets and wires it both ways. Clicks only call the session
 * functions; the labels, the lamp and the buttons change when SharedSettings signals, so they
 * follow a change whichever way it came about. The handlers keep references to ctx and app, which
 * must therefore outlive the header.
 */
#include "ui/header.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "common/app_info.h"
#include "ui/battery_view.h"
#include "ui/quit_flow.h"
#include "ui/session.h"
#include "ui/tabs/tab.h"
#include "ui/widgets/lamp.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// Gives the free functions here a tr() with the translation context "Header", as none of them
// belongs to a QObject class.
struct Header {
    Q_DECLARE_TR_FUNCTIONS(Header)
};

QLabel* statusLabel() {
    auto* label = named(new QLabel, "statusLabel");
    // Wide enough for every state as the label itself measures it (the text's advance can be a
    // pixel short of that), so the header does not shift when the state changes.
    int widest = 0;
    // Measures the translated texts, so the width fits the language in use.
    for (const char16_t* state : {u"IDLE", u"RUNNING", u"PAUSED"}) {
        label->setText(statusText(state));
        widest = std::max(widest, label->sizeHint().width());
    }
    label->setMinimumWidth(widest);
    label->setAccessibleDescription(Header::tr("Monitoring state"));
    return label;
}

// Spaces between the header's parts, which give way first when the window is narrow.
QLabel* spacer(const char* spaces) {
    // A label normally refuses to shrink below its text; a minimum width of 1 lets the layout
    // squeeze it.
    auto* label = new QLabel(QString::fromLatin1(spaces));
    label->setMinimumWidth(1);
    return label;
}

// The lock covers just the reading of the size; the text is put together after it is released.
QString snapshotCountText(SnapshotStore& store) {
    std::size_t count = 0;
    {
        std::lock_guard lock(store.snapsMu);
        count = store.snaps.size();
    }
    return Header::tr("Snapshots: %1").arg(count);
}

}  // namespace

QWidget* makeHeader(WindowContext& ctx, QApplication& app) {
    auto* led = named(new Lamp, "led");
    led->setAccessibleName(Header::tr("Status lamp"));
    QLabel* status = statusLabel();
    auto* snapCount = named(new QLabel(snapshotCountText(ctx.store)), "snapCount");
    QPushButton* start = button("startBtn", Header::tr("Start"), true);
    QPushButton* pause = button("pauseBtn", Header::tr("Pause"), false);
    QPushButton* quit = button("quitBtn", Header::tr("Quit"), true);

    auto* result = named(new QWidget, "header");
    auto* layout = new QHBoxLayout(result);
    const std::initializer_list<QWidget*> widgets = {
        led,
        spacer("  "),
        status,
        new QLabel(QStringLiteral("   ") + text(AppTitle)),
        spacer("    "),
        snapCount,
        spacer("        "),
        start,
        pause,
        quit};
    // The layout is already installed on result, so adding a widget also makes result its parent
    // and owner.
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    // Takes up the spare width, which keeps the parts together at the left.
    layout->addStretch();

    QObject::connect(start, &QPushButton::clicked, start, [&ctx] { onStart(ctx); });
    QObject::connect(pause, &QPushButton::clicked, pause, [&ctx] { onPause(ctx); });
    QObject::connect(quit, &QPushButton::clicked, quit, [&ctx, &app] { requestQuit(ctx, app); });
    SharedSettings& shared = ctx.shared;
    // One handler sets both text and lamp, so they show the same state. Naming a widget as the
    // context ends the connection when that widget is destroyed.
    QObject::connect(&shared, &SharedSettings::statusChanged, status,
                     [led, status](const QString& state) {
                         status->setText(statusText(state));
                         led->setColor(lampColor(state));
                     });
    QObject::connect(&shared, &SharedSettings::sessionStarted, start, [start, pause] {
        // Enabled before the focus moves, since a disabled widget cannot take it. The pause
        // handler below mirrors this order.
        pause->setEnabled(true);
        disableMovingFocus(start, pause);
    });
    QObject::connect(&shared, &SharedSettings::sessionPaused, pause, [start, pause] {
        start->setEnabled(true);
        disableMovingFocus(pause, start);
    });
    // The signal brings no count, so the store is counted afresh.
    QObject::connect(&shared, &SharedSettings::snapshotsChanged, snapCount,
                     [&ctx, snapCount] { snapCount->setText(snapshotCountText(ctx.store)); });
    attachBatteryBadge(ctx, result);
    return result;
}

}  // namespace telvix::ui
