#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <filesystem>

#include "history/history_file.h"
#include "history/reader.h"
#include "history/writer.h"

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Settings and history of the program under test, never the user's; removed at exit.
const QTemporaryDir& stateHome() {
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    return dir;
}

// Without any way to reach a display, so every command shows it needs none.
QProcessEnvironment headlessEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stateHome().filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome().filePath(QStringLiteral("state")));
    return env;
}

Outcome run(const QStringList& args, QProcessEnvironment env = headlessEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TELVIX_PROGRAM), args);
    Outcome outcome;
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return outcome;
    }
    outcome.exitCode = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(CommandLine, HelpVersionAndUsageErrorsNeedNoDisplay) {
    struct Case {
        const char* args;
        int exitCode;
        const char* outStarts;  // standard output begins with this
        const char* errStarts;  // standard error begins with this; "" for empty
    };
    const Case cases[] = {
        {"--help", 0, "Usage: telvix [--start]\n", ""},
        {"-h", 0, "Usage: telvix [--start]\n", ""},
        {"serve --help", 0, "Usage: telvix [--start]\n", ""},
        {"--version", 0, "telvix 2.1.3\n", ""},
        {"-v", 0, "telvix 2.1.3\n", ""},
        {"--bogus", 2, "", "telvix: Unknown option 'bogus'.\nUsage: telvix [--start]\n"},
        {"--start --bogus", 2, "", "telvix: Unknown option 'bogus'.\nUsage:"},
        {"frobnicate", 2, "", "telvix: unknown command 'frobnicate'.\nUsage:"},
        {"profile stray", 2, "", "telvix: unexpected argument 'stray'.\nUsage:"},
        {"profile --bogus", 2, "", "telvix: Unknown option 'bogus'.\nUsage:"},
        {"snapshot --format xml", 2, "", "telvix: unknown format 'xml' (json, csv or html).\n"},
        {"snapshot -o", 2, "", "telvix: Missing value after '-o'.\n"},
        {"serve --listen 127.1:9420", 2, "", "telvix: --listen wants ADDRESS:PORT"},
        {"serve --listen ::1:9420", 2, "", "telvix: --listen wants ADDRESS:PORT"},
        {"serve --listen 127.0.0.1:65536", 2, "", "telvix: --listen wants ADDRESS:PORT"},
        {"serve --listen localhost", 2, "", "telvix: --listen wants ADDRESS:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome outcome = run(words(c.args));
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_TRUE(outcome.out.startsWith(c.outStarts)) << outcome.out.left(200).data();
        if (*c.errStarts == '\0') {
            EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.data();
        } else {
            EXPECT_TRUE(outcome.err.startsWith(c.errStarts)) << outcome.err.data();
        }
    }
}

TEST(CommandLine, TheWindowWithoutADisplaySaysSoInOneLine) {
    QProcessEnvironment unreachable = headlessEnvironment();
    // A display number nothing serves.
    int number = 917;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        ++number;
    }
    unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(number));
    const QProcessEnvironment environments[] = {headlessEnvironment(), unreachable};
    for (const auto& env : environments) {
        for (const char* args : {"", "--start"}) {
            SCOPED_TRACE(std::string(args) +
                         " DISPLAY=" + env.value(QStringLiteral("DISPLAY")).toStdString());
            const Outcome outcome = run(words(args), env);
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_TRUE(outcome.err.startsWith("telvix: cannot open a display;"))
                << outcome.err.data();
            EXPECT_EQ(outcome.err.count('\n'), 1) << outcome.err.data();
        }
    }
}

