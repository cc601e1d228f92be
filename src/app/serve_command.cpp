/*
 * Sets up stop signals, access rules, the listening socket and the sampling, then runs the Qt
 * event loop until a signal quits it. With a recorder, a ServeSampling thread records its samples
 * and leaves the latest in LatestReadings for the server's callback; without one, the callback has
 * ScrapeSampling take the sample. The objects in serveCommand refer to one another, so the order
 * of their declarations is part of the design.
 */
#include "app/serve_command.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "app/metrics_server.h"
#include "app/scrape_sampling.h"
#include "app/serve_sampling.h"
#include "app/server_access.h"
#include "app/settings.h"
#include "common/open_file_limit.h"
#include "history/history_file.h"
#include "history/recorder.h"
#include "history/sample_row.h"
#include "history/top_sampler.h"
#include "sensors/libsensors_source.h"

namespace telvix::app {
namespace {

// The latest readings, handed from the sampling thread to the server's thread.
class LatestReadings {
public:
    // The object to share is built before the lock is taken, so allocating and filling it does not
    // hold up a reader. A reader that loaded the previous readings keeps them alive through its
    // own pointer.
    void store(metrics::Readings readings) {
        auto shared = std::make_shared<const metrics::Readings>(std::move(readings));
        std::lock_guard lock(m_mutex);
        m_latest = std::move(shared);
    }

    std::shared_ptr<const metrics::Readings> load() const {
        std::lock_guard lock(m_mutex);
        return m_latest;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const metrics::Readings> m_latest;
};

// An IPv6 address gets brackets, or its own colons would run into the port's: ::1 and 9420 give
// [::1]:9420.
QString endpoint(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

// The history the window shows, unless the user switched recording off there. Its changes of
// state are news for the service's log.
std::unique_ptr<history::Recorder> historyRecorder(const Settings& settings) {
    const auto file = history::defaultHistoryFile();
    if (!settings.recordHistory || file.empty()) {
        return nullptr;
    }
    using namespace std::chrono;
    // A snapshot retention of 0 days is passed on as no value at all, not as a duration of zero.
    return std::make_unique<history::Recorder>(history::RecorderOptions{
        .file = file,
        .retention = {.raw = hours(settings.rawRetentionHours),
                      .minutes = days(settings.minuteRetentionDays),
                      .snapshots =
                          settings.snapshotRetentionDays > 0
                              ? std::optional<seconds>(days(settings.snapshotRetentionDays))
                              : std::nullopt},
        // Fewer, larger transactions than the window's: a service idles cheaper, and a stop
        // still writes what waits.
        .batchPeriod = seconds(5),
        .retryPeriod = seconds(5),
        .prunePeriod = minutes(1),
        .onStatus =
            [](const history::RecorderStatus& status) {
                if (!status.message.empty()) {
                    std::fprintf(stderr, "telvix: history: %s\n", status.message.c_str());
                }
            },
        .onNotice =
            [](const std::string& notice) {
                std::fprintf(stderr, "telvix: history: %s\n", notice.c_str());
            },
        .onLog =
            [](const std::string& line) {
                std::fprintf(stderr, "telvix: history: %s\n", line.c_str());
            },
    });
}

// The access the web configuration file names; none without one.
std::expected<ServerAccess, common::Error> accessFrom(const std::optional<QString>& webConfig) {
    // Naming no file is not an error, but a named file that fails to load is: the server then does
    // not start, rather than start without the protection the user asked for.
    if (!webConfig) {
        return ServerAccess{};
    }
    const auto config = loadWebConfig(QFile::encodeName(*webConfig).toStdString());
    if (!config) {
        return std::unexpected(config.error());
    }
    return serverAccess(*config);
}

}  // namespace

int serveCommand(int& argc, char** argv, const QHostAddress& address, quint16 port,
                 const std::optional<QString>& webConfig, bool recordHistory) {
    // Blocked before any thread starts, so every thread leaves them to the signal descriptor.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A blocked signal stays pending for signalfd to read; left unblocked, SIGTERM would end the
    // process at once, without the destructors of the objects below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Non-blocking, because the handler below reads until a read fails; on a blocking descriptor
    // that last read would hang the event loop.
    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) {
        std::perror("telvix: signalfd");
        return 1;
    }

    QCoreApplication app(argc, argv);
    QSocketNotifier stopNotifier(signals, QSocketNotifier::Read);
    // A signal that arrives during the setup waits in the descriptor and quits the loop soon after
    // exec() starts it.
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [signals] {
        signalfd_siginfo info{};
        while (::read(signals, &info, sizeof info) > 0) {
        }
        QCoreApplication::quit();
    });

    auto access = accessFrom(webConfig);
    if (!access) {
        std::fprintf(stderr, "telvix: %s\n", access.error().message.c_str());
        ::close(signals);
        return 1;
    }
    if (const auto warning = exposureWarning(address, *access)) {
        std::fprintf(stderr, "telvix: warning: %s\n", warning->c_str());
    }
    // Read now, because access is moved into the server below.
    const char* scheme = access->tls ? "https" : "http";

    // Without history a scrape takes the sample itself; with it, the recording's latest.
    LatestReadings latest;
    std::optional<ScrapeSampling> scraped;
    // The callback looks at scraped on each call, so the server can be built before the branch
    // below decides whether to fill it.
    MetricsServer server(
        [&latest, &scraped] { return scraped ? scraped->readings() : latest.load(); }, {},
        std::move(*access));
    // Listening comes before the history is opened, so a port already in use ends the command with
    // no recorder started.
    const auto listening = server.start(address, port);
    const QByteArray where = endpoint(address, listening.value_or(port)).toLocal8Bit();
    if (!listening) {
        std::fprintf(stderr, "telvix: cannot listen on %s: %s\n", where.constData(),
                     listening.error().message.c_str());
        ::close(signals);
        return 1;
    }
    std::fprintf(stderr, "telvix: serving metrics at %s://%s/metrics\n", scheme, where.constData());

    auto temperatures = sensors::LibsensorsSource::open();
    if (!temperatures) {
        std::fprintf(stderr, "telvix: no temperatures: %s\n", temperatures.error().message.c_str());
    }
    const Settings settings = loadSettings(settingsPath());
    // Null also when the settings switch recording off; samples are then taken on scrapes even
    // though recordHistory is true.
    const auto recorder = recordHistory ? historyRecorder(settings) : nullptr;
    std::optional<history::TopCollector> topCollector;
    if (recorder) {
        common::raiseOpenFileLimit();
        history::TopCollectorOptions options;
        options.recordOthersCommandLines = settings.recordOthersCommandLines;
        options.onMinute = [&recorder](history::TopMinute minute) {
            recorder->record(std::move(minute));
        };
        topCollector.emplace(std::move(options));
    }

    auto source = temperatures ? std::move(*temperatures) : nullptr;
    // Declared last, so destroyed first: its threads stop before the recorder and latest, which
    // their callback uses, go away. The top collector likewise goes before the recorder it reports
    // to.
    std::optional<ServeSampling> sampling;
    if (recorder) {
        sampling.emplace(monitor::Roots{}, std::move(source),
                         [&latest, &recorder](monitor::Stats sample) {
                             // The row is made first, since the next line moves the sample away.
                             // Both lines run on the sampling thread.
                             recorder->record(history::sampleRowOf(sample));
                             latest.store(std::move(sample));
                         });
    } else {
        scraped.emplace(monitor::Roots{}, std::move(source));
    }
    const int code = app.exec();
    ::close(signals);
    return code;
}

}  // namespace telvix::app
