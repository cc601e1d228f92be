/*
 * Shows the hosts of a Prometheus server in a table, with graphs of the selected host's last day
 * below. Timers, the selection and the show event call the ask methods, which submit jobs to the
 * query worker; a job gathers its answers and passes an update to post(). The update runs only if
 * the generation is still the one the job was submitted under, and applyServer() moves the
 * generation on, so answers for an earlier address or job name are dropped. The targets' scrape
 * intervals set how often the current readings are asked for.
 */
#include "ui/fleet/fleet_page.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "common/units.h"
#include "fleet/host_table.h"
#include "fleet/query_worker.h"
#include "fleet/server_url.h"
#include "monitor/registry.h"
#include "ui/fleet/host_table_model.h"
#include "ui/fleet/sparkline_delegate.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/history_graph.h"

namespace telvix::ui {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;  // for all the questions of one refresh together
constexpr auto kDefaultPeriod = 15s;
constexpr auto kShortestPeriod = 1s;
constexpr auto kLongestPeriod = 60s;
constexpr auto kRateWindow = 120s;
constexpr auto kHourStep = 30s;
constexpr auto kDayStep = 300s;
constexpr auto kTypingPause = 600ms;

const QColor kRed(230, 60, 60);
const QColor kCyan(0, 255, 198);

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What is left of a refresh's deadline for its next question.
class Deadline {
public:
    std::chrono::milliseconds left() const {
        // A spent deadline still gives 1 ms, so the next question never gets a zero or negative
        // time limit.
        return std::max(1ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                 m_end - std::chrono::steady_clock::now()));
    }

private:
    // The clock starts when the object is made. Jobs make it once they run, so time spent waiting
    // for the worker does not count. The steady clock keeps a change of the system time from
    // stretching or cutting the deadline.
    std::chrono::steady_clock::time_point m_end = std::chrono::steady_clock::now() + kDeadline;
};

// Asks for the hosts' up series, then for each measure of the table; stops at the first problem.
template <typename Answers, typename Ask>
std::optional<fleet::Problem> askTable(const fleet::HostSelection& hosts, Answers& answers,
                                       const Ask& ask) {
    // Answers are filled in as they come. After a problem they are incomplete, and both callers
    // then post the problem and leave the answers unused.
    auto up = ask(fleet::upQuery(hosts));
    if (!up) {
        return up.error();
    }
    answers.up = std::move(*up);
    // The index is what links a reading to its measure: measures[m] answers kTableMeasures[m].
    for (std::size_t m = 0; m < fleet::kMeasureCount; ++m) {
        auto measure = ask(fleet::measureQuery(fleet::kTableMeasures[m], hosts, kRateWindow));
        if (!measure) {
            return measure.error();
        }
        answers.measures[m] = std::move(*measure);
    }
    return std::nullopt;
}

QString urlProblemText(fleet::UrlProblem problem) {
    switch (problem) {
        case fleet::UrlProblem::Empty:
            return FleetPage::tr("it is empty");
        case fleet::UrlProblem::Scheme:
            return FleetPage::tr("only http:// and https:// addresses can be asked");
        case fleet::UrlProblem::NoHost:
            return FleetPage::tr("it names no host");
        case fleet::UrlProblem::BadPort:
            return FleetPage::tr("its port is not a number from 1 to 65535");
        case fleet::UrlProblem::BadCharacter:
            return FleetPage::tr("it holds a space, a control character, ? or #");
    }
    return {};
}

QString problemText(const fleet::Problem& problem, const QString& url) {
    const QString detail = QString::fromStdString(problem.detail);
    switch (problem.kind) {
        case fleet::ProblemKind::Refused:
            return FleetPage::tr(
                       "Prometheus at %1 is not answering: nothing accepts connections "
                       "there. Is the server running?")
                .arg(url);
        case fleet::ProblemKind::Unreachable:
            return FleetPage::tr("Prometheus at %1 cannot be reached: %2.").arg(url, detail);
        case fleet::ProblemKind::Timeout:
            // Names the deadline of the whole refresh, although a late question may have had just
            // a part of it.
            return FleetPage::tr("Prometheus at %1 did not answer within %2 seconds.")
                .arg(url)
                .arg(kDeadline.count());
        case fleet::ProblemKind::TooLarge:
            return FleetPage::tr("Prometheus at %1 sent an answer too large to show.").arg(url);
        case fleet::ProblemKind::Tls:
            return FleetPage::tr("The secure connection to %1 failed: %2.").arg(url, detail);
        case fleet::ProblemKind::HttpStatus:
            return FleetPage::tr(
                       "%1 answered with HTTP status %2. Is it the address of a "
                       "Prometheus server?")
                .arg(url, detail);
        case fleet::ProblemKind::NotPrometheus:
            return FleetPage::tr(
                       "The answer from %1 is not one Prometheus gives (%2). Is it the "
                       "address of a Prometheus server?")
                .arg(url, detail);
        case fleet::ProblemKind::QueryRefused:
            return FleetPage::tr("Prometheus at %1 refused the question: %2.").arg(url, detail);
        // showProblem() returns early for Stopped, so that kind does not reach the user through
        // the general text below.
        case fleet::ProblemKind::Stopped:
        case fleet::ProblemKind::Failed:
            break;
    }
    return FleetPage::tr("Asking Prometheus at %1 failed: %2.").arg(url, detail);
}

