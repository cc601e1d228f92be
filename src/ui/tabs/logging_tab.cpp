#include "ui/tabs/logging_tab.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "common/collector.h"
#include "common/doorbell.h"
#include "common/text.h"
#include "common/timestamp.h"
#include "common/utf8.h"
#include "scheduler/config.h"
#include "ui/export/export_flow.h"
#include "ui/gui_dispatcher.h"
#include "ui/snapshot_store.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

const QString kLoggingTitle = QStringLiteral("Logging");

QWidget* loggingPage(Controls& ui) {
    ui.schedStatusLabel = named(new QLabel(QStringLiteral("OFF")), "schedStatusLabel");
    ui.intervalEntry = named(new QLineEdit(QStringLiteral("60")), "intervalEntry");
    ui.stopAfterEntry = named(new QLineEdit, "stopAfterEntry");
    ui.runOnStartCheck = checkBox("runOnStartCheck", "Run snapshot immediately on start", true);
    ui.schedStartBtn = button("schedStartBtn", "Start Logging", true);
    ui.schedStopBtn = button("schedStopBtn", "Stop Logging", true);
    ui.schedLog = wrappingEditor("schedLog", QStringLiteral("Logging events will appear here.\n"));
    ui.schedScroll = verticalScroll("schedScroll", 700, 420, ui.schedLog);
    ui.intervalEntry->setAccessibleName(QStringLiteral("Interval (seconds)"));
    ui.stopAfterEntry->setAccessibleName(QStringLiteral("Stop after (seconds, optional)"));
    ui.schedScroll->setAccessibleName(QStringLiteral("System Log"));
    ui.schedLog->setAccessibleName(QStringLiteral("Logging events"));
    return stack({boldLabel(QStringLiteral("Snapshot Logging")), separator(),
                  new QLabel(QStringLiteral("Status:")), ui.schedStatusLabel, separator(),
                  new QLabel(QStringLiteral("Interval (seconds)")), ui.intervalEntry,
                  new QLabel(QStringLiteral("Stop after (seconds, optional)")), ui.stopAfterEntry,
                  ui.runOnStartCheck, row({ui.schedStartBtn, ui.schedStopBtn}), separator(),
                  new QLabel(QStringLiteral("System Log")), ui.schedScroll},
                 ui.schedScroll);
}

// Runs on the engine's task. Stop Logging holds the GUI thread while it waits for this job, so
// neither the capture nor the note may wait for it.
std::optional<common::Error> logSnapshotJob(WindowContext& ctx) {
    const bool stored = buildAndStoreSnapshot(ctx);
    ctx.logging.uiNotes.tryPush(stored ? "Snapshot Captured"
                                       : "snapshot skipped (no telemetry yet)");
    return std::nullopt;
}

// Carries the label text (none to keep the label) and the line to the GUI thread, in order.
void postToLog(WindowContext& ctx, std::optional<QString> status, std::string line) {
    ctx.ui.dispatcher->post([&ctx, status = std::move(status), line = std::move(line)] {
        if (status) {
            ctx.ui.schedStatusLabel->setText(*status);
        }
        appendSchedLog(ctx, line);
    });
}

void runEventPump(std::stop_token stop, WindowContext& ctx, common::Doorbell& bell) {
    auto& events = ctx.logging.sched->Events();
    auto& notes = ctx.logging.uiNotes;
    const auto serveEvent = [&] {
        auto event = events.tryPop();
        if (event) {
            const QString status = event->Status.Running
                                       ? QStringLiteral("RUNNING (%1)").arg(event->Status.Count)
                                       : QStringLiteral("OFF");
            postToLog(ctx, status, logLine(event->When, event->Note));
        }
        return event.has_value();
    };
    const auto serveNote = [&] {
        auto note = notes.tryPop();
        if (note) {
            postToLog(ctx, std::nullopt, logLine(common::Timestamp::now(), *note));
        }
        return note.has_value();
    };
    while (!stop.stop_requested()) {
        // Read before looking at the queues, so a push after the look still wakes the wait.
        const std::uint64_t seen = bell.generation();
        bool served = false;
        if (auto line = ctx.logging.clickLines.tryPop()) {
            // Everything the engine and its job queued before the click, its "Stopped" among
            // them, is logged before the click's own line.
            while (serveEvent() || serveNote()) {
            }
            postToLog(ctx, std::nullopt, std::move(*line));
            served = true;
        }
        served = serveEvent() || served;
        served = serveNote() || served;
        if (!served && !bell.waitPast(seen, stop)) {
            return;
        }
    }
}

