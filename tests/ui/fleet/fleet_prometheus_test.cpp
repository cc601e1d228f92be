// A real Prometheus scrapes three `telvix serve`, one of them over TLS with a password; the
// Fleet tab lists all three, and shows the one stopped midway as down.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "../built_window.h"
#include "../gui_test_support.h"
#include "fleet/answer.h"
#include "fleet/prometheus_client.h"
#include "ui/fleet/fleet_page.h"
#include "ui/fleet/host_table_model.h"

namespace telvix::ui {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// Used for the Prometheus configuration, for the refresh period expected of the page and for the
// time limit at the end. The configuration gets the bare count followed by "s", so this must stay
// in whole seconds: 500ms would be written as 500s.
constexpr auto kScrapeInterval = 2s;
// Waits that run out only when something is stuck, however loaded the machine.
constexpr int kPatientMs = 120'000;

// A program run for the test, ended with it; its standard error (and output) in a file.
class Running {
public:
    // The environment, the merged channels and the log file must be set before start(), which
    // reads them. start() does not wait for the program; one that fails to start is noticed in
    // waitForLine, as a process that is not running.
    Running(const QString& program, const QStringList& arguments, const QString& log,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(log);
        m_process.start(program, arguments);
        m_log = log;
    }
    ~Running() { stop(); }

    bool started() { return m_process.waitForStarted(kPatientMs); }
    // Asks the program to end, and kills it only if it is still there after kPatientMs. A second
    // call does nothing, so a test may stop a program early and leave the destructor to call this
    // again.
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(kPatientMs)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    // The first capture of pattern in the log, waiting for it to be written.
    std::optional<QString> waitForLine(const QRegularExpression& pattern) {
        std::optional<QString> found;
        waitUntil(
            [&] {
                // The whole log is read again on each poll, so a line that was only half written
                // last time is matched once it is complete.
                QFile file(m_log);
                if (file.open(QIODevice::ReadOnly)) {
                    const auto match = pattern.match(QString::fromUtf8(file.readAll()));
                    if (match.hasMatch()) {
                        found = match.captured(1);
                    }
                }
                // A program that has ended will write nothing more, so the wait stops at once with
                // an empty result instead of running for the full two minutes.
                return found.has_value() || m_process.state() == QProcess::NotRunning;
            },
            kPatientMs);
        return found;
    }

private:
    QProcess m_process;
    QString m_log;
};

// The bcrypt hash of "hunter2".
constexpr const char* kWebConfig = R"(tls_server_config:
  cert_file: server.crt
  key_file: server.key
basic_auth_users:
  prometheus: $2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm
)";

// True only if the file opened and took all the bytes. The file is closed on return, so a program
// started afterwards can read it.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Empty when the host is not listed, which compares unequal to every state. Only the instance part
// of the key is compared; that is enough here because each server has its own port.
std::optional<fleet::HostState> stateOf(const HostTableModel& model, const std::string& instance) {
    for (const fleet::HostRow& row : model.table().rows()) {
        if (row.key.instance == instance) {
            return row.state;
        }
    }
    return std::nullopt;
}