// The graphs of the selected host's day, in the order of kDayMeasures.
struct DayGraph {
    const char* objectName;
    // Each measure becomes a line of the graph, in this order.
    std::vector<fleet::Measure> measures;
    monitor::Unit unit;
    bool fixed;
};

// Position matters: graphTitle() and m_graphs go by the same index, so moving or adding an entry
// means changing the cases of graphTitle() too.
const std::array<DayGraph, 5> kDayGraphs{{
    {"fleetCpuGraph", {fleet::Measure::Cpu}, monitor::Unit::Percent, true},
    {"fleetMemoryGraph", {fleet::Measure::Memory}, monitor::Unit::Percent, true},
    {"fleetNetworkGraph",
     {fleet::Measure::Received, fleet::Measure::Sent},
     monitor::Unit::BytesPerSecond,
     false},
    {"fleetDiskGraph",
     {fleet::Measure::Read, fleet::Measure::Written},
     monitor::Unit::BytesPerSecond,
     false},
    {"fleetTemperatureGraph", {fleet::Measure::Temperature}, monitor::Unit::Celsius, false},
}};

QString graphTitle(std::size_t graph) {
    switch (graph) {
        case 0:
            return FleetPage::tr("CPU busy");
        case 1:
            return FleetPage::tr("Memory used");
        case 2:
            return FleetPage::tr("Network");
        case 3:
            return FleetPage::tr("Disks");
        default:
            return FleetPage::tr("Hottest temperature");
    }
}

QString seriesName(fleet::Measure measure) {
    switch (measure) {
        case fleet::Measure::Received:
            return FleetPage::tr("received");
        case fleet::Measure::Sent:
            return FleetPage::tr("sent");
        case fleet::Measure::Read:
            return FleetPage::tr("read");
        case fleet::Measure::Written:
            return FleetPage::tr("written");
        // The remaining measures are alone in their graph, where the title says enough.
        default:
            return {};
    }
}

// One line of a graph on its way from the job to the page. The graph field indexes kDayGraphs and
// m_graphs alike.
struct DaySeries {
    std::size_t graph;
    fleet::Measure measure;
    std::vector<fleet::Point> points;
};

}  // namespace

