#include "app/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace telvix::app {

void PrintTo(const Settings& s, std::ostream* os) {
    const auto r = s.geometry.value_or(QRect());
    *os << "{geometry " << (s.geometry ? "" : "none ") << r.x() << ',' << r.y() << ' ' << r.width()
        << 'x' << r.height() << ", tab " << s.tab.toStdString() << ", perCore " << s.showPerCore
        << ", text " << s.includeProfileText << ", raw " << s.includeRawInProfileJSON << ", wrap "
        << s.wrapProfileText << ", interval '" << s.interval.toStdString() << "', stopAfter '"
        << s.stopAfter.toStdString() << "', runOnStart " << s.runOnStart << ", folder '"
        << s.lastExportFolder.toStdString() << "', start " << s.startMonitoring << ", ask "
        << s.askBeforeQuit << ", history " << s.recordHistory << ' ' << s.rawRetentionHours << "h "
        << s.minuteRetentionDays << "d}";
}

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return m_dir.filePath(QStringLiteral("telvix/telvix.conf")); }

    void writeFile(const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("telvix"))));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/telvix_settings_tests-XXXXXX")};
};

TEST_F(SettingsTest, EveryValueComesBackAsSaved) {
    Settings changed;
    changed.geometry = QRect(-1200, 35, 1024, 700);
    changed.tab = QStringLiteral("Logging");
    changed.showPerCore = true;
    changed.includeProfileText = false;
    changed.includeRawInProfileJSON = true;
    changed.wrapProfileText = false;
    changed.interval = QStringLiteral(" 15 ");
    changed.stopAfter = QStringLiteral("a, \"b\"; c=d\\e");
    changed.runOnStart = false;
    changed.lastExportFolder = QStringLiteral("/home/ana/Exporte für Ämter");
    changed.startMonitoring = true;
    changed.askBeforeQuit = false;
    changed.recordHistory = false;
    changed.rawRetentionHours = 6;
    changed.minuteRetentionDays = 90;
    // The folder is made on the way.
    ASSERT_TRUE(saveSettings(path(), changed));
    EXPECT_EQ(loadSettings(path()), changed);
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
        "[cpu]\nshowPerCore=yes\n"                 // neither true nor false
        "[snapshots]\nincludeProfileText=false\n"  // good
        "includeRawInProfileJSON=1\n"              // neither true nor false
        "[system]\nwrapProfileText=\n"             // empty
        "[logging]\ninterval=30, 40\n"             // a list, not a text
        "stopAfter=\"line\\nbreak\"\n"             // a control character
        "runOnStart=FALSE\n"                       // good, whatever the case
        "[export]\nlastFolder=relative/folder\n"   // not absolute
        "[monitoring]\nstartOnOpen=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6)\n"
        "[history]\nrecord=false\n"  // good
        "rawHours=0\n"               // below the least period
        "minuteDays=99999\n");       // beyond the longest
    const Settings loaded = loadSettings(path());
    Settings expected;
    expected.tab = QStringLiteral("Network");
    expected.includeProfileText = false;
    expected.runOnStart = false;
    expected.recordHistory = false;
    EXPECT_EQ(loaded, expected);
}

TEST_F(SettingsTest, GeometryOutsideAnyScreenArrangementIsDropped) {
    struct Case {
        const char* text;
        std::optional<QRect> expected;
    };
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
        writeFile(QByteArray("[window]\n") + c.text);
        EXPECT_EQ(loadSettings(path()).geometry, c.expected);
    }
}

TEST_F(SettingsTest, AFileThatCannotBeReadGivesTheDefaults) {
    // A folder where the file should be, and bytes that are no settings file at all.
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_EQ(loadSettings(path()), Settings{});
    EXPECT_FALSE(saveSettings(path(), Settings{}));
    ASSERT_TRUE(QDir(path()).removeRecursively());
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) {
        garbage += static_cast<char>((i * 7919) % 256);
    }
    writeFile(garbage);
    EXPECT_EQ(loadSettings(path()), Settings{});
}

}  // namespace
}  // namespace telvix::app