TEST(CommandLine, ProfilePrintsTheReport) {
    const Outcome outcome = run({QStringLiteral("profile")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.data();
    EXPECT_TRUE(outcome.out.startsWith("Generated: ")) << outcome.out.left(200).data();
    EXPECT_TRUE(outcome.out.endsWith('\n'));
}

TEST(CommandLine, SnapshotWritesOneSnapshotInEachFormat) {
    const Outcome json = run(words("snapshot --format json"));
    ASSERT_EQ(json.exitCode, 0) << json.err.data();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(document.isArray());
    ASSERT_EQ(document.array().size(), 1);
    const QJsonObject snap = document.array().first().toObject();
    EXPECT_EQ(snap.keys(), QStringList({QStringLiteral("cpu_pct"), QStringLiteral("net_down_bps"),
                                        QStringLiteral("net_up_bps"), QStringLiteral("profile"),
                                        QStringLiteral("profile_text"), QStringLiteral("ram_pct"),
                                        QStringLiteral("ts")}));
    const double cpu = snap.value(QStringLiteral("cpu_pct")).toDouble(-1);
    EXPECT_GE(cpu, 0);
    EXPECT_LE(cpu, 100);
    EXPECT_TRUE(snap.value(QStringLiteral("profile_text")).toString().startsWith(u"Generated: "));

    const Outcome csv = run(words("snapshot --format csv"));
    EXPECT_EQ(csv.exitCode, 0) << csv.err.data();
    EXPECT_TRUE(csv.out.startsWith(
        "ts,cpu_pct,ram_pct,net_up_bps,net_down_bps,profile_json,profile_text\n"));

    const Outcome html = run(words("snapshot --format html"));
    EXPECT_EQ(html.exitCode, 0) << html.err.data();
    EXPECT_TRUE(html.out.startsWith("<!doctype html>"));
}

TEST(CommandLine, SnapshotToAFileOrTheCauseOfTheFailure) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("snap.json"));
    const Outcome written = run({QStringLiteral("snapshot"), QStringLiteral("-o"), path});
    EXPECT_EQ(written.exitCode, 0) << written.err.data();
    EXPECT_TRUE(written.out.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isArray());

    struct Case {
        QString path;
        const char* cause;
    };
    std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("missing/snap.json")), "No such file or directory"},
    };
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        cases.push_back({QStringLiteral("/dev/full"), "No space left on device"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Outcome failed =
            run({QStringLiteral("snapshot"), QStringLiteral("--output"), c.path});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.err, "telvix: cannot write the snapshot to " + c.path.toUtf8() + ": " +
                                  c.cause + "\n");
    }
}

TEST(CommandLine, SnapshotRefusesANamedPipeWithoutWaitingForAReader) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Outcome refused = run({QStringLiteral("snapshot"), QStringLiteral("-o"), fifo});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "telvix: cannot write the snapshot to " + fifo.toUtf8() +
                               ": it is a named pipe (FIFO), not a file; writing would wait for "
                               "another program to read it\n");
}

TEST(CommandLine, SnapshotReplacingAHardLinkedFileKeepsTheLink) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("snap.json"));
    const QString link = dir.filePath(QStringLiteral("link.json"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("old"), 3);
    }
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const Outcome written = run({QStringLiteral("snapshot"), QStringLiteral("-o"), path});
    EXPECT_EQ(written.exitCode, 0) << written.err.data();
    QFile linked(link);
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(linked.readAll()).isArray());
    EXPECT_EQ(std::filesystem::hard_link_count(QFile::encodeName(path).toStdString()), 2u);
}