// Sets up the whole chain in the order its parts depend on each other: certificate and password
// file, the three servers, then Prometheus, whose configuration needs the ports the servers took.
// The tests get the address of Prometheus in m_url and the servers' instance names in m_instances,
// in the order they were started.
class FleetWithPrometheus : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"prometheus", "openssl"}) {
            // Skipping inside SetUp also keeps the test body from running, so a machine without
            // these tools reports a skip and not a failure.
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
            }
        }
        ASSERT_TRUE(m_dir.isValid());
        // The certificate signs itself, so the same file serves as ca_file for Prometheus below.
        // Its name is localhost while the target is an IP address, which is why the configuration
        // sets server_name. With -nodes the key has no passphrase, so the server can load it
        // unattended.
        ASSERT_EQ(QProcess::execute(
                      QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost"), QStringLiteral("-keyout"),
                       path("server.key"), QStringLiteral("-out"), path("server.crt")}),
                  0);
        // The configuration names server.crt and server.key without a folder; all three files lie
        // side by side in the temporary folder.
        ASSERT_TRUE(write(path("web.yml"), kWebConfig));
        for (int i = 0; i < 3; ++i) {
            // With port 0 the system picks a free port, so runs side by side do not collide. The
            // port is then known only from the server's log.
            QStringList arguments{QStringLiteral("serve"), QStringLiteral("--listen"),
                                  QStringLiteral("127.0.0.1:0")};
            // Only the last server uses TLS and a password; it is the target of the telvix-tls job
            // below.
            if (i == 2) {
                arguments << QStringLiteral("--web-config") << path("web.yml");
            }
            // Settings and history of its own, never the user's.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config-%1").arg(i));
            environment.insert(QStringLiteral("XDG_STATE_HOME"), path("state-%1").arg(i));
            m_serves.push_back(std::make_unique<Running>(QStringLiteral(TELVIX_PROGRAM), arguments,
                                                         path("serve-%1.log").arg(i), environment));
            const auto port = m_serves.back()->waitForLine(QRegularExpression(
                QStringLiteral("serving metrics at https?://127\\.0\\.0\\.1:(\\d+)/metrics")));
            ASSERT_TRUE(port) << "telvix serve " << i << " did not start";
            // Address and port together are what Prometheus uses as the instance label of a static
            // target, so these strings serve both as targets in the configuration and as keys when
            // looking up hosts.
            m_instances.push_back("127.0.0.1:" + port->toStdString());
        }
        const QString interval = QStringLiteral("%1s").arg(kScrapeInterval.count());
        // The timeout is set to the interval because Prometheus does not accept one that is
        // longer. arg() with several strings replaces all the places in one pass, so a "%" within
        // a path is not taken for another place.
        const QString config = QStringLiteral(
                                   "global: {scrape_interval: %1, scrape_timeout: %1}\n"
                                   "scrape_configs:\n"
                                   "  - job_name: telvix\n"
                                   "    static_configs: [{targets: ['%2', '%3']}]\n"
                                   "  - job_name: telvix-tls\n"
                                   "    scheme: https\n"
                                   "    tls_config: {ca_file: '%4', server_name: localhost}\n"
                                   "    basic_auth: {username: prometheus, password: hunter2}\n"
                                   "    static_configs: [{targets: ['%5']}]\n")
                                   .arg(interval, QString::fromStdString(m_instances[0]),
                                        QString::fromStdString(m_instances[1]), path("server.crt"),
                                        QString::fromStdString(m_instances[2]));
        ASSERT_TRUE(write(path("prometheus.yml"), config.toUtf8()));
        m_prometheus = std::make_unique<Running>(
            QStringLiteral("prometheus"),
            QStringList{QStringLiteral("--config.file=") + path("prometheus.yml"),
                        QStringLiteral("--storage.tsdb.path=") + path("data"),
                        QStringLiteral("--web.listen-address=127.0.0.1:0")},
            path("prometheus.log"));
        // Port 0: Prometheus logs the port it took.
        const auto address = m_prometheus->waitForLine(QRegularExpression(
            QStringLiteral("msg=\"Listening on\" address=(127\\.0\\.0\\.1:\\d+)")));
        ASSERT_TRUE(address) << "Prometheus did not start";
        m_url = QStringLiteral("http://") + *address;
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Prometheus' own record of `up` for instance: the time of each sample and its value.
    std::vector<fleet::Point> upSamples(const std::string& instance) {
        // Asks Prometheus directly, not through the page, so the test has a record to compare the
        // page with.
        fleet::PrometheusClient client(m_url.toStdString());
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // A range in brackets returns the stored samples with the times of their scrapes; a plain
        // question would give just one value stamped with the time of evaluation. A failed or
        // empty answer gives an empty list, which the caller's assertion on firstDown catches.
        const auto answer = client.query("up{instance=\"" + instance + "\"}[10m]", now, 60s, {});
        if (!answer || answer->empty()) {
            return {};
        }
        return answer->front().points;
    }

    // Members are destroyed from the last to the first: Prometheus stops, then the servers, and
    // the folder with their logs and data is removed when none of them runs any more.
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Running>> m_serves;
    std::vector<std::string> m_instances;
    std::unique_ptr<Running> m_prometheus;
    QString m_url;
};