FleetPage::FleetPage(QWidget* parent)
    : QWidget(parent),
      m_dispatcher(new GuiDispatcher(this)),
      m_period(kDefaultPeriod),
      m_worker(std::make_unique<fleet::QueryWorker>(kSlots)) {
    setObjectName(QStringLiteral("fleetTab"));
    setAccessibleName(tr("Fleet"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("fleetStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setAccessibleName(tr("Fleet status"));

    m_model = new HostTableModel(this);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("fleetTable"));
    m_view->setAccessibleName(tr("Hosts"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new SparklineDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(0, Qt::AscendingOrder);
    m_view->verticalHeader()->hide();
    m_view->setShowGrid(false);
    // The readings share the room left by the host names; their lines grow with it.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* day = new QWidget;
    auto* dayLayout = new QVBoxLayout(day);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    m_detailTitle = new QLabel(tr("Select a host for its last 24 hours."));
    m_detailTitle->setObjectName(QStringLiteral("fleetDetailTitle"));
    m_detailTitle->setAccessibleName(tr("Selected host"));
    dayLayout->addWidget(m_detailTitle);
    for (std::size_t i = 0; i < kDayGraphs.size(); ++i) {
        const DayGraph& def = kDayGraphs[i];
        const monitor::Unit unit = def.unit;
        auto* graph = new HistoryGraph(
            graphTitle(i),
            [unit](double v) { return QString::fromStdString(monitor::readable(unit, v)); },
            def.fixed ? HistoryGraph::Scale::Fixed : HistoryGraph::Scale::Grows, 100);
        graph->setObjectName(QString::fromLatin1(def.objectName));
        graph->setAccessibleName(graphTitle(i));
        graph->hide();
        dayLayout->addWidget(graph);
        // Pushed in the order of kDayGraphs, since askDetail() finds the graph for a line by its
        // index.
        m_graphs.push_back(graph);
    }
    // Takes the spare room while the graphs are hidden, so the title stays at the top.
    dayLayout->addStretch();

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_view);
    split->addWidget(day);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(split, 1);

    // The timers are made but not started here: setServer() starts the one for typing, and
    // showEvent() the periodic ones.
    const auto timer = [this](std::chrono::milliseconds interval, void (FleetPage::*ask)()) {
        auto* t = new QTimer(this);
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, ask);
        return t;
    };
    m_typing = timer(kTypingPause, &FleetPage::applyServer);
    m_typing->setSingleShot(true);
    m_current = timer(m_period, &FleetPage::askCurrent);
    m_lastHour = timer(kHourStep, &FleetPage::askLastHour);
    m_slow = timer(kDayStep, &FleetPage::askTargets);
    // The slow timer drives two questions, the targets above and the day of the selected host
    // here.
    connect(m_slow, &QTimer::timeout, this, &FleetPage::askDetail);

    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const auto host = m_model->hostAt(current.row());
                // A change that yields no host leaves m_selected alone, so the reset handler below
                // can still find the host. When that handler selects the same host again, nothing
                // is asked anew.
                if (host && host != m_selected) {
                    m_selected = host;
                    showDetail(host);
                    askDetail();
                }
            });
    // A reset (hosts came or went) loses the selection: it follows the host, not the row.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_selected ? m_model->rowOf(*m_selected) : -1;
        // A host missing from the table stays in m_selected. If it comes back with a later reset
        // it is selected again, unless another host was chosen or the server was changed in
        // between.
        if (row >= 0) {
            m_view->selectionModel()->setCurrentIndex(
                m_model->index(row, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    });
}

FleetPage::~FleetPage() {
    // The jobs hold this and post through m_dispatcher, so the worker goes before the rest of the
    // page.
    m_worker.reset();
}

void FleetPage::setServer(const QString& url, const QString& job) {
    m_url = url.trimmed();
    m_hosts.job = job.trimmed().toStdString();
    // Starting a running timer begins its wait anew, so a run of keystrokes leads to one
    // applyServer(), 600 ms after the last of them.
    m_typing->start();
}

void FleetPage::applyServer() {
    // Moved on before anything is cleared: an update from an earlier job that is still queued will
    // not match and cannot refill the table.
    ++m_generation;
    m_model->clear();
    m_targets.clear();
    m_selected.reset();
    showDetail(std::nullopt);
    // The period was learned from the previous server's targets. The default holds until
    // askTargets() brings the new ones.
    m_period = kDefaultPeriod;
    m_current->setInterval(m_period);
    const auto base = fleet::serverBase(m_url.toStdString());
    if (!base) {
        // With an empty m_base the ask methods return at once, so the periodic timers may go on
        // running while the address is unusable.
        m_base.clear();
        m_worker->cancel();
        m_status->setText(tr("“%1” is not the address of a Prometheus server: %2.")
                              .arg(m_url, urlProblemText(base.error())));
        return;
    }
    m_base = *base;
    m_worker->setServer(m_base);
    m_status->setText(tr("Asking Prometheus at %1…").arg(m_url));
    // A hidden page does not ask here; showEvent() asks when it appears.
    if (isVisible()) {
        askAll();
    }
}

void FleetPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the typing timer runs, applyServer() is still to come and will ask for the new address
    // itself, so asking now would be spent on the old one.
    if (!m_typing->isActive()) {
        askAll();
    }
    m_current->start();
    m_lastHour->start();
    m_slow->start();
}

void FleetPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_current->stop();
    m_lastHour->stop();
    m_slow->stop();
    // Stopping the timers prevents new questions; this gives up those already submitted. The next
    // show event asks afresh.
    m_worker->cancel();
}

void FleetPage::askAll() {
    askCurrent();
    askLastHour();
    askTargets();
    askDetail();
}

void FleetPage::post(std::uint64_t generation, std::function<void()> update) {
    // The generation is compared inside the dispatched function, not at the time of the call: the
    // server may be changed between the posting and the running of the update. It also keeps the
    // job's thread from reading m_generation.
    m_dispatcher->post([this, generation, update = std::move(update)] {
        if (generation == m_generation) {
            update();
        }
    });
}

void FleetPage::showProblem(const fleet::Problem& problem) {
    // A stopped question says nothing about the server, so the table and the status stay as they
    // are.
    if (problem.kind == fleet::ProblemKind::Stopped) {
        return;
    }
    // Old readings would pass for the present: the table goes with the answer.
    m_model->clear();
    m_status->setText(problemText(problem, m_url));
}

