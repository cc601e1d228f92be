#include "ui/tabs/logging_tab.h"

#include <QCheckBox>
#include <QCoreApplication>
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

struct LoggingTexts {
    Q_DECLARE_TR_FUNCTIONS(LoggingTab)
};

QString loggingTitle() {
    return LoggingTexts::tr("Logging");
}

// The engine's notes, which its core keeps in English.
QString engineNote(const std::string& note) {
    static constexpr const char* kNotes[] = {
        QT_TRANSLATE_NOOP("LoggingTab", "Started"),
        QT_TRANSLATE_NOOP("LoggingTab", "Stopped"),
        QT_TRANSLATE_NOOP("LoggingTab", "Generating Snapshot"),
        QT_TRANSLATE_NOOP("LoggingTab", "Completed"),
        QT_TRANSLATE_NOOP("LoggingTab", "[Pause Interval]"),
    };
    for (const char* known : kNotes) {
        if (note == known) {
            return LoggingTexts::tr(known);
        }
    }
    return QString::fromStdString(note);
}

// The widgets the Logging tab's handlers use; the page owns them.
struct LoggingWidgets {
    QWidget* page;
    QLabel* status;
    QLineEdit* interval;
    QLineEdit* stopAfter;
    QCheckBox* runOnStart;
    QPushButton* start;
    QPushButton* stop;
    QPlainTextEdit* log;
};

LoggingWidgets loggingPage() {
    auto* status = named(new QLabel(LoggingTexts::tr("OFF")), "schedStatusLabel");
    auto* interval = named(new QLineEdit(QStringLiteral("60")), "intervalEntry");
    auto* stopAfter = named(new QLineEdit, "stopAfterEntry");
    QCheckBox* runOnStart =
        checkBox("runOnStartCheck", LoggingTexts::tr("Run snapshot immediately on start"), true);
    QPushButton* start = button("schedStartBtn", LoggingTexts::tr("Start Logging"), true);
    QPushButton* stop = button("schedStopBtn", LoggingTexts::tr("Stop Logging"), true);
    QPlainTextEdit* log =
        wrappingEditor("schedLog", LoggingTexts::tr("Logging events will appear here.\n"));
    QScrollArea* scroll = verticalScroll("schedScroll", 700, 420, log);
    interval->setAccessibleName(LoggingTexts::tr("Interval (seconds)"));
    stopAfter->setAccessibleName(LoggingTexts::tr("Stop after (seconds, optional)"));
    scroll->setAccessibleName(LoggingTexts::tr("System Log"));
    log->setAccessibleName(LoggingTexts::tr("Logging events"));
    QWidget* page = stack(
        {boldLabel(LoggingTexts::tr("Snapshot Logging")), separator(),
         new QLabel(LoggingTexts::tr("Status:")), status, separator(),
         new QLabel(LoggingTexts::tr("Interval (seconds)")), interval,
         new QLabel(LoggingTexts::tr("Stop after (seconds, optional)")), stopAfter, runOnStart,
         row({start, stop}), separator(), new QLabel(LoggingTexts::tr("System Log")), scroll},
        scroll);
    return {page, status, interval, stopAfter, runOnStart, start, stop, log};
}

