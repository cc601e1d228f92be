#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/headless_commands.h"
#include "built_window.h"
#include "common/timestamp.h"
#include "snapshot_test_support.h"

namespace telvix::ui {
namespace {

using namespace std::chrono;
using namespace testing;

const std::filesystem::path kFixtures(TELVIX_FIXTURES);

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The window's Export JSON, Export CSV and Export HTML write the bytes `telvix snapshot` writes,
// over the same kernel files, the same profile report and a frozen wall clock. The fixture's
// counters stand still, so the rates are the same zeros in both; the snapshot's time, its
// figures, the parsed profile, the kept text and the report's date are compared in full.
TEST(WindowAndCommandExports, TheButtonsWriteWhatTheSnapshotCommandWrites) {
    const common::FrozenWallClock frozen(sys_days{year{2026} / 3 / 4} + 5h + 6min + 7s);
    const monitor::Roots roots{kFixtures / "metrics/machine/proc",
                               kFixtures / "metrics/machine/sys"};
    const std::string profile = fileText(kFixtures / "profile/report.txt");
    ASSERT_FALSE(profile.empty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    BuiltWindow w;
    w.ctx.roots = roots;
    setProfileText(w.ctx, profile);
    w.find<QPushButton>("startBtn")->click();
    ASSERT_TRUE(waitUntil([&] { return !w.ctx.telemetry.lastStats().TS.isZero(); }));
    w.find<QPushButton>("snapBtn")->click();
    w.find<QPushButton>("pauseBtn")->click();
    ASSERT_EQ(storedCount(w.ctx), 1u);
    selectSnapshotRow(w, 0);

    const struct {
        const char* button;
        const char* extension;
        app::SnapshotFormat format;
    } cases[] = {
        {"exportJSONBtn", "json", app::SnapshotFormat::Json},
        {"exportCSVBtn", "csv", app::SnapshotFormat::Csv},
        {"exportHTMLBtn", "html", app::SnapshotFormat::Html},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString window = dir.filePath(QStringLiteral("window.") + QLatin1String(c.extension));
        w.find<QPushButton>(c.button)->click();
        auto* dialog = waitForVisible<QFileDialog>(w.widget.get());
        ASSERT_NE(dialog, nullptr);
        acceptSave(dialog, window);

        const std::string command =
            dir.filePath(QStringLiteral("command.") + QLatin1String(c.extension)).toStdString();
        ASSERT_EQ(app::snapshotCommand(c.format, command,
                                       {roots, [&profile](std::stop_token) { return profile; }}),
                  0);
        const std::string written = fileText(window.toStdString());
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written, fileText(command));
    }
}

}  // namespace
}  // namespace telvix::ui
