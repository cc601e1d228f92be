/*
 * Checks that settings survive saveSettings followed by loadSettings, and that bad values,
 * unusable paths and failed writes end in defaults or an untouched old file. The fixture gives
 * every test a temporary folder of its own, with telvix/telvix.conf in it as the usual target.
 * Tests put something at that path, call the two functions and compare the Settings, the raw file,
 * its stat data or the text on stderr. The messages are compared word for word in several tests,
 * so a change of wording has to be made here too.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

namespace telvix::app {

// Lets gtest show readable values when a comparison of Settings fails. It is found by
// argument-dependent lookup, so it has to stay in this namespace and outside the anonymous one
// below.
void PrintTo(const Settings& s, std::ostream* os) {
    // Without a geometry the output reads "none 0,0 0x0", which tells it apart from a saved
    // rectangle at the origin.
    const auto r = s.geometry.value_or(QRect());
    *os << "{geometry " << (s.geometry ? "" : "none ") << r.x() << ',' << r.y() << ' ' << r.width()
        << 'x' << r.height() << ", tab " << s.tab.toStdString() << ", perCore " << s.showPerCore
        << ", text " << s.includeProfileText << ", raw " << s.includeRawInProfileJSON << ", wrap "
        << s.wrapProfileText << ", interval '" << s.interval.toStdString() << "', stopAfter '"
        << s.stopAfter.toStdString() << "', runOnStart " << s.runOnStart << ", folder '"
        << s.lastExportFolder.toStdString() << "', start " << s.startMonitoring << ", ask "
        << s.askBeforeQuit << ", history " << s.recordHistory << ' ' << s.rawRetentionHours << "h "
        << s.minuteRetentionDays << "d " << s.snapshotRetentionDays << "d, others' commands "
        << s.recordOthersCommandLines << ", theme " << s.theme.toStdString() << '}';
}

namespace {

// The POSIX calls need the name in the file system's encoding. Callers take constData() of the
// temporary, so that pointer is good only until the end of the full expression.
QByteArray bytes(const QString& path) {
    return QFile::encodeName(path);
}

// Follows links, so for a link it describes the target. A failed stat is reported but does not
// stop the test; the caller then gets a zeroed struct.
struct stat statOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(bytes(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// While it lives, opens the named pipe for writing again and again: a reader waiting in open()
// is let through and then sees the end at once, so code that wrongly reads the pipe fails the
// test instead of hanging it.
class PipeReaderWatch {
public:
    // The thread gets its own copy of the name as bytes. It also holds this, so the object must
    // stay where it was built; the atomic and the lambda's pointer rule out moving it.
    explicit PipeReaderWatch(const QString& fifo)
        : m_thread([this, name = bytes(fifo)](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  // A non-blocking open for writing fails with ENXIO while no one has the pipe
                  // open for reading, so a valid descriptor proves that there is a reader.
                  const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      m_readerSeen = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}

    // Stops watching; whether anyone had the pipe open for reading meanwhile.
    bool readerSeen() {
        // The join comes before the flag is read, so the last round of the loop is counted. It
        // also means one call per watch, since a thread cannot be joined twice. If a test leaves
        // early without calling this, the jthread's destructor stops and joins the thread.
        m_thread.request_stop();
        m_thread.join();
        return m_readerSeen;
    }

private:
    // Must be declared before m_thread: the thread may set the flag as soon as it starts, and
    // members are built in this order and destroyed in reverse, so the flag outlives the thread.
    std::atomic<bool> m_readerSeen = false;
    std::jthread m_thread;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("telvix"))));
    }

    QString path() const { return m_dir.filePath(QStringLiteral("telvix/telvix.conf")); }
    QString inFolder(const char* name) const {
        return m_dir.filePath(QStringLiteral("telvix/") + QString::fromLatin1(name));
    }

    // The kinds of thing that are not a settings file: the path to put at path() (directly or
    // as a link) and a description for the trace. Skips what this machine cannot make.
    struct Special {
        QString target;
        const char* kind;
        const char* loadProblem;  // as the messages say it
        const char* saveProblem;
    };
    // To be called once per test: the nodes have fixed names, so a second mkfifo would fail, and
    // m_listener holds a single socket. A pipe is expected to work everywhere, while a device or
    // socket that cannot be made just leaves its case out.
    std::vector<Special> specials() {
        std::vector<Special> made;
        const QString fifo = inFolder("fifo");
        EXPECT_EQ(::mkfifo(bytes(fifo).constData(), 0600), 0) << std::strerror(errno);
        made.push_back({fifo, "named pipe", "is a named pipe (FIFO), not a file",
                        "it is a named pipe (FIFO), not a file; writing would wait for another "
                        "program to read it"});
        // A node of our own like /dev/null, so the system's is never at stake.
        const QString device = inFolder("null");
        // Making a device node normally takes root's rights, so an ordinary user's run goes
        // without this case.
        if (::mknod(bytes(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
            made.push_back(
                {device, "device", "is a device, not a file", "it is a device, not a file"});
        }
        const QString socketPath = inFolder("socket");
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = bytes(socketPath);
        // sun_path is a small fixed array, so a long temporary folder can make the name too long.
        // The strict comparison leaves room for the terminating zero, which the zeroed address
        // already holds.
        if (m_listener >= 0 && static_cast<std::size_t>(name.size()) < sizeof address.sun_path) {
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            // It is bind that creates the socket's node in the folder. The descriptor stays open
            // until TearDown closes it.
            if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                made.push_back({socketPath, "socket", "is a socket, not a file",
                                "it is a socket, not a file"});
            }
        }
        return made;
    }

    void TearDown() override {
        if (m_listener >= 0) {
            ::close(m_listener);
        }
    }

    // Replaces the whole file, so no key of an earlier text remains. The folder is made again in
    // case the test removed it, and the text is on its way to the file system before the return,
    // because the destructor of file closes it. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    void writeFile(const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("telvix"))));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/telvix_settings_tests-XXXXXX")};
    int m_listener = -1;
};

// Values picked to strain the file format as well as to differ from one another in kind: negative
// coordinates, a fraction, outer spaces, quotes, commas, a backslash and letters beyond ASCII. A
// new setting should get a value here that is not its default, or the round trip would pass even
// if it were never saved.
Settings changedSettings() {
    Settings changed;
    changed.geometry = QRect(-1200, 35, 1024, 700);
    changed.tab = QStringLiteral("Logging");
    changed.showPerCore = true;
    changed.includeProfileText = false;
    changed.includeRawInProfileJSON = true;
    changed.wrapProfileText = false;
    // The outer spaces have to survive; in the file the text is quoted as " 15 " for that.
    changed.interval = QStringLiteral(" 15 ");
    changed.stopAfter = QStringLiteral("a, \"b\"; c=d\\e");
    changed.runOnStart = false;
    changed.lastExportFolder = QStringLiteral("/home/ana/Exporte für Ämter");
    changed.startMonitoring = true;
    changed.askBeforeQuit = false;
    changed.recordHistory = false;
    changed.rawRetentionHours = 6;
    changed.minuteRetentionDays = 90;
    changed.snapshotRetentionDays = 365;
    changed.theme = QStringLiteral("desktop");
    changed.recordOthersCommandLines = true;
    changed.processTree = true;
    changed.processKernelThreads = true;
    changed.processView = QStringLiteral("active");
    changed.processColumns = QStringLiteral("pid,name,diskRead,cgroup");
    changed.processCpuOfWholeMachine = true;
    // Only the CPU rule gets a new threshold and duration, and only the swap rule is switched off,
    // so a mix-up between rules shows in the comparison.
    auto& cpu = changed.alertRules[static_cast<std::size_t>(alerts::RuleId::CpuBusy)];
    cpu.threshold = 85.5;
    cpu.duration = std::chrono::seconds(300);
    changed.alertRules[static_cast<std::size_t>(alerts::RuleId::SwapUsed)].enabled = false;
    changed.fleetUrl = QStringLiteral("https://prometheus.example.net:9090/prom");
    changed.fleetJob = QStringLiteral("telvix");
    return changed;
}

TEST_F(SettingsTest, EveryValueComesBackAsSaved) {
    const Settings changed = changedSettings();
    // The folder is made on the way.
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("telvix"))).removeRecursively());
    ASSERT_TRUE(saveSettings(path(), changed));
    EXPECT_EQ(loadSettings(path()), changed);
    // Saving the defaults over the changed file must overwrite what was there: the tab "Logging"
    // and startMonitoring=true may not show through.
    ASSERT_TRUE(saveSettings(path(), Settings{}));
    Settings defaults = loadSettings(path());
    EXPECT_EQ(defaults.tab, Settings{}.tab);
    EXPECT_FALSE(defaults.startMonitoring);
}

TEST_F(SettingsTest, AMissingFileGivesTheDefaults) {
    EXPECT_EQ(loadSettings(path()), Settings{});
}

TEST_F(SettingsTest, EachNonsenseValueFallsBackAloneToItsDefault) {
    writeFile(
        "[window]\n"
        "x=12\ny=banana\nwidth=900\nheight=700\n"  // one bad coordinate loses the geometry
        "tab=\"Network\"\n"
        "theme=Light\n"                            // the box's text, not its key
        "[cpu]\nshowPerCore=yes\n"                 // neither true nor false
        "[snapshots]\nincludeProfileText=false\n"  // good
        "includeRawInProfileJSON=1\n"              // neither true nor false
        "[system]\nwrapProfileText=\n"             // empty
        "[logging]\ninterval=30, 40\n"             // a list, not a text
        "stopAfter=\"line\\nbreak\"\n"             // a control character
        "runOnStart=FALSE\n"                       // good, whatever the case
        "[export]\nlastFolder=relative/folder\n"   // not absolute
        "[monitoring]\nstartOnOpen=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6)\n"
        "[history]\nrecord=false\n"          // good
        "rawHours=0\n"                       // below the least period
        "minuteDays=99999\n"                 // beyond the longest
        "[alerts]\ncpuBusyThreshold=95,5\n"  // a list: a decimal comma is no number
        "swapUsedThreshold=500\n"            // beyond the range
        "temperatureSeconds=-1\n"            // below the least
        "fileSystemFullEnabled=no\n"         // neither true nor false
        "memoryPressureThreshold=25.5\n"     // good
        "memoryAvailableSeconds=60\n");      // good
    const Settings loaded = loadSettings(path());
    // Starts from the defaults and takes over just the good lines above. Comparing the whole
    // object then catches both a bad value that slipped in and a good one lost because of a bad
    // neighbour, such as the tab beside the broken y.
    Settings expected;
    expected.tab = QStringLiteral("Network");
    expected.includeProfileText = false;
    expected.runOnStart = false;
    expected.recordHistory = false;
    expected.alertRules[static_cast<std::size_t>(alerts::RuleId::MemoryPressure)].threshold = 25.5;
    expected.alertRules[static_cast<std::size_t>(alerts::RuleId::MemoryAvailable)].duration =
        std::chrono::seconds(60);
    EXPECT_EQ(loaded, expected);
}

TEST_F(SettingsTest, GeometryOutsideAnyScreenArrangementIsDropped) {
    struct Case {
        const char* text;
        std::optional<QRect> expected;
    };
    // A rectangle counts only as a whole. Negative positions are fine, but a zero or negative size
    // is not; 99999999999 does not fit a 32-bit int, and 1000000 does fit but is still refused as
    // a width. The last case has no height.
    const Case cases[] = {
        {"x=0\ny=0\nwidth=820\nheight=860\n", QRect(0, 0, 820, 860)},
        {"x=-50\ny=-20\nwidth=640\nheight=480\n", QRect(-50, -20, 640, 480)},
        {"x=0\ny=0\nwidth=0\nheight=860\n", std::nullopt},
        {"x=0\ny=0\nwidth=820\nheight=-860\n", std::nullopt},
        {"x=99999999999\ny=0\nwidth=820\nheight=860\n", std::nullopt},
        {"x=0\ny=0\nwidth=1000000\nheight=860\n", std::nullopt},
        {"x=0\ny=0\nwidth=820\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The file is written anew for each case. Otherwise the case without a height would find
        // the 860 of the case before it and yield a rectangle.
        writeFile(QByteArray("[window]\n") + c.text);
        EXPECT_EQ(loadSettings(path()).geometry, c.expected);
    }
}

TEST_F(SettingsTest, AFileThatCannotBeReadGivesTheDefaults) {
    // A folder where the file should be, and bytes that are no settings file at all.
    ASSERT_TRUE(QDir().mkpath(path()));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadSettings(path()), Settings{});
    EXPECT_FALSE(saveSettings(path(), Settings{}));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // One line from the load and one from the save, in that order, as both were captured together.
    // The load names the folder itself as the reason, the save ends with the system's error text.
    EXPECT_EQ(said, "telvix: the settings file " + path().toStdString() +
                        " is a folder, not a file; using the defaults\n"
                        "telvix: cannot save the settings to " +
                        path().toStdString() + ": Is a directory\n");
    ASSERT_TRUE(QDir(path()).removeRecursively());
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) {
        // 7919 leaves 239 when divided by 256, so the bytes run 0, 239, 222 and so on. As 239 is
        // odd, every byte value turns up once in 256 steps, 16 times in all, zero bytes and line
        // breaks included.
        garbage += static_cast<char>((i * 7919) % 256);
    }
    writeFile(garbage);
    EXPECT_EQ(loadSettings(path()), Settings{});
}

// What earlier versions wrote is what this one writes, so each reads the other's file.
TEST_F(SettingsTest, TheFileKeepsItsFormatAndTheKeysOfOtherVersions) {
    // A group that Settings has no field for; saving has to merge into the file and keep it.
    writeFile("[later]\nchoice=kept\n");
    ASSERT_TRUE(saveSettings(path(), changedSettings()));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the file byte for byte, groups and keys in alphabetical order. Rules that
    // changedSettings leaves alone are written too, with their defaults, so a changed default, a
    // renamed key or a new setting alters this text.
    EXPECT_EQ(file.readAll().toStdString(),
              "[alerts]\n"
              "cpuBusyEnabled=true\n"
              "cpuBusySeconds=300\n"
              "cpuBusyThreshold=85.5\n"
              "fileSystemFullEnabled=true\n"
              "fileSystemFullSeconds=0\n"
              "fileSystemFullThreshold=90\n"
              "memoryAvailableEnabled=true\n"
              "memoryAvailableSeconds=0\n"
              "memoryAvailableThreshold=5\n"
              "memoryPressureEnabled=true\n"
              "memoryPressureSeconds=0\n"
              "memoryPressureThreshold=20\n"
              "swapUsedEnabled=false\n"
              "swapUsedSeconds=0\n"
              "swapUsedThreshold=50\n"
              "temperatureEnabled=true\n"
              "temperatureSeconds=0\n"
              "temperatureThreshold=90\n"
              "\n"
              "[cpu]\n"
              "showPerCore=true\n"
              "\n"
              "[export]\n"
              "lastFolder=/home/ana/Exporte für Ämter\n"
              "\n"
              "[fleet]\n"
              "job=telvix\n"
              "url=https://prometheus.example.net:9090/prom\n"
              "\n"
              "[history]\n"
              "minuteDays=90\n"
              "othersCommandLines=true\n"
              "rawHours=6\n"
              "record=false\n"
              "snapshotDays=365\n"
              "\n"
              "[later]\n"
              "choice=kept\n"
              "\n"
              "[logging]\n"
              "interval=\" 15 \"\n"
              "runOnStart=false\n"
              "stopAfter=\"a, \\\"b\\\"; c=d\\\\e\"\n"
              "\n"
              "[monitoring]\n"
              "startOnOpen=true\n"
              "\n"
              "[processes]\n"
              "columns=\"pid,name,diskRead,cgroup\"\n"
              "cpuOfWholeMachine=true\n"
              "kernelThreads=true\n"
              "tree=true\n"
              "view=active\n"
              "\n"
              "[snapshots]\n"
              "includeProfileText=false\n"
              "includeRawInProfileJSON=true\n"
              "\n"
              "[system]\n"
              "wrapProfileText=false\n"
              "\n"
              "[window]\n"
              "askBeforeQuit=false\n"
              "height=700\n"
              "tab=Logging\n"
              "theme=desktop\n"
              "width=1024\n"
              "x=-1200\n"
              "y=35\n");
}

// The file is replaced as exports are: its owner, group, mode and hard links stay, and a
// link to it stays a link.
TEST_F(SettingsTest, SavingKeepsTheFilesOwnerModeAndLinks) {
    writeFile("[window]\ntab=Memory\n");
    const QString hardLink = inFolder("hard.conf");
    const QString symlink = m_dir.filePath(QStringLiteral("symlink.conf"));
    ASSERT_EQ(::link(bytes(path()).constData(), bytes(hardLink).constData()), 0);
    ASSERT_TRUE(QFile::link(path(), symlink));
    ASSERT_EQ(::chmod(bytes(path()).constData(), 0640), 0);
    // Another user's file, when this test may hand one over.
    const bool root = ::geteuid() == 0;
    // Only root may give a file away. Other users run the same test with their own ids, where the
    // owner check below shows less.
    if (root) {
        ASSERT_EQ(::chown(bytes(path()).constData(), 4321, 4322), 0);
    }
    const struct stat before = statOf(path());

    const Settings changed = changedSettings();
    // The first save goes through the symbolic link, the other two to the file itself. The
    // defaults in between make the last save change the content again instead of repeating the
    // first.
    ASSERT_TRUE(saveSettings(symlink, changed));
    ASSERT_TRUE(saveSettings(path(), Settings{}));
    ASSERT_TRUE(saveSettings(path(), changed));

    const struct stat after = statOf(path());
    // The same inode means the content was written into the existing file. Renaming a new file
    // over it would give another inode and leave hard.conf with the old text.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The two names are telvix.conf and hard.conf; a symbolic link does not count.
    EXPECT_EQ(after.st_nlink, 2u);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(QFileInfo(symlink).isSymLink());
    EXPECT_EQ(loadSettings(hardLink), changed);
    EXPECT_EQ(loadSettings(symlink), changed);
}

// A named pipe, socket or device where the file should be, directly or through a link, is
// neither opened nor replaced; each refusal is one line, and the defaults are used.
TEST_F(SettingsTest, WhatIsNotAFileIsNeverOpenedNorReplaced) {
    const QString link = m_dir.filePath(QStringLiteral("link.conf"));
    for (const Special& special : specials()) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(special.kind) + (throughLink ? " through a link" : ""));
            const QString at = throughLink ? link : special.target;
            if (throughLink) {
                // QFile::link does not overwrite, so the link to the previous kind has to go
                // first. Removing it leaves its target alone; in the first round there is nothing
                // to remove.
                QFile::remove(link);
                ASSERT_TRUE(QFile::link(special.target, link));
            }
            const mode_t kind = statOf(special.target).st_mode & S_IFMT;
            const bool isFifo = S_ISFIFO(kind);
            std::optional<PipeReaderWatch> watch;
            if (isFifo) {
                // Started before the load, because a wrong open for reading would wait for a
                // writer. The watch is built in place inside the optional, as it cannot be moved.
                watch.emplace(special.target);
            }
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(loadSettings(at), Settings{});
            EXPECT_FALSE(saveSettings(at, changedSettings()));
            const std::string said = ::testing::internal::GetCapturedStderr();
            if (watch) {
                EXPECT_FALSE(watch->readerSeen());
            }
            // The messages name the path that was passed in, so through a link they show the link
            // and not its target.
            EXPECT_EQ(said, "telvix: the settings file " + at.toStdString() + " " +
                                special.loadProblem + "; using the defaults\n" +
                                "telvix: cannot save the settings to " + at.toStdString() + ": " +
                                special.saveProblem + "\n");
            // Still the same type of node, so no regular file was put in its place.
            EXPECT_EQ(statOf(special.target).st_mode & S_IFMT, kind);
            if (throughLink) {
                EXPECT_TRUE(QFileInfo(link).isSymLink());
            }
        }
    }
}

// A save that fails (here: no room to prepare the file) leaves the old file as it was and
// says so in one line.
TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileAndSaysSoOnce) {
    // The old file has 33 + 160 + 1 = 194 bytes and fits under the limit of 256 set below. The
    // changed settings need far more, so writing them runs into the limit.
    const QByteArray old = "[window]\ntab=Memory\n[later]\nnote=" + QByteArray(160, 'x') + "\n";
    writeFile(old);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Crossing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that saveSettings can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so the test may raise it again without special rights. It
    // holds for the whole process, including the file in which gtest captures stderr, so the
    // message has to stay short as well.
    small.rlim_cur = 256;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = saveSettings(path(), changedSettings());
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    // Position 0 means the output begins with this text. The reason after the colon is left open.
    EXPECT_EQ(said.find("telvix: cannot save the settings to " + path().toStdString() + ": "), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("telvix"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("telvix.conf")});
}

// A huge file would hold up every start and Quit: it is set aside, and reading starts afresh.
TEST_F(SettingsTest, AFileOverOneMebibyteIsSetAside) {
    // These are 21 bytes. With 1048554 filler bytes and the line break the first file has exactly
    // 1048576, which is 1 MiB; the second gets one filler byte more.
    const QByteArray start = "[window]\ntab=Memory\n#";
    const qint64 limit = qint64{1} << 20;
    // At the limit the file is still read; one byte more and it is set aside.
    writeFile(start + QByteArray(limit - start.size() - 1, 'x') + "\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadSettings(path()).tab, QStringLiteral("Memory"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    const QByteArray big = start + QByteArray(limit - start.size(), 'x') + "\n";
    writeFile(big);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadSettings(path()), Settings{});
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The end of the new name is not fixed here, so the file is found by pattern, and exactly one
    // match is required.
    const QStringList aside = QDir(m_dir.filePath(QStringLiteral("telvix")))
                                  .entryList({QStringLiteral("telvix.conf.broken-*")});
    ASSERT_EQ(aside.size(), 1);
    // The big file was moved, not copied, so the next load does not meet it again.
    EXPECT_FALSE(QFile::exists(path()));
    QFile kept(m_dir.filePath(QStringLiteral("telvix/") + aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Setting aside must lose nothing: all 1048577 bytes are still there for the user.
    EXPECT_EQ(kept.readAll(), big);
    EXPECT_EQ(said, "telvix: the settings file " + path().toStdString() +
                        " is larger than 1 MiB; set aside as " + kept.fileName().toStdString() +
                        ", using the defaults\n");
}

}  // namespace
}  // namespace telvix::app
