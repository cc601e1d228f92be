/*
 * Runs the fleet page against small local HTTP servers whose handlers return canned Prometheus
 * answers, and checks what the user would see: the table model's cells and the text of the status
 * label. A test gives the page an address with setServer, then polls until the answer has come
 * through the event loop. The last test uses the whole window instead, and checks when the tab
 * that holds the page is visible and reachable by keyboard.
 */
#include "ui/fleet/fleet_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "../../fleet/loopback_server.h"
#include "../built_window.h"
#include "../gui_test_support.h"
#include "ui/fleet/host_table_model.h"

namespace telvix::ui {
namespace {

using fleet::LoopbackServer;
using testing::testApp;
using testing::waitUntil;

// Looks up the label's text afresh on each call, so a polling condition sees the latest message.
QString statusOf(FleetPage& page) {
    return testing::find<QLabel>(&page, "fleetStatus")->text();
}

// Takes samples already joined by commas. With an empty string the result is an empty list, which
// is still a well-formed successful answer.
std::string vectorOf(const std::string& hosts) {
    return R"({"status":"success","data":{"resultType":"vector","result":[)" + hosts + "]}}";
}

// The value is a quoted string, as in Prometheus' own format: sample("web1", "25") ends in
// "value":[1767000000,"25"].
std::string sample(const char* instance, const char* value) {
    return std::string(R"({"metric":{"job":"telvix","instance":")") + instance +
           R"("},"value":[1767000000,")" + value + R"("]})";
}

// Answers as Prometheus would for two hosts: web1 up at 25 % CPU, web2 down without readings.
std::string twoHosts(const std::string& target) {
    if (target.starts_with("/api/v1/targets")) {
        return LoopbackServer::answer(
            200, R"({"status":"success","data":{"activeTargets":[{"labels":{"job":"telvix",)"
                 R"("instance":"web1"},"scrapeInterval":"5s"}]}})");
    }
    // Paths are tested before query texts: a range question about up could also contain
    // "query=up", and would then wrongly get a vector instead of a matrix.
    if (target.starts_with("/api/v1/query_range")) {
        return LoopbackServer::answer(
            200, R"({"status":"success","data":{"resultType":"matrix","result":[]}})");
    }
    if (target.find("query=up") != std::string::npos) {
        return LoopbackServer::answer(200,
                                      vectorOf(sample("web1", "1") + "," + sample("web2", "0")));
    }
    // Only web1 has a value here, so the CPU cell of web2 has nothing to show and holds a dash.
    if (target.find("cpu_busy") != std::string::npos) {
        return LoopbackServer::answer(200, vectorOf(sample("web1", "25")));
    }
    // Any other question succeeds with no samples, so columns without test data stay empty and
    // cause no error.
    return LoopbackServer::answer(200, vectorOf(""));
}

TEST(FleetPage, ListsTheHostsWithTheirStateAndReadings) {
    testApp();
    LoopbackServer server(twoHosts);
    FleetPage page;
    page.show();
    page.setServer(QString::fromStdString(server.base()), {});
    HostTableModel* model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 2; })) << statusOf(page).toStdString();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("web1"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("up"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("25.0%"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("down"));
    EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("–"));
    EXPECT_TRUE(statusOf(page).startsWith(QStringLiteral("2 hosts at ")))
        << statusOf(page).toStdString();
    // The table is asked once per scrape interval of the hosts it lists.
    EXPECT_TRUE(waitUntil([&] { return page.refreshPeriod() == std::chrono::seconds(5); }));

    // Clicking a header sorts by that column.
    auto* view = testing::find<QTableView>(&page, "fleetTable");
    // In ascending order "down" comes before "up", so web2 moves to the first row. The check reads
    // the model itself, so the sorting has to happen there and not only in the view.
    view->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("web2"));
}