void FleetPage::showCounts() {
    const auto& rows = m_model->table().rows();
    const auto up = std::ranges::count(rows, fleet::HostState::Up, &fleet::HostRow::state);
    // The table's time is in seconds, Qt wants milliseconds; the text is in local time.
    const QString at = QDateTime::fromMSecsSinceEpoch(
                           static_cast<qint64>(m_model->table().currentAt().value_or(0) * 1000))
                           .toString(QStringLiteral("HH:mm:ss"));
    if (rows.empty()) {
        m_status->setText(m_hosts.job.empty()
                              ? tr("Prometheus at %1 lists no host that exports "
                                   "telvix_build_info (as of %2).")
                                    .arg(m_url, at)
                              : tr("Prometheus at %1 lists no host of the job “%2” (as of %3).")
                                    .arg(m_url, QString::fromStdString(m_hosts.job), at));
        return;
    }
    m_status->setText(
        tr("%1 hosts at %2, %3 up, as of %4.").arg(rows.size()).arg(m_url).arg(up).arg(at));
}

void FleetPage::askCurrent() {
    if (m_base.empty()) {
        return;
    }
    // Generation and host selection are copied before the job is submitted, because the members
    // may change while it runs. Inside the job, this serves to post and, within the posted
    // updates, to reach the page.
    const std::uint64_t generation = m_generation;
    m_worker->submit(kCurrent, [this, generation, hosts = m_hosts](fleet::PrometheusClient& server,
                                                                   std::stop_token stop) {
        const Deadline deadline;
        fleet::CurrentAnswers answers;
        // One instant for the whole table, so the readings of a row belong together even if the
        // later answers take seconds to come.
        answers.at = nowSeconds();
        const auto problem = askTable(hosts, answers, [&](const std::string& promql) {
            return server.query(promql, answers.at, deadline.left(), stop);
        });
        if (problem) {
            post(generation, [this, problem = *problem] { showProblem(problem); });
            return;
        }
        post(generation, [this, answers = std::move(answers)] {
            // Has to come first: setPeriod() looks for the targets among the table's rows, and
            // showCounts() counts them.
            m_model->setCurrent(answers);
            // Hosts Prometheus started to scrape since its targets were read: read them again.
            if (!setPeriod(m_targets)) {
                askTargets();
            }
            showCounts();
        });
    });
}

void FleetPage::askLastHour() {
    if (m_base.empty()) {
        return;
    }
    const std::uint64_t generation = m_generation;
    m_worker->submit(kLastHour, [this, generation, hosts = m_hosts](fleet::PrometheusClient& server,
                                                                    std::stop_token stop) {
        const Deadline deadline;
        fleet::LastHourAnswers answers;
        const double step = static_cast<double>(kHourStep.count());
        // On whole steps, so the points stay where they were from one refresh to the next.
        answers.to = std::floor(nowSeconds() / step) * step;
        // A refresh at 10000 s ends its range at 9990 and starts it at 6390. An hour in steps of
        // 30 s gives at most 121 points a series, both ends included.
        answers.from = answers.to - 3600;
        answers.step = kHourStep;
        const auto problem = askTable(hosts, answers, [&](const std::string& promql) {
            return server.queryRange(promql, answers.from, answers.to, kHourStep, deadline.left(),
                                     stop);
        });
        if (problem) {
            post(generation, [this, problem = *problem] { showProblem(problem); });
            return;
        }
        post(generation, [this, answers = std::move(answers)] { m_model->setLastHour(answers); });
    });
}

void FleetPage::askTargets() {
    if (m_base.empty()) {
        return;
    }
    const std::uint64_t generation = m_generation;
    m_worker->submit(kTargets,
                     [this, generation](fleet::PrometheusClient& server, std::stop_token stop) {
                         // A single question, so it may use the whole deadline.
                         auto targets = server.activeTargets(Deadline().left(), stop);
                         // A server that keeps its targets to itself leaves the period at its
                         // default.
                         if (targets) {
                             post(generation, [this, targets = std::move(*targets)]() mutable {
                                 // Kept as a member because askCurrent() passes the targets to
                                 // setPeriod() again after each refresh, when the rows may have
                                 // changed.
                                 m_targets = std::move(targets);
                                 setPeriod(m_targets);
                             });
                         }
                     });
}

