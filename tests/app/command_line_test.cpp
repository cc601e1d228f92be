/*
 * Runs the built telvix program as a child process and checks what its caller can observe: exit
 * code, both output streams, files written, and processes or libraries in use. Commands that end
 * by themselves go through run, while a server is started with startServe and ended with
 * terminate. Every environment is built on headlessEnvironment, which moves settings and state
 * into temporary folders, and FakeTools puts scripts ahead of the system's tools. The history
 * tests look into the program's database through the project's own reader, both while the program
 * records and after it has ended.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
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
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "history/history_file.h"
#include "history/reader.h"
#include "history/writer.h"

namespace {

// The exit code stays -1 and both streams stay empty when the program crashed, hung or did not
// start, so such a run fails any comparison with a real exit code.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Settings and history of the program under test, never the user's; removed at exit.
const QTemporaryDir& stateHome() {
    // Made at the first call and shared by all later ones in this test process, so tests with the
    // default environment see the same settings and state. A test that depends on its own history
    // or settings takes environmentIn instead.
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    return dir;
}

// Without any way to reach a display, so every command shows it needs none.
QProcessEnvironment headlessEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, because a value such as offscreen would let the window open
    // without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stateHome().filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome().filePath(QStringLiteral("state")));
    return env;
}

// The headless environment with settings and state in a home of the test's own.
QProcessEnvironment environmentIn(const QTemporaryDir& home) {
    QProcessEnvironment env = headlessEnvironment();
    // Inserting a variable that is already set replaces it, so these values win over the shared
    // folders.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    return env;
}

// The same for the window, drawn offscreen.
QProcessEnvironment windowEnvironmentIn(const QTemporaryDir& home) {
    QProcessEnvironment env = environmentIn(home);
    // headlessEnvironment has removed this variable, so it has to be set after that call.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    return env;
}

// The default environment is built anew at each call. The caller gets the outcome of a finished
// program, or the untouched default after a crash or a minute without an end.
Outcome run(const QStringList& args, QProcessEnvironment env = headlessEnvironment(),
            const QString& program = QStringLiteral(TELVIX_PROGRAM)) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Outcome outcome;
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // A killed process still has to be waited for, or the QProcess would be destroyed while
        // its child is running.
        process.waitForFinished();
        return outcome;
    }
    outcome.exitCode = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// Splits at spaces with no quoting, so an argument holding a space has to be passed as a list
// instead. An empty text gives an empty list, which starts the program with no arguments at all.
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
    // Exit code 2 marks a command line that is not understood, 1 one that is understood but fails
    // when carried out, as with the missing web.yml. The version in these cases also appears in
    // the scrape test, so both change together.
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
        {"serve --web-config", 2, "", "telvix: Missing value after '--web-config'.\n"},
        {"serve --listen 127.0.0.1:0 --web-config /nonexistent/web.yml", 1, "",
         "telvix: /nonexistent/web.yml: No such file or directory\n"},
        {"serve --listen ::1:9420", 2, "", "telvix: --listen wants ADDRESS:PORT"},
        {"serve --listen 127.0.0.1:65536", 2, "", "telvix: --listen wants ADDRESS:PORT"},
        {"serve --listen localhost", 2, "", "telvix: --listen wants ADDRESS:PORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome outcome = run(words(c.args));
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_TRUE(outcome.out.startsWith(c.outStarts)) << outcome.out.left(200).data();
        // Each text starts with an empty prefix, so an empty errStarts needs a check of its own to
        // demand that nothing was printed.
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
    // An X server for display N keeps a socket named XN in this folder. The search goes up from
    // 917 to the first number without one, so a server that happens to use 917 moves the test on
    // to 918.
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        ++number;
    }
    unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(number));
    // Two ways to have no display: no variable at all, and a variable that names a display where
    // the connection fails.
    const QProcessEnvironment environments[] = {headlessEnvironment(), unreachable};
    for (const auto& env : environments) {
        for (const char* args : {"", "--start"}) {
            SCOPED_TRACE(std::string(args) +
                         " DISPLAY=" + env.value(QStringLiteral("DISPLAY")).toStdString());
            const Outcome outcome = run(words(args), env);
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_TRUE(outcome.err.startsWith("telvix: cannot open a display;"))
                << outcome.err.data();
            // The program's sentence must be all there is on standard error; one more line, from a
            // library for instance, fails the count.
            EXPECT_EQ(outcome.err.count('\n'), 1) << outcome.err.data();
        }
    }
}

TEST(CommandLine, ProfilePrintsTheReport) {
    const Outcome outcome = run({QStringLiteral("profile")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.data();
    // The body depends on the machine, so the test pins down the first words and the closing
    // newline.
    EXPECT_TRUE(outcome.out.startsWith("Generated: ")) << outcome.out.left(200).data();
    EXPECT_TRUE(outcome.out.endsWith('\n'));
}

// Stand-ins for the system's tools, found first along PATH.
class FakeTools {
public:
    FakeTools() { EXPECT_TRUE(m_dir.isValid()); }

    // A /bin/sh script; $DIR in the body is the tools' folder.
    void add(const char* name, const std::string& body) const {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        // The stream is a temporary that closes at the end of this statement. The script is
        // therefore complete, and no longer open for writing, before it is made executable and
        // run; Linux refuses to execute a file that is open for writing.
        std::ofstream(path.toStdString())
            << "#!/bin/sh\nDIR='" << m_dir.path().toStdString() << "'\n"
            << body << "\n";
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    }

    // The path of a file in the tools' folder, such as one a script has left in $DIR.
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = headlessEnvironment();
        // The folder is put in front of the old PATH, not in its place: the scripts themselves
        // need head, tr and sleep from the system.
        env.insert(QStringLiteral("PATH"),
                   m_dir.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        return env;
    }

private:
    // Removed together with the object, so a FakeTools must outlive each program that runs with
    // its environment.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX")};
};

// What the program printed to a terminal as its standard output.
QByteArray printedOnTerminal(const QStringList& args, const QProcessEnvironment& env) {
    // O_NOCTTY keeps this from becoming the test's controlling terminal, and O_CLOEXEC keeps the
    // child from inheriting this side of it.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Both calls have to succeed before the other side can be opened by the name ptsname gives.
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return {};
    }
    QByteArray printed;
    // Read while it runs: a full terminal would hold the program up.
    std::thread reader([terminal, &printed] {
        char buffer[4096];
        ssize_t n = 0;
        // On Linux the read fails with EIO once the last process has closed the other side, which
        // ends the loop. An interrupted read also returns -1 but is tried again.
        while ((n = ::read(terminal, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            // After an interrupted read n is -1; the maximum makes that an append of 0 bytes.
            printed.append(buffer, std::max<ssize_t>(n, 0));
        }
    });
    QProcess process;
    process.setProcessEnvironment(env);
    // Standard output alone goes to the terminal. Standard error stays a pipe, so the failure
    // message below can still read it.
    process.setStandardOutputFile(QString::fromLocal8Bit(::ptsname(terminal)));
    process.start(QStringLiteral(TELVIX_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().data();
    // The program gone, reading its terminal ends.
    reader.join();
    ::close(terminal);
    // The reader thread has been joined, so its buffer can be returned without a lock.
    return printed;
}

TEST(CommandLine, ProfileEscapesControlSequencesOnlyOnATerminal) {
    FakeTools tools;
    // The kernel line is taken from uname, so this script plants a sequence that sets the window
    // title and one that switches to red. The doubled backslashes reach the shell's printf as \033
    // and \007, which it turns into the raw bytes.
    tools.add("uname", "printf 'Linux \\033]0;owned\\007\\033[31mred\\n'");
    const QByteArray raw = "Linux \x1b]0;owned\x07\x1b[31mred";
    // Through a pipe the bytes must arrive unchanged, since another program may want exactly what
    // the tool printed.
    const Outcome piped = run({QStringLiteral("profile")}, tools.environment());
    EXPECT_TRUE(piped.out.contains("\nKernel: " + raw + "\n")) << piped.out.left(300).data();

    const QByteArray shown = printedOnTerminal({QStringLiteral("profile")}, tools.environment());
    // Escape and bell appear as the visible texts \x1b and \x07. The line ends in \r\n because the
    // terminal itself puts a carriage return before each newline.
    EXPECT_TRUE(shown.contains("\nKernel: Linux \\x1b]0;owned\\x07\\x1b[31mred\r\n"))
        << shown.left(300).data();
    EXPECT_FALSE(shown.contains('\x1b'));
    EXPECT_FALSE(shown.contains('\a'));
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
    // QJsonObject returns its keys sorted, so this list is alphabetical, and a key added to the
    // snapshot has to be entered here in its place.
    EXPECT_EQ(snap.keys(), QStringList({QStringLiteral("cpu_pct"), QStringLiteral("net_down_bps"),
                                        QStringLiteral("net_up_bps"), QStringLiteral("profile"),
                                        QStringLiteral("profile_text"), QStringLiteral("ram_pct"),
                                        QStringLiteral("ts")}));
    // A missing or non-numeric value reads as -1, which the lower bound then rejects; a default of
    // 0 would pass unnoticed.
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
    // With an output file named, nothing of the snapshot may go to standard output as well.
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
    // Linux lets this device be opened but fails each write with "no space left", which tests an
    // error after a successful open. The missing folder tests one at the open itself.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        cases.push_back({QStringLiteral("/dev/full"), "No space left on device"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Uses the long form of the option, as the successful run above used -o, so both spellings
        // are covered.
        const Outcome failed =
            run({QStringLiteral("snapshot"), QStringLiteral("--output"), c.path});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.err, "telvix: cannot write the snapshot to " + c.path.toUtf8() + ": " +
                                  c.cause + "\n");
    }
}

// The shell passes the bytes; Qt's own arguments would not let them through.
Outcome runWithBytes(const QString& argsInPrintf) {
    // The first argument after the script becomes $0, here the program. printf turns octal escapes
    // such as \377 into single bytes, and the shell splits the unquoted result into arguments at
    // white space. The text must therefore hold no space within an argument, and no quote or
    // percent sign. exec replaces the shell, so the exit status is the program's own.
    return run(
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" $(printf '%1')").arg(argsInPrintf),
         QStringLiteral(TELVIX_PROGRAM)},
        headlessEnvironment(), QStringLiteral("/bin/sh"));
}

TEST(CommandLine, SnapshotNamesTheFileWithTheBytesItIsGiven) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const Outcome written =
        runWithBytes(QStringLiteral("snapshot -o %1/bad\\377\\376.json").arg(dir.path()));
    EXPECT_EQ(written.exitCode, 0) << written.err.data();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        names.push_back(entry.path().filename().string());
    }
    // This one name must be all the folder holds: altered bytes would show as a different name, a
    // forgotten temporary file as a second entry.
    EXPECT_EQ(names, std::vector<std::string>{"bad\xff\xfe.json"});
    const Outcome failed =
        runWithBytes(QStringLiteral("snapshot -o %1/no\\377/t.json").arg(dir.path()));
    EXPECT_EQ(failed.exitCode, 1);
    // The message must repeat the raw byte too, so the comparison is made on byte strings and not
    // on decoded text.
    EXPECT_EQ(failed.err.toStdString(), "telvix: cannot write the snapshot to " +
                                            dir.path().toStdString() +
                                            "/no\xff/t.json: No such file or directory\n");
}

// Polls until done holds; false only when it still does not after a minute, which on any
// machine means it never will.
template <typename Done>
bool eventually(Done done) {
    // The steady clock keeps a change of the wall clock from shortening or stretching the minute.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True when /proc no longer lists the process, and also when it is a zombie: it has ended then,
// and how soon its entry goes depends on the parent that has to collect it.
bool isGone(pid_t pid) {
    // Through the stream: a process that ends between the open and the read fails the read,
    // which its buffer read directly would throw.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The state letter follows the program's name, which stands in parentheses and may itself hold
    // spaces and parentheses. Searching from the end finds the right one: in "12 (a) b) Z 1" the
    // last ')' is followed by a space and then Z.
    const auto close = text.rfind(')');
    return text.empty() ||
           (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// Waits for a file whose name ends in suffix to be made in the folder watched by watch.
bool madeInFolder(int watch, std::string_view suffix) {
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[4096];
    pollfd ready{.fd = watch, .events = POLLIN, .revents = 0};
    // The minute counts anew after each batch of events; a timeout or an error ends the wait with
    // false.
    while (::poll(&ready, 1, 60'000) > 0) {
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event without a name has length 0. A name is padded with zero bytes up to its
            // length, so it is taken as a C string, or the padding would hide the suffix.
            if (event->len > 0 && std::string_view(event->name).ends_with(suffix)) {
                return true;
            }
            // One read may return several events, each a fixed header followed by len bytes of
            // name; the next one begins after both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// Interrupted while a tool runs or while the file is written, the command ends its tool and
// removes its temporary file, then ends by the signal as it would have without them.
TEST(CommandLine, SnapshotEndedBySignalLeavesNoToolAndNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const bool whileWriting : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(signal)) +
                         (whileWriting ? " while writing" : " while a tool runs"));
            QTemporaryDir out(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
            ASSERT_TRUE(out.isValid());
            FakeTools tools;
            // A long profile text keeps the file open for a while.
            tools.add("lscpu", whileWriting ? "head -c 16000000 /dev/zero | tr '\\0' x"
                                            : "echo $$ > \"$DIR/tool.pid\"; exec sleep 600");
            // The watch is set before the program starts, or the temporary file could be made
            // before anyone looks.
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(
                ::inotify_add_watch(watch, QFile::encodeName(out.path()).constData(), IN_CREATE),
                0);
            QProcess snapshot;
            snapshot.setProcessEnvironment(tools.environment());
            snapshot.start(QStringLiteral(TELVIX_PROGRAM),
                           {QStringLiteral("snapshot"), QStringLiteral("-o"),
                            out.filePath(QStringLiteral("t.json"))});
            ASSERT_TRUE(snapshot.waitForStarted());
            // Stays 0 in the rounds that interrupt the writing, which skips the check for a
            // leftover tool.
            pid_t tool = 0;
            if (whileWriting) {
                EXPECT_TRUE(madeInFolder(watch, ".part"));
            } else {
                // The script writes its own process number and then becomes sleep through exec,
                // which keeps the number. What is read here therefore names the sleep itself, not
                // a shell around it.
                EXPECT_TRUE(eventually([&] {
                    // While the file is missing or empty the extraction fails and tool stays 0, so
                    // the polling goes on.
                    std::ifstream(tools.file("tool.pid").toStdString()) >> tool;
                    return tool > 0;
                }));
            }
            ::close(watch);
            ::kill(static_cast<pid_t>(snapshot.processId()), signal);
            ASSERT_TRUE(snapshot.waitForFinished(60'000));
            // Qt reports death by a signal as a crash exit with the signal's number as exit code,
            // so SIGTERM gives 15. A program that caught the signal and returned would show a
            // normal exit instead.
            EXPECT_EQ(snapshot.exitStatus(), QProcess::CrashExit);
            EXPECT_EQ(snapshot.exitCode(), signal);
            if (tool > 0) {
                // The program has to have ended its tool by itself. The SIGKILL after this check
                // matters when it has not, so that no sleep of 600 s outlives the test.
                EXPECT_TRUE(eventually([tool] { return isGone(tool); }));
                ::kill(tool, SIGKILL);
            }
            // Hidden files are listed too, so a temporary file with a leading dot would be seen.
            // t.json itself may be there, since the signal can arrive just after the finished file
            // got its name.
            const QStringList left = QDir(out.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("t.json")})
                << left.join(u' ').toStdString();
        }
    }
}

TEST(CommandLine, SnapshotRefusesANamedPipeWithoutWaitingForAReader) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for writing blocks until a reader comes, and there is none here. A program
    // that tried would be killed after run's minute and give -1, not 1.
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
        // The inner scope closes the file, so its content is on disk before the program replaces
        // it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write("old"), 3);
    }
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    const Outcome written = run({QStringLiteral("snapshot"), QStringLiteral("-o"), path});
    EXPECT_EQ(written.exitCode, 0) << written.err.data();
    QFile linked(link);
    // Reading through the second name tells the two ways of replacing apart: a new file renamed
    // over snap.json would leave "old" here, so the content must have been written into the
    // existing file.
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(linked.readAll()).isArray());
    // Both names still belong to one file; a count of 1 would mean the link was broken.
    EXPECT_EQ(std::filesystem::hard_link_count(QFile::encodeName(path).toStdString()), 2u);
}

// telvix serve on a port of its choice; the port, 0 when it did not start.
quint16 startServe(QProcess& serve, const QProcessEnvironment& env, const QStringList& more = {}) {
    serve.setProcessEnvironment(env);
    // The program announces its address on standard error, so the waiting and line reading below,
    // and in the callers, have to work on that stream.
    serve.setReadChannel(QProcess::StandardError);
    // Port 0 lets the system choose a free one, so tests running at the same time do not collide.
    // The chosen port has to be read from the announcement.
    serve.start(QStringLiteral(TELVIX_PROGRAM), words("serve --listen 127.0.0.1:0") + more);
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

// True when SIGTERM leads to a normal exit with code 0 within five seconds. Dying by the signal
// does not count, unlike for the snapshot command, which is expected to end that way.
bool terminate(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The whole answer to one GET /metrics; empty when nothing answers.
QByteArray scrape(quint16 port) {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(5000)) {
        return {};
    }
    // Asking the server to close the connection ends the reading loop below as soon as the answer
    // is complete; with the connection kept open, the last wait would run its full five seconds.
    client.write("GET /metrics HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    while (client.waitForReadyRead(5000)) {
        reply += client.readAll();
    }
    return reply;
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

    // Asked after the second server has failed, so this also shows that the attempt did not
    // disturb the first.
    const QByteArray reply = scrape(port);
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.left(200).data();
    // The leading newline ties the match to the start of a line, so a comment line that mentions
    // the metric does not satisfy it.
    EXPECT_TRUE(reply.contains("\ntelvix_build_info{version=\"2.1.3\"} 1\n"));

    EXPECT_TRUE(terminate(serve));
}

// Opening a named pipe would wait for a writer with the stop signals blocked, for good.
TEST(CommandLine, ServeWithANamedPipeForItsSettingsSaysSoAndAnswers) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = environmentIn(home);
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/telvix"))));
    const QString fifo = home.filePath(QStringLiteral("config/telvix/telvix.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcess serve;
    ASSERT_NE(startServe(serve, env), 0);
    // startServe has read the first line, and the warning may have arrived along with it. A
    // complete line already in the buffer has to be looked for first, because waitForReadyRead
    // waits for new data.
    ASSERT_TRUE(serve.canReadLine() || serve.waitForReadyRead(10'000));
    EXPECT_EQ(serve.readLine(), "telvix: the settings file " + fifo.toUtf8() +
                                    " is a named pipe (FIFO), not a file; using the defaults\n");
    EXPECT_TRUE(terminate(serve));
}

TEST(CommandLine, ServeRecordsTheHistoryUnlessSwitchedOff) {
    // Here setting is what the settings file says and record what must come of it: in the last
    // case the option on the command line wins over record=true.
    const struct {
        const char* name;
        bool setting;
        QStringList arguments;
        bool record;
    } cases[] = {{"recording", true, {}, true},
                 {"switched off", false, {}, false},
                 {"--no-history", true, {QStringLiteral("--no-history")}, false}};
    for (const auto& [name, setting, arguments, record] : cases) {
        SCOPED_TRACE(name);
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = environmentIn(home);
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config/telvix"))));
        QFile settings(home.filePath(QStringLiteral("config/telvix/telvix.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(setting ? "[history]\nrecord=true\n" : "[history]\nrecord=false\n");
        // Closing writes the buffered text out; the program must find the whole file when it
        // starts.
        settings.close();

        const std::filesystem::path file =
            home.filePath(QStringLiteral("state/telvix/history.sqlite")).toStdString();
        // Opens the database afresh at each call and counts 0 while there is none, so it can be
        // polled from before the program has made the file.
        const auto stored = [&file] {
            auto reader = telvix::history::Reader::open(file);
            return reader ? reader->database().queryInt("SELECT count(*) FROM samples").value_or(0)
                          : 0;
        };
        QProcess serve;
        const quint16 port = startServe(serve, env, arguments);
        ASSERT_NE(port, 0);
        if (record) {
            // Batches written, however slowly the machine samples.
            EXPECT_TRUE(eventually([&] { return stored() >= 3; }));
        } else {
            QThread::msleep(2500);  // four or five samples, time for a batch to be written
            // Sampled for the scrape.
            EXPECT_TRUE(scrape(port).contains("\ntelvix_cpu_busy_ratio ")) << name;
        }
        ASSERT_TRUE(terminate(serve));
        if (!record) {
            // Switched off means that not even an empty database is made.
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        // Counted again after the end: the samples seen while it ran must have survived the
        // shutdown.
        EXPECT_GE(stored(), 3);
    }
}

// As `faketime -f +40d telvix serve` sets it: a wall clock 40 days ahead deletes none of the
// history recorded before, neither its minute rows nor its snapshots.
TEST(CommandLine, ServeWithTheClockSetForwardDeletesNoHistory) {
    // The library itself, so the signal reaches telvix, not the faketime wrapper.
    std::filesystem::path faketime;
    // With an error code passed, an unreadable or missing folder gives an empty loop instead of an
    // exception, and the test is skipped.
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
    QProcessEnvironment env = environmentIn(home);
    const std::filesystem::path file =
        home.filePath(QStringLiteral("state/telvix/history.sqlite")).toStdString();
    using namespace std::chrono;
    {
        // Three minutes of samples up to now, a snapshot an hour ago and one 20 days ago.
        auto opened = telvix::history::openForWriting(file, system_clock::now());
        ASSERT_TRUE(opened);
        // The writer takes over the database handle. Both go at the end of this block, so the file
        // is closed before the program under test opens it.
        auto writer =
            telvix::history::Writer::start(std::move(opened->db), telvix::common::Timestamp::now());
        ASSERT_TRUE(writer);
        const auto now = floor<seconds>(system_clock::now());
        std::vector<telvix::history::SampleRow> samples;
        // Oldest first, one sample a second from 180 s ago to now: 181 rows, which span enough
        // clock minutes for the two minute rows asserted below.
        for (int i = 180; i >= 0; --i) {
            samples.push_back({.TS = {now - seconds(i), 0s}, .values = {10.0}});
        }
        const auto snap = [](system_clock::time_point t) {
            return telvix::snapshot::Snapshot{.TS = {t, 0s}, .Profile = nullptr, .ProfileText = {}};
        };
        // Seen from a clock 40 days ahead, these snapshots are about 60 and 40 days old and the
        // samples 40 days.
        ASSERT_TRUE(writer->write(samples, std::vector{snap(now - days(20)), snap(now - 1h)}));
    }
    // Returns -1 when the database cannot be opened or queried, which sets a failure apart from an
    // empty table. The table name is pasted into the statement, so it has to be a literal from
    // this test.
    const auto count = [&](const char* table) {
        auto reader = telvix::history::Reader::open(file);
        return reader ? reader->database()
                            .queryInt((std::string("SELECT COUNT(*) FROM ") + table).c_str())
                            .value_or(-1)
                      : -1;
    };
    const auto samples = count("samples");
    const auto minuteRows = count("minutes");
    // Without minute rows to begin with, finding none deleted later would prove nothing.
    ASSERT_GE(minuteRows, 2);

    env.insert(QStringLiteral("LD_PRELOAD"), QString::fromStdString(faketime.string()));
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("+40d"));
    // Only the wall clock: with the monotonic clock moved too, every timed wait would last 40
    // days, as no real clock set forward does.
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // A sanitizer's runtime wants to be the first library loaded; the preloaded clock comes
    // first, and intercepts nothing the sanitizer does.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                   QStringLiteral(":verify_asan_link_order=0"));
    QProcess serve;
    ASSERT_NE(startServe(serve, env), 0);
    // Its first batch written: retention has had its turn.
    for (int i = 0; i < 300 && count("samples") <= samples; ++i) {
        // At most 300 turns of 100 ms, so about 30 s; if no batch comes in that time, the
        // comparison of the samples below fails.
        QThread::msleep(100);
    }
    EXPECT_TRUE(terminate(serve));
    // Proves that the server wrote under the shifted clock; without that, the two checks after it
    // would hold for a program that did nothing.
    EXPECT_GT(count("samples"), samples);
    EXPECT_GE(count("minutes"), minuteRows);
    EXPECT_EQ(count("snapshots"), 2);
}

// SIGTERM, SIGINT and SIGHUP end the window as Quit does: the history written whole and its
// write-ahead log folded back into the file, and a normal exit.
TEST(CommandLine, TheWindowEndsOnAStopSignalAsQuitDoes) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        const QProcessEnvironment env = windowEnvironmentIn(home);
        const std::filesystem::path file =
            home.filePath(QStringLiteral("state/telvix/history.sqlite")).toStdString();
        // The reader is opened at each call and gives 0 while the file does not exist yet, so the
        // loop below can ask from the start.
        const auto samples = [&]() -> std::int64_t {
            auto reader = telvix::history::Reader::open(file);
            if (!reader) {
                return 0;
            }
            return reader->database().queryInt("SELECT count(*) FROM samples").value_or(0);
        };

        QProcess window;
        window.setProcessEnvironment(env);
        // With --start the window begins recording without a click, which nobody could make here.
        window.start(QStringLiteral(TELVIX_PROGRAM), {QStringLiteral("--start")});
        ASSERT_TRUE(window.waitForStarted());
        // Recording, with samples in the write-ahead log.
        for (int i = 0;
             i < 600 && !(std::filesystem::exists(file.string() + "-wal") && samples() >= 2); ++i) {
            QThread::msleep(50);
        }
        // The count at the last moment before the signal is the least the file must hold
        // afterwards.
        const std::int64_t before = samples();
        ASSERT_GE(before, 2) << window.readAllStandardError().data();

        ::kill(static_cast<pid_t>(window.processId()), signal);
        ASSERT_TRUE(window.waitForFinished(30'000));
        // Each of these signals would by default kill the process, which Qt would report as a
        // crash exit; a normal exit shows that the program handled it.
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().data();
        // SQLite removes both side files when the last connection closes cleanly, so their absence
        // shows the log was folded in. This is checked before samples opens the database again,
        // since a new connection could create them anew.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm"));
        EXPECT_GE(samples(), before);
    }
}

// The libraries the program has mapped, one line of /proc/PID/maps each.
QByteArray mappedFiles(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // The process must still be running; for one that has ended the answer is empty.
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// Only serve speaks HTTP, the fleet loads libcurl when it first asks, and the window's icon is
// made of pixmaps: the window carries none of those libraries' pages.
TEST(CommandLine, TheWindowMapsNoLibraryItDoesNotUseAndServeMapsTheNetwork) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_cli_tests-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = windowEnvironmentIn(home);
    const std::filesystem::path file =
        home.filePath(QStringLiteral("state/telvix/history.sqlite")).toStdString();

    QProcess window;
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(TELVIX_PROGRAM), {QStringLiteral("--start")});
    ASSERT_TRUE(window.waitForStarted());
    // Built, shown and recording.
    for (int i = 0; i < 600 && !std::filesystem::exists(file.string() + "-wal"); ++i) {
        QThread::msleep(50);
    }
    // The write-ahead log appears once recording has begun, so by then the libraries needed for
    // startup and recording are mapped and the absence of others means something.
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"))
        << window.readAllStandardError().data();
    const QByteArray windowMaps = mappedFiles(window.processId());
    // Also shows that the list was read at all: with an empty answer, the three checks for absent
    // libraries below would pass without testing anything.
    EXPECT_TRUE(windowMaps.contains("/libQt6Widgets.so"));
    EXPECT_FALSE(windowMaps.contains("/libQt6Network.so"));
    EXPECT_FALSE(windowMaps.contains("/libcurl.so"));
    EXPECT_FALSE(windowMaps.contains("/libqsvgicon.so"));
    EXPECT_TRUE(terminate(window));

    QProcess serve;
    // This server runs in the shared state folder, so it is told to leave no history there.
    ASSERT_NE(startServe(serve, headlessEnvironment(), {QStringLiteral("--no-history")}), 0);
    // The counterpart to the window's check: the library does appear under this name when it is in
    // use, so not finding it in the window is a real result and not a misspelt name.
    EXPECT_TRUE(mappedFiles(serve.processId()).contains("/libQt6Network.so"));
    EXPECT_TRUE(terminate(serve));
}

}  // namespace