TEST_F(FleetWithPrometheus, ListsEveryHostAndShowsOneStoppedAsDownWithinTwoScrapeIntervals) {
    testing::BuiltWindow w;
    // The address comes before the tab is selected, because the tab is hidden while no server is
    // set.
    w.find<QLineEdit>("fleetUrlEntry")->setText(m_url);
    auto* page = w.find<FleetPage>("fleetTab");
    auto* tabs = w.find<QTabWidget>("tabs");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(page)) {
            tabs->setCurrentIndex(i);
        }
    }
    w.widget->show();
    const HostTableModel& model = *page->model();
    // The row count is checked as well, so a host beyond the three expected ones also keeps this
    // from being true. A host not listed yet has no state and counts as not up.
    const auto allUp = [&] {
        for (const std::string& instance : m_instances) {
            if (stateOf(model, instance) != fleet::HostState::Up) {
                return false;
            }
        }
        return model.rowCount() == 3;
    };
    ASSERT_TRUE(waitUntil(allUp, kPatientMs))
        << testing::find<QLabel>(page, "fleetStatus")->text().toStdString();
    // The table is asked as often as Prometheus scrapes.
    EXPECT_TRUE(waitUntil([&] { return page->refreshPeriod() == kScrapeInterval; }, kPatientMs));

    // Each answer the tab shows from now on: when Prometheus evaluated it, and the state it
    // gave the host that is stopped.
    const std::string& stopped = m_instances[1];
    struct Shown {
        double at;
        std::optional<fleet::HostState> state;
    };
    std::vector<Shown> shown;
    const auto record = [&] {
        // One answer may raise several signals, so an entry is added only when the evaluation time
        // differs from the last one recorded. Before the first answer there is no time and nothing
        // is recorded.
        if (const auto at = model.table().currentAt();
            at && (shown.empty() || shown.back().at != *at)) {
            shown.push_back({*at, stateOf(model, stopped)});
        }
    };
    // Both signals are needed, since the model may change cells in place or replace all its rows.
    // They are connected only after all hosts are up, so the record starts from a settled table.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, page, record);
    QObject::connect(&model, &QAbstractItemModel::modelReset, page, record);

    // Taken before the stop, so the time the server needs to shut down counts towards the limit of
    // two intervals. Prometheus runs on the same machine, so its sample times can be compared with
    // this clock.
    const double stoppedAt =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    m_serves[1]->stop();
    ASSERT_TRUE(
        waitUntil([&] { return stateOf(model, stopped) == fleet::HostState::Down; }, kPatientMs));
    // Two more answers, so the one after the first failed scrape is among those seen.
    const std::size_t seen = shown.size();
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= seen + 2; }, kPatientMs));
    EXPECT_EQ(stateOf(model, m_instances[0]), fleet::HostState::Up);
    EXPECT_EQ(stateOf(model, m_instances[2]), fleet::HostState::Up);

    // By Prometheus' own clock: its first failed scrape came within two intervals of the stop,
    const auto samples = upSamples(stopped);
    // Samples from before the stop are passed over, so a failed scrape while the servers were
    // starting cannot be taken for this one. Comparing with exactly 0 is sound because up is
    // either 0 or 1.
    const auto firstDown = std::ranges::find_if(
        samples, [&](const fleet::Point& p) { return p.t >= stoppedAt && p.value == 0; });
    ASSERT_NE(firstDown, samples.end());
    // The limit is 2.0 * 2 = 4 seconds. With a stop at 100.0 and scrapes at 99.5 and 101.5, the
    // first failed one comes after 1.5 seconds and passes.
    EXPECT_LE(firstDown->t - stoppedAt, 2.0 * static_cast<double>(kScrapeInterval.count()));
    // and every answer the tab showed that was evaluated after it showed the host down.
    bool checked = false;
    for (const Shown& s : shown) {
        // Answers evaluated before the failed scrape are left out: Prometheus still had the host
        // as up then, so showing it as up was right.
        if (s.at >= firstDown->t) {
            EXPECT_EQ(s.state, fleet::HostState::Down) << "answer at " << s.at;
            checked = true;
        }
    }
    // Without this the test would pass even if no recorded answer was late enough to be compared.
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace telvix::ui