// Sets the refresh period from the shortest scrape interval among the hosts shown. Returns whether
// at least as many targets matched as the table has rows: with 3 rows and 2 matching targets it
// returns false, and askCurrent() reads the targets again.
bool FleetPage::setPeriod(const std::vector<fleet::TargetInterval>& targets) {
    std::optional<std::chrono::milliseconds> shortest;
    std::size_t found = 0;
    for (const fleet::TargetInterval& target : targets) {
        // A target whose host is not in the table is passed over, so it cannot make the page ask
        // more often than its rows need.
        if (m_model->rowOf(target.host) >= 0) {
            ++found;
            // For the first match value_or() supplies the target's own interval, so the minimum is
            // that interval.
            shortest = std::min(shortest.value_or(target.interval), target.interval);
        }
    }
    // An interval of 5 s is taken as it is, 200 ms becomes 1 s and 5 minutes become 60 s. Without
    // a match the period is 15 s.
    const auto period =
        shortest ? std::clamp<std::chrono::milliseconds>(*shortest, kShortestPeriod, kLongestPeriod)
                 : std::chrono::milliseconds(kDefaultPeriod);
    // Setting the interval of a running QTimer begins its wait anew, so an unchanged period is not
    // set again.
    if (period != m_period) {
        m_period = period;
        m_current->setInterval(m_period);
    }
    return found >= static_cast<std::size_t>(m_model->rowCount());
}

void FleetPage::showDetail(const std::optional<fleet::HostKey>& host) {
    for (HistoryGraph* graph : m_graphs) {
        // Shows or hides the graphs and sets the title; the lines themselves come later, from
        // askDetail().
        graph->setVisible(host.has_value());
    }
    m_detailTitle->setText(
        host ? tr("%1, job %2: the last 24 hours")
                   .arg(QString::fromStdString(host->instance), QString::fromStdString(host->job))
             : tr("Select a host for its last 24 hours."));
}

void FleetPage::askDetail() {
    if (m_base.empty() || !m_selected) {
        return;
    }
    const std::uint64_t generation = m_generation;
    m_worker->submit(kDetail, [this, generation, hosts = m_hosts, host = *m_selected](
                                  fleet::PrometheusClient& server, std::stop_token stop) {
        const Deadline deadline;
        const double step = static_cast<double>(kDayStep.count());
        // On whole steps, as in askLastHour(). A day of 86400 s in steps of 300 s gives at most
        // 289 points a line.
        const double to = std::floor(nowSeconds() / step) * step;
        const double from = to - 86400;
        std::vector<DaySeries> day;
        for (std::size_t g = 0; g < kDayGraphs.size(); ++g) {
            // Each measure is a question of its own, seven over the five graphs, and they share
            // one deadline.
            for (const fleet::Measure measure : kDayGraphs[g].measures) {
                auto answer =
                    server.queryRange(fleet::measureQuery(measure, hosts, kDayStep, &host), from,
                                      to, kDayStep, deadline.left(), stop);
                // The first failure ends the job: the lines gathered so far are not shown.
                if (!answer) {
                    post(generation, [this, problem = answer.error()] { showProblem(problem); });
                    return;
                }
                DaySeries series{g, measure, {}};
                // A host may lack a measure, such as a temperature. Its line is still added,
                // without points, so a second line in the same graph keeps its place and colour.
                if (!answer->empty()) {
                    series.points = std::move(answer->front().points);
                }
                day.push_back(std::move(series));
            }
        }
        post(generation, [this, host, from, to, day = std::move(day)] {
            // Another host may have been selected while the server was asked. The generation does
            // not tell, since a new selection leaves it unchanged.
            if (host != m_selected) {
                return;
            }
            const auto offset = std::chrono::seconds(QDateTime::currentDateTime().offsetFromUtc());
            for (std::size_t g = 0; g < m_graphs.size(); ++g) {
                std::vector<HistoryGraph::Series> series;
                for (const DaySeries& s : day) {
                    if (s.graph != g) {
                        continue;
                    }
                    // The first line of a graph is red and the second cyan, so received and read
                    // are red, sent and written cyan.
                    HistoryGraph::Series one{
                        seriesName(s.measure), series.empty() ? kRed : kCyan, {}};
                    one.samples.reserve(s.points.size());
                    for (const fleet::Point& p : s.points) {
                        // Prometheus values can be NaN or infinite; such points are left out of
                        // the line.
                        if (std::isfinite(p.value)) {
                            one.samples.push_back({p.t, p.value, p.value, p.value});
                        }
                    }
                    series.push_back(std::move(one));
                }
                m_graphs[g]->setData(from, to, offset, std::move(series),
                                     2 * static_cast<double>(kDayStep.count()));
            }
        });
    });
}

}  // namespace telvix::ui