// telvix serve on a port of its choice; the port, 0 when it did not start.
quint16 startServe(QProcess& serve, const QProcessEnvironment& env) {
    serve.setProcessEnvironment(env);
    serve.setReadChannel(QProcess::StandardError);
    serve.start(QStringLiteral(TELVIX_PROGRAM), words("serve --listen 127.0.0.1:0"));
    if (!serve.waitForReadyRead(10'000)) {
        return 0;
    }
    const QByteArray line = serve.readLine();
    const QByteArray prefix = "telvix: serving metrics at http://127.0.0.1:";
    if (!line.startsWith(prefix)) {
        ADD_FAILURE() << line.data();
        return 0;
    }
    return line.mid(prefix.size(), line.indexOf('/', prefix.size()) - prefix.size()).toUShort();
}

bool terminate(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST(CommandLine, ServeAnswersScrapesUntilTerminated) {
    QProcess serve;
    const quint16 port = startServe(serve, headlessEnvironment());
    ASSERT_NE(port, 0);

    // The port is taken now.
    const Outcome taken = run({QStringLiteral("serve"), QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1:%1").arg(port)});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(taken.err.startsWith("telvix: cannot listen on 127.0.0.1:")) << taken.err.data();

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("GET /metrics HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (client.waitForReadyRead(5000)) {
        reply += client.readAll();
    }
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.left(200).data();
    EXPECT_TRUE(reply.contains("\ntelvix_build_info{version=\"2.1.3\"} 1\n"));

    EXPECT_TRUE(terminate(serve));
}

// Opening a named pipe would wait for a writer with the stop signals blocked, for good.
TEST(CommandLine, ServeWithANamedPipeForItsSettingsSaysSoAndAnswers) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = headlessEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/telvix"))));
    const QString fifo = home.filePath(QStringLiteral("config/telvix/telvix.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcess serve;
    ASSERT_NE(startServe(serve, env), 0);
    ASSERT_TRUE(serve.canReadLine() || serve.waitForReadyRead(10'000));
    EXPECT_EQ(serve.readLine(), "telvix: the settings file " + fifo.toUtf8() +
                                    " is a named pipe (FIFO), not a file; using the defaults\n");
    EXPECT_TRUE(terminate(serve));
}

TEST(CommandLine, ServeRecordsTheHistoryUnlessSwitchedOff) {
    for (const bool record : {true, false}) {
        SCOPED_TRACE(record ? "recording" : "switched off");
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = headlessEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/telvix"))));
        QFile settings(home.filePath(QStringLiteral("config/telvix/telvix.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(record ? "[history]\nrecord=true\n" : "[history]\nrecord=false\n");
        settings.close();

        QProcess serve;
        ASSERT_NE(startServe(serve, env), 0);
        QThread::msleep(2500);  // four or five samples, at least one batch written
        ASSERT_TRUE(terminate(serve));
        const std::filesystem::path file =
            home.filePath(QStringLiteral("state/telvix/history.sqlite")).toStdString();
        if (!record) {
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        auto reader = telvix::history::Reader::open(file);
        ASSERT_TRUE(reader);
        const auto samples = reader->database().queryInt("SELECT count(*) FROM samples");
        ASSERT_TRUE(samples);
        EXPECT_GE(*samples, 3);
    }
}

// As `faketime -f +40d telvix serve` sets it: a wall clock 40 days ahead deletes none of the
// history recorded before, neither its minute rows nor its snapshots.
TEST(CommandLine, ServeWithTheClockSetForwardDeletesNoHistory) {
    // The library itself, so the signal reaches telvix, not the faketime wrapper.
    std::filesystem::path faketime;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        if (std::filesystem::exists(entry.path() / "faketime/libfaketime.so.1")) {
            faketime = entry.path() / "faketime/libfaketime.so.1";
        }
    }
    if (faketime.empty()) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = headlessEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    const std::filesystem::path file =
        home.filePath(QStringLiteral("state/telvix/history.sqlite")).toStdString();
    using namespace std::chrono;
    {
        // Three minutes of samples up to now, a snapshot an hour ago and one 20 days ago.
        auto opened = telvix::history::openForWriting(file, system_clock::now());
        ASSERT_TRUE(opened);
        auto writer =
            telvix::history::Writer::start(std::move(opened->db), telvix::common::Timestamp::now());
        ASSERT_TRUE(writer);
        const auto now = floor<seconds>(system_clock::now());
        std::vector<telvix::history::SampleRow> samples;
        for (int i = 180; i >= 0; --i) {
            samples.push_back({.TS = {now - seconds(i), 0s}, .values = {10.0}});
        }
        const auto snap = [](system_clock::time_point t) {
            return telvix::snapshot::Snapshot{.TS = {t, 0s}, .Profile = nullptr, .ProfileText = {}};
        };
        ASSERT_TRUE(writer->write(samples, std::vector{snap(now - days(20)), snap(now - 1h)}));
    }
    const auto count = [&](const char* table) {
        auto reader = telvix::history::Reader::open(file);
        return reader ? reader->database()
                            .queryInt((std::string("SELECT COUNT(*) FROM ") + table).c_str())
                            .value_or(-1)
                      : -1;
    };
    const auto samples = count("samples");
    const auto minuteRows = count("minutes");
    ASSERT_GE(minuteRows, 2);

    env.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(faketime.string()));
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("+40d"));
    // Only the wall clock: with the monotonic clock moved too, every timed wait would last 40
    // days, as no real clock set forward does.
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    QProcess serve;
    ASSERT_NE(startServe(serve, env), 0);
    // Its first batch written: retention has had its turn.
    for (int i = 0; i < 300 && count("samples") <= samples; ++i) {
        QThread::msleep(100);
    }
    EXPECT_TRUE(terminate(serve));
    EXPECT_GT(count("samples"), samples);
    EXPECT_GE(count("minutes"), minuteRows);
    EXPECT_EQ(count("snapshots"), 2);
}

}  // namespace
