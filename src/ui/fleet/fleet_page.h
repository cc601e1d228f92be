#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fleet/answer.h"
#include "fleet/prometheus_client.h"
#include "fleet/queries.h"

class QLabel;
class QTableView;
class QTimer;

namespace telvix::fleet {
class QueryWorker;
}

namespace telvix::ui {

class GuiDispatcher;
class HistoryGraph;
class HostTableModel;

// The Fleet tab's page: every host a Prometheus server scrapes, up or down, with its readings
// now and over the last hour, and the last 24 hours of the host selected. Every question runs
// on a thread of its own with a deadline; what goes wrong is said above the table in plain
// words. Asks only while shown: the table about once per scrape interval, the last hour every
// half minute, the selected host's day every five minutes. GUI thread.
class FleetPage final : public QWidget {
    Q_OBJECT
public:
    explicit FleetPage(QWidget* parent = nullptr);
    ~FleetPage() override;

    // Asks url about job's hosts from now on, after a short pause, so typing an address does not
    // ask at every key. An answer to an earlier server is dropped.
    void setServer(const QString& url, const QString& job);
    HostTableModel* model() const { return m_model; }
    // How often the table is asked: the shortest scrape interval of the hosts listed, within
    // 1 s to 60 s; 15 s until Prometheus has said.
    std::chrono::milliseconds refreshPeriod() const { return m_period; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum Slot : std::size_t { kCurrent, kLastHour, kTargets, kDetail, kSlots };

    void applyServer();
    void askAll();
    void askCurrent();
    void askLastHour();
    void askTargets();
    void askDetail();
    void showProblem(const fleet::Problem& problem);
    void showCounts();
    // Whether every host listed was among the targets.
    bool setPeriod(const std::vector<fleet::TargetInterval>& targets);
    void showDetail(const std::optional<fleet::HostKey>& host);
    // Runs update on the GUI thread unless the server changed since generation.
    void post(std::uint64_t generation, std::function<void()> update);

    QLabel* m_status = nullptr;
    QTableView* m_view = nullptr;
    HostTableModel* m_model = nullptr;
    QLabel* m_detailTitle = nullptr;
    std::vector<HistoryGraph*> m_graphs;
    QTimer* m_typing = nullptr;
    QTimer* m_current = nullptr;
    QTimer* m_lastHour = nullptr;
    QTimer* m_slow = nullptr;  // targets and the selected host's day
    GuiDispatcher* m_dispatcher = nullptr;

    QString m_url;
    fleet::HostSelection m_hosts;
    std::string m_base;  // empty while the address is not usable
    std::uint64_t m_generation = 0;
    std::optional<fleet::HostKey> m_selected;
    std::vector<fleet::TargetInterval> m_targets;
    std::chrono::milliseconds m_period;
    // Last: stopped and joined first, before anything its jobs post to.
    std::unique_ptr<fleet::QueryWorker> m_worker;
};

}  // namespace telvix::ui