TEST(FleetPage, SaysWhatWentWrongInPlainWordsAndShowsNoOldReadings) {
    testApp();
    LoopbackServer elsewhere([](const std::string&) {
        return LoopbackServer::answer(404, "<html>Not Found</html>", "text/html");
    });
    LoopbackServer garbled([](const std::string&) {
        // A status of 200 with JSON that breaks off in the middle: the body must be found bad
        // although HTTP reports success.
        return LoopbackServer::answer(200, R"({"status":"success","data":{"result":[)");
    });
    LoopbackServer refusing([](const std::string&) {
        return LoopbackServer::answer(
            400, R"({"status":"error","errorType":"bad_data","error":"parse error"})");
    });
    LoopbackServer good(twoHosts);
    // The first two addresses are wrong in themselves, the third leads to a port where nothing
    // listens, and the last three reach a server that gives an unusable answer. Each text is only
    // a part of the expected message.
    const struct {
        std::string url;
        const char* says;
    } cases[] = {
        {"ftp://prometheus:21", "is not the address of a Prometheus server: only http:// and"},
        {"http://prometheus:90x", "its port is not a number from 1 to 65535"},
        {"http://127.0.0.1:" + std::to_string(fleet::closedPort()),
         "nothing accepts connections there"},
        {elsewhere.base(), "answered with HTTP status 404"},
        {garbled.base(), "is not one Prometheus gives"},
        {refusing.base(), "refused the question: bad_data: parse error"},
    };
    FleetPage page;
    page.show();
    for (const auto& c : cases) {
        // Each time from a server that answered, so a table is there to go.
        page.setServer(QString::fromStdString(good.base()), {});
        ASSERT_TRUE(waitUntil([&] { return page.model()->rowCount() == 2; }));
        page.setServer(QString::fromStdString(c.url), {});
        EXPECT_TRUE(waitUntil([&] { return statusOf(page).contains(QString::fromUtf8(c.says)); }))
            << c.url << ": " << statusOf(page).toStdString();
        // Checked without waiting again: by the time the message shows, the old rows must already
        // be gone.
        EXPECT_EQ(page.model()->rowCount(), 0) << c.url;
    }
}

TEST(FleetPage, ASilentServerIsSaidToHaveNotAnsweredInTime) {
    testApp();
    LoopbackServer silent([](const std::string&) { return std::string(); });
    silent.setSilent(true);
    FleetPage page;
    page.show();
    // The expected message names a limit of 10 seconds, so the wait below has to last longer than
    // that.
    page.setServer(QString::fromStdString(silent.base()), {});
    // The window goes on meanwhile: this very loop runs while the question waits.
    EXPECT_TRUE(waitUntil([&] {
        return statusOf(page).contains(QStringLiteral("did not answer within 10 seconds"));
    })) << statusOf(page).toStdString();
}

TEST(FleetTab, IsShownOnlyWhileAServerIsSet) {
    testing::BuiltWindow w;
    auto* tabs = w.find<QTabWidget>("tabs");
    auto* page = w.find<FleetPage>("fleetTab");
    ASSERT_TRUE(page);
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        // isAncestorOf is false for the widget itself, so this finds the tab whose widget contains
        // the page at some depth. If none does, index stays -1 and the assertion below ends the
        // test.
        if (tabs->widget(i)->isAncestorOf(page)) {
            index = i;
        }
    }
    ASSERT_GE(index, 0);
    EXPECT_FALSE(tabs->isTabVisible(index));
    auto* url = w.find<QLineEdit>("fleetUrlEntry");
    url->setText(QStringLiteral("http://127.0.0.1:9090"));
    EXPECT_TRUE(tabs->isTabVisible(index));
    // Spaces alone count as no address. The hidden tab keeps its place, so index stays valid
    // throughout.
    url->setText(QStringLiteral("  "));
    EXPECT_FALSE(tabs->isTabVisible(index));

    // Ctrl+Tab passes over it while it is hidden.
    w.widget->show();
    w.widget->activateWindow();
    // Activation comes from the window system some time after the request, so the keys are sent
    // only once it has happened.
    ASSERT_TRUE(waitUntil([&] { return w.widget->isActiveWindow(); }));
    // Starts on the left neighbour, so the tab needs one on each side. If index were 3, Ctrl+Tab
    // would go from 2 to 4 and Ctrl+Shift+Tab back to 2.
    tabs->setCurrentIndex(index - 1);
    QTest::keyClick(w.widget.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), index + 1);
    QTest::keyClick(w.widget.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), index - 1);
}

}  // namespace
}  // namespace telvix::ui
