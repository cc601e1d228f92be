#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/serve_sampling.h"
#include "built_window.h"
#include "fixed_temperatures.h"
#include "gui_test_support.h"
#include "history/history_file.h"
#include "history/reader.h"
#include "history/recorder.h"
#include "history/sample_row.h"
#include "ui/session.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::FixedTemperatures;
using testing::waitUntil;
using namespace std::chrono_literals;

const std::filesystem::path kMachine = std::filesystem::path(TELVIX_FIXTURES) / "metrics/machine";

const std::vector<sensors::Temperature> kSensors = {
    {"coretemp-isa-0000", "Package id 0", 55.5, 100.0, 100.0, true},
    {"nvme-pci-0100", "Composite", 80.0, 81.85, 84.85, false},
};

using Row = std::vector<std::optional<double>>;

// The distinct value rows of a history file, time stamps left out.
std::set<Row> recordedRows(const std::filesystem::path& file) {
    std::set<Row> rows;
    auto reader = history::Reader::open(file);
    if (!reader) {
        return rows;
    }
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < history::kValueCount; ++i) {
        sql += (i == 0 ? "" : ", ") + std::string(history::kValueNames[i]);
    }
    auto s = reader->database().prepare(sql + " FROM samples");
    if (!s) {
        return rows;
    }
    while (s->step().value_or(false)) {
        Row row;
        for (std::size_t i = 0; i < history::kValueCount; ++i) {
            row.push_back(s->optionalReal(static_cast<int>(i)));
        }
        rows.insert(row);
    }
    return rows;
}

std::int64_t rowsWithTemperature(const std::filesystem::path& file) {
    auto reader = history::Reader::open(file);
    return reader ? reader->database()
                        .queryInt("SELECT COUNT(*) FROM samples WHERE temp_c IS NOT NULL")
                        .value_or(0)
                  : 0;
}

class FixedSource final : public sensors::SensorSource {
public:
    std::expected<std::vector<sensors::Temperature>, common::Error> read() override {
        return kSensors;
    }
};

class OneSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::testApp();
        std::filesystem::remove_all(history::defaultHistoryFile().parent_path());
    }
};

// The window and telvix serve sample the same machine the same way: over one fixture root they
// record the same rows, swap and temperature included.
TEST_F(OneSampleTest, TheWindowAndServeRecordTheSameRows) {
    const monitor::Roots roots{kMachine / "proc", kMachine / "sys"};
    FixedTemperatures sensors(kSensors);
    {
        BuiltWindow w;
        w.ctx.roots = roots;
        w.ctx.sensorSource = &sensors.shared;
        ASSERT_TRUE(waitUntil([&] { return w.ctx.history.recording(); }));
        w.find<QPushButton>("startBtn")->click();
        ASSERT_TRUE(waitUntil(
            [] { return rowsWithTemperature(history::defaultHistoryFile()) >= 2; }, 8000));
        w.find<QPushButton>("pauseBtn")->click();
    }
    const std::set<Row> window = recordedRows(history::defaultHistoryFile());

    const auto serveFile = history::defaultHistoryFile().parent_path() / "serve.sqlite";
    {
        history::RecorderOptions options;
        options.file = serveFile;
        options.batchPeriod = 100ms;
        history::Recorder recorder(options);
        const app::ServeSampling sampling(
            roots, std::make_unique<FixedSource>(),
            [&recorder](monitor::Stats sample) { recorder.record(history::sampleRowOf(sample)); });
        ASSERT_TRUE(waitUntil([&] { return rowsWithTemperature(serveFile) >= 2; }, 8000));
    }
    const std::set<Row> serve = recordedRows(serveFile);

    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window, serve);
    for (const Row& row : window) {
        EXPECT_EQ(row[history::columnOf(monitor::Metric::Temperature)], 55.5);
        EXPECT_TRUE(row[history::columnOf(monitor::Metric::Swap)]);
    }
}

// Counts the opens of files through inotify. Closes are watched too, only so that two opens in
// a row are not merged into one event.
class OpenCounter {
public:
    explicit OpenCounter(const std::vector<std::filesystem::path>& files)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& file : files) {
            m_files[inotify_add_watch(m_fd, file.c_str(), IN_OPEN | IN_CLOSE_NOWRITE)] =
                file.filename().string();
        }
    }
    ~OpenCounter() { ::close(m_fd); }

    std::map<std::string, int> counts() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0) {
                    ++m_counts[m_files[event->wd]];
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_counts;
    }

private:
    int m_fd;
    std::map<int, std::string> m_files;
    std::map<std::string, int> m_counts;
};

// While the Disks, Network and Memory tabs show, each kernel file is read once per period:
// their tables come from the sample that the totals come from.
TEST_F(OneSampleTest, EachKernelFileIsReadOncePerPeriodWhileTheTablesShow) {
    // A folder of this run's own: another run of this test on the machine must not share it.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/telvix-one-sample-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    std::filesystem::copy(kMachine, root, std::filesystem::copy_options::recursive);
    const std::vector<std::filesystem::path> files = {
        root / "proc/stat", root / "proc/meminfo", root / "proc/net/dev", root / "proc/diskstats"};
    {
        BuiltWindow w;
        w.ctx.roots = {root / "proc", root / "sys"};
        w.widget->show();
        OpenCounter counter(files);
        auto* tabs = w.find<QTabWidget>("tabs");
        const auto show = [&](const char* title) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i) == QString::fromLatin1(title)) {
                    tabs->setCurrentIndex(i);
                }
            }
        };
        show("Disks");
        onStart(w.ctx);
        for (const char* title : {"Network", "Memory", "Disks"}) {
            const auto from = w.ctx.telemetry.generation();
            ASSERT_TRUE(waitUntil([&] { return w.ctx.telemetry.generation() >= from + 2; }));
            show(title);
        }
        onPause(w.ctx);
        const int samples = static_cast<int>(w.ctx.telemetry.generation());
        auto counts = counter.counts();
        // A pause may land between a period's reads and its sample's arrival: that period read
        // its files once too.
        const int periods = counts["meminfo"];
        EXPECT_TRUE(periods == samples || periods == samples + 1)
            << periods << " periods for " << samples << " samples";
        // Before the first sample: the CPU reading of construction and every rate's baseline.
        const std::map<std::string, int> expected = {{"stat", periods + 2},
                                                     {"meminfo", periods},
                                                     {"dev", periods + 1},
                                                     {"diskstats", periods + 1}};
        EXPECT_EQ(counts, expected);
    }
}

}  // namespace
}  // namespace telvix::ui