// Whole seconds: an optional sign and digits after trimming, the rest ignored. None when no
// number starts the text or when the seconds would overflow a 64-bit nanosecond count.
std::optional<std::int64_t> parseSeconds(const QString& field) {
    const std::string utf8 = field.toStdString();
    std::string_view text = common::trimSpace(utf8);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr std::int64_t kMaxSeconds =
        std::numeric_limits<std::int64_t>::max() / std::chrono::nanoseconds::period::den;
    std::int64_t seconds = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        const int digit = text[digits] - '0';
        if (seconds > (kMaxSeconds - digit) / 10) {
            return std::nullopt;
        }
        seconds = seconds * 10 + digit;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return negative ? -seconds : seconds;
}

void startLogging(WindowContext& ctx) {
    QWidget* window = ctx.ui.window;
    const std::optional<std::int64_t> every = parseSeconds(ctx.ui.intervalEntry->text());
    if (!every || *every <= 0) {
        showInformation(window, kLoggingTitle, QStringLiteral("Invalid interval seconds."));
        return;
    }
    std::int64_t stopAfter = 0;
    const QString stopAfterText = ctx.ui.stopAfterEntry->text();
    if (!common::trimSpace(stopAfterText.toStdString()).empty()) {
        const std::optional<std::int64_t> limit = parseSeconds(stopAfterText);
        if (!limit || *limit <= 0) {
            showInformation(window, kLoggingTitle, QStringLiteral("Invalid stop-after seconds."));
            return;
        }
        stopAfter = *limit;
    }
    const scheduler::Config config{
        .Mode = scheduler::kModeInterval,
        .Interval = {.Every = std::chrono::seconds(*every),
                     .StopAfter = std::chrono::seconds(stopAfter),
                     .RunOnStart = ctx.ui.runOnStartCheck->isChecked()},
        .Rolling = {},
    };
    if (const auto error = ctx.logging.sched->Start(config)) {
        showError(window, kLoggingTitle, QString::fromStdString(error->message));
        return;
    }
    appendSchedLog(ctx, logLine(common::Timestamp::now(),
                                "log scheduler started (every " + std::to_string(*every) + "s)"));
}

void stopLogging(WindowContext& ctx) {
    ctx.logging.sched->Stop();
    // Through the pump, which still has to log the engine's "Stopped" line.
    std::string line = logLine(common::Timestamp::now(), "Logging stopped");
    if (!ctx.logging.clickLines.tryPush(line)) {
        appendSchedLog(ctx, line);
    }
}

}  // namespace

std::string logLine(const common::Timestamp& when, std::string_view text) {
    std::string line = "[";
    line += when.clockForm();
    line += "] ";
    line += text;
    line += '\n';
    return line;
}

void appendSchedLog(WindowContext& ctx, std::string_view line) {
    QPlainTextEdit* log = ctx.ui.schedLog;
    const QString added = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const QByteArray current = log->toPlainText().toUtf8();
    const std::string_view bytes(current.constData(), static_cast<std::size_t>(current.size()));
    if (bytes.size() > kSchedLogLimit) {
        // Cut on a character boundary so the kept text stays valid UTF-8.
        const std::size_t cut = common::nextRuneBoundary(bytes, bytes.size() - kSchedLogKeep);
        const std::string_view kept = bytes.substr(cut);
        log->setPlainText(QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size())) +
                          added);
        return;
    }
    // Appending through a cursor of its own leaves the user's cursor and scroll position alone.
    QTextCursor end(log->document());
    end.movePosition(QTextCursor::End);
    end.insertText(added);
}

Tab loggingTab(WindowContext& ctx) {
    QWidget* page = loggingPage(ctx.ui);
    Logging& logging = ctx.logging;
    logging.sched = std::make_unique<scheduler::Engine>(
        [&ctx](std::stop_token) { return logSnapshotJob(ctx); });
    auto bell = std::make_shared<common::Doorbell>();
    logging.sched->Events().setDoorbell(bell);
    logging.uiNotes.setDoorbell(bell);
    logging.clickLines.setDoorbell(bell);
    logging.schedEventPump = std::jthread([&ctx, bell](std::stop_token stop) {
        common::nameThisThread("log-events");
        runEventPump(std::move(stop), ctx, *bell);
    });

    QObject::connect(ctx.ui.schedStartBtn, &QPushButton::clicked, ctx.ui.schedStartBtn,
                     [&ctx] { startLogging(ctx); });
    QObject::connect(ctx.ui.schedStopBtn, &QPushButton::clicked, ctx.ui.schedStopBtn,
                     [&ctx] { stopLogging(ctx); });
    return {page, QStringLiteral("Logging")};
}

}  // namespace telvix::ui