// Appends one line (with its own line break), first cutting the oldest text when the log has
// grown too long.
void appendToLog(QPlainTextEdit* log, const QString& added) {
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

// Runs on the engine's task. Stop Logging holds the GUI thread while it waits for this job, so
// neither the capture nor the note may wait for it.
std::optional<common::Error> logSnapshotJob(WindowContext& ctx) {
    const bool stored = buildAndStoreSnapshot(ctx);
    ctx.logging.sched->Note((stored ? LoggingTexts::tr("Snapshot Captured")
                                    : LoggingTexts::tr("snapshot skipped (no telemetry yet)"))
                                .toStdString());
    return std::nullopt;
}

// Carries the label text (none to keep the label) and the line to the GUI thread, in order.
void postToLog(WindowContext& ctx, QLabel* label, std::optional<QString> status, std::string line) {
    ctx.ui.dispatcher->post([&ctx, label, status = std::move(status), line = std::move(line)] {
        if (status) {
            label->setText(*status);
        }
        ctx.shared.appendToLog(line);
    });
}

void runEventPump(std::stop_token stop, WindowContext& ctx, QLabel* label, common::Doorbell& bell) {
    auto& events = ctx.logging.sched->Events();
    const auto serveEvent = [&] {
        auto event = events.tryPop();
        if (event) {
            const QString status = event->Status.Running
                                       ? LoggingTexts::tr("RUNNING (%1)").arg(event->Status.Count)
                                       : LoggingTexts::tr("OFF");
            postToLog(ctx, label, status,
                      logLine(event->When, engineNote(event->Note).toStdString()));
        }
        return event.has_value();
    };
    while (!stop.stop_requested()) {
        // Read before looking at the queues, so a push after the look still wakes the wait.
        const std::uint64_t seen = bell.generation();
        bool served = false;
        if (auto line = ctx.logging.clickLines.tryPop()) {
            // Everything the engine and its job queued before the click, its "Stopped" among
            // them, is logged before the click's own line.
            while (serveEvent()) {
            }
            postToLog(ctx, label, std::nullopt, std::move(*line));
            served = true;
        }
        served = serveEvent() || served;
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

void startLogging(WindowContext& ctx, const LoggingWidgets& tab) {
    QWidget* window = ctx.ui.window;
    const std::optional<std::int64_t> every = parseSeconds(tab.interval->text());
    if (!every || *every <= 0) {
        showInformation(window, loggingTitle(), LoggingTexts::tr("Invalid interval seconds."));
        return;
    }
    std::int64_t stopAfter = 0;
    const QString stopAfterText = tab.stopAfter->text();
    if (!common::trimSpace(stopAfterText.toStdString()).empty()) {
        const std::optional<std::int64_t> limit = parseSeconds(stopAfterText);
        if (!limit || *limit <= 0) {
            showInformation(window, loggingTitle(),
                            LoggingTexts::tr("Invalid stop-after seconds."));
            return;
        }
        stopAfter = *limit;
    }
    const scheduler::Config config{
        .Mode = scheduler::kModeInterval,
        .Interval = {.Every = std::chrono::seconds(*every),
                     .StopAfter = std::chrono::seconds(stopAfter),
                     .RunOnStart = tab.runOnStart->isChecked()},
        .Rolling = {},
    };
    if (const auto error = ctx.logging.sched->Start(config)) {
        showError(window, loggingTitle(), QString::fromStdString(error->message));
        return;
    }
    ctx.shared.appendToLog(
        logLine(common::Timestamp::now(),
                LoggingTexts::tr("log scheduler started (every %1s)").arg(*every).toStdString()));
}

void stopLogging(WindowContext& ctx) {
    ctx.logging.sched->Stop();
    // Through the pump, which still has to log the engine's "Stopped" line.
    std::string line =
        logLine(common::Timestamp::now(), LoggingTexts::tr("Logging stopped").toStdString());
    if (!ctx.logging.clickLines.tryPush(line)) {
        ctx.shared.appendToLog(line);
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

Tab loggingTab(WindowContext& ctx) {
    const LoggingWidgets tab = loggingPage();
    Logging& logging = ctx.logging;
    logging.sched = std::make_unique<scheduler::Engine>(
        [&ctx](std::stop_token) { return logSnapshotJob(ctx); });
    auto bell = std::make_shared<common::Doorbell>();
    logging.sched->Events().setDoorbell(bell);
    logging.clickLines.setDoorbell(bell);
    QObject::connect(&ctx.shared, &SharedSettings::logAppended, tab.log,
                     [log = tab.log](const QString& line) { appendToLog(log, line); });
    logging.schedEventPump = std::jthread([&ctx, bell, label = tab.status](std::stop_token stop) {
        common::nameThisThread("log-events");
        runEventPump(std::move(stop), ctx, label, *bell);
    });

    QObject::connect(tab.start, &QPushButton::clicked, tab.start,
                     [&ctx, tab] { startLogging(ctx, tab); });
    QObject::connect(tab.stop, &QPushButton::clicked, tab.stop, [&ctx] { stopLogging(ctx); });
    return {tab.page, LoggingTexts::tr("Logging")};
}

}  // namespace telvix::ui
