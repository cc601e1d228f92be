#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Without any way to reach a display, so every command shows it needs none.
QProcessEnvironment headlessEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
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

TEST(CommandLine, ServeAnswersScrapesUntilTerminated) {
    QProcess serve;
    serve.setProcessEnvironment(headlessEnvironment());
    serve.setReadChannel(QProcess::StandardError);
    serve.start(QStringLiteral(TELVIX_PROGRAM), words("serve --listen 127.0.0.1:0"));
    ASSERT_TRUE(serve.waitForReadyRead(10'000));
    const QByteArray line = serve.readLine();
    const QByteArray prefix = "telvix: serving metrics at http://127.0.0.1:";
    ASSERT_TRUE(line.startsWith(prefix)) << line.data();
    const quint16 port =
        line.mid(prefix.size(), line.indexOf('/', prefix.size()) - prefix.size()).toUShort();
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

    ::kill(static_cast<pid_t>(serve.processId()), SIGTERM);
    ASSERT_TRUE(serve.waitForFinished(5000));
    EXPECT_EQ(serve.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(serve.exitCode(), 0);
}

}  // namespace
