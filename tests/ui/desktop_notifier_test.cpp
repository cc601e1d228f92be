/*
 * Runs DesktopNotifier against a real notification server and checks that one alert episode gives
 * one notification. The fixture starts an X server, a session bus and dunst in that order, because
 * dunst needs the display number and the bus address that the first two print. The main test
 * passes temperature samples through AlertWatch to the notifier and compares the notifier's
 * counters with the text dunst printed. The last test does without servers and uses a bus address
 * where nobody listens.
 */
#include "ui/desktop_notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "alerts/engine.h"
#include "gui_test_support.h"
#include "monitor/stats.h"
#include "ui/alert_texts.h"
#include "ui/alert_watch.h"

namespace telvix::ui {
namespace {

using namespace std::chrono_literals;
using testing::testApp;
using testing::waitUntil;

// A process of the test's own, killed when the test ends.
std::unique_ptr<QProcess> startProcess(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        return nullptr;
    }
    return process;
}

// The first line the process writes on standard output, without its line break.
QString firstLine(QProcess& process) {
    // Ends with a whole line or with the exit of the process. After an exit readLine returns what
    // is left, so a process that died silently gives an empty string, which SetUp takes as a
    // failure.
    while (!process.canReadLine() && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Accepts a null pointer, since TearDown also runs when SetUp skipped or failed before every
// process was started.
void stop(std::unique_ptr<QProcess>& process) {
    if (process) {
        process->kill();
        process->waitForFinished();
    }
}

// A notification server of its own: an X server, a session bus and a server that prints every
// notification it takes.
class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        for (const char* tool : {"Xvfb", "dbus-daemon", "dunst", "stdbuf"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
            }
        }
        ASSERT_TRUE(m_dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());  // dunst's defaults
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        // With -displayfd 1 the X server picks a free display itself and writes its number to
        // standard output. A printed 99 becomes DISPLAY=:99 below.
        m_x = startProcess(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp")},
            env);
        ASSERT_TRUE(m_x);
        const QString display = firstLine(*m_x);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display";
        // --nofork keeps the daemon as the direct child, so that killing m_bus in TearDown reaches
        // it.
        m_bus = startProcess(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1"),
                              QStringLiteral("--address=unix:dir=") + m_dir.path()},
                             env);
        ASSERT_TRUE(m_bus);
        m_address = firstLine(*m_bus);
        ASSERT_FALSE(m_address.isEmpty()) << "the bus gave no address";
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        // Standard output is a pipe here, which the C library would buffer in blocks; with stdbuf
        // -oL each line arrives as it is printed, so shown() does not lag behind.
        m_server = startProcess(
            QStringLiteral("stdbuf"),
            {QStringLiteral("-oL"), QStringLiteral("dunst"), QStringLiteral("-print")}, env);
        ASSERT_TRUE(m_server);
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_address, QStringLiteral("notification-test"));
        ASSERT_TRUE(bus.isConnected());
        // A started process has not yet claimed its bus name, and a notification sent before that
        // could find no receiver.
        ASSERT_TRUE(waitUntil([&] {
            return bus.interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                .value();
        }));
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-test"));
        stop(m_server);
        stop(m_bus);
        stop(m_x);
    }

    // Notifications the server has printed so far.
    int shown() {
        // Reading empties the process's buffer, so the text is collected in m_printed and counted
        // from the start of the test.
        m_printed += m_server->readAllStandardOutput();
        return static_cast<int>(m_printed.count("appname: 'Telvix'"));
    }

    // Once the server has answered a call made after every notification, it has taken them all.
    void roundTrip() {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("/org/freedesktop/Notifications"),
                                           QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("GetServerInformation"));
        // The name leads to the same connection the notifier sends on, and D-Bus keeps messages
        // from one sender to one receiver in order, so the reply comes after the earlier
        // notifications were received.
        ASSERT_EQ(QDBusConnection(QStringLiteral("notification-test")).call(call).type(),
                  QDBusMessage::ReplyMessage);
        // The printed text comes through a separate pipe and may lag behind the reply; a surplus
        // notification gets up to 200 ms to turn up before the exact counts.
        m_server->waitForReadyRead(200);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_x;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_server;
    QString m_address;
    QByteArray m_printed;
};

monitor::Stats temperatureSample(std::chrono::seconds at, double celsius) {
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = 10;
    values[monitor::Metric::Ram] = 40;
    values[monitor::Metric::Temperature] = celsius;
    return monitor::makeStats(values,
                              {std::chrono::system_clock::time_point(1'800'000'000s + at), 0s});
}

TEST_F(DesktopNotifierTest, OneNotificationPerEpisode) {
    DesktopNotifier notifier(QDBusConnection(QStringLiteral("notification-test")), nullptr);
    AlertWatch watch;
    auto feed = [&](std::chrono::seconds at, double celsius) {
        for (const alerts::Alert& alert : watch.observe(temperatureSample(at, celsius))) {
            notifier.notify(ruleName(alert.rule), alertMessage(alert, 0s));
        }
    };
    // Hot, and staying hot: one notification.
    for (const auto& [at, celsius] : {std::pair{0s, 95.0}, {2s, 97.0}, {4s, 96.0}, {6s, 91.0}}) {
        // 95 °C at 0 s crosses the threshold of 90 and starts the episode; 97, 96 and 91 stay
        // above it and must raise nothing new.
        feed(at, celsius);
    }
    ASSERT_TRUE(waitUntil([&] { return notifier.answered() == notifier.sent(); }));
    roundTrip();
    ASSERT_TRUE(waitUntil([&] { return shown() >= 1; }));
    EXPECT_EQ(notifier.sent(), 1u);
    EXPECT_EQ(shown(), 1);
    EXPECT_TRUE(m_printed.contains("Hottest CPU temperature: 95.0 °C (threshold 90 °C)"));

    // Cooled down past the hysteresis, then hot again: one more.
    for (const auto& [at, celsius] : {std::pair{8s, 70.0}, {10s, 92.0}, {12s, 93.0}}) {
        // 70 °C ends the episode, 92 starts the second and 93 belongs to it. Both counters run on,
        // so the total is 2.
        feed(at, celsius);
    }
    ASSERT_TRUE(waitUntil([&] { return notifier.answered() == notifier.sent(); }));
    roundTrip();
    ASSERT_TRUE(waitUntil([&] { return shown() >= 2; }));
    EXPECT_EQ(notifier.sent(), 2u);
    EXPECT_EQ(shown(), 2);
}

TEST(DesktopNotifier, ABusThatCannotBeReachedIsReportedNotWaitedFor) {
    testApp();
    const QString name = QStringLiteral("unreachable-bus");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The socket path lies in a fresh, empty folder, so there is nothing to connect to and the
    // notifier gets a connection that is not connected.
    DesktopNotifier notifier(
        QDBusConnection::connectToBus(
            QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("none")), name),
        nullptr);
    QString reported;
    QObject::connect(&notifier, &DesktopNotifier::failed, &notifier,
                     [&](const QString& why) { reported = why; });
    notifier.notify(QStringLiteral("CPU busy"), QStringLiteral("CPU busy: 95.0 %"));
    // An attempt counts as sent even without a bus, and its failure counts as the answer, so the
    // two counters still meet.
    EXPECT_EQ(notifier.sent(), 1u);
    ASSERT_TRUE(waitUntil([&] { return notifier.answered() == 1; }));
    EXPECT_FALSE(reported.isEmpty());
    QDBusConnection::disconnectFromBus(name);
}

}  // namespace
}  // namespace telvix::ui
