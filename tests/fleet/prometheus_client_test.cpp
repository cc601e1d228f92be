/*
 * Runs the HTTP client, the Prometheus client and the query worker against a loopback server, so
 * real sockets, timeouts and stops are involved. The server's callback picks the reply from the
 * request's target, and each failure must come back as its own kind of problem. The worker tests
 * use latches and the server's request count to fix the order of events between threads, not
 * sleeps of a guessed length.
 */
#include "fleet/prometheus_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "fleet/query_worker.h"
#include "loopback_server.h"

namespace telvix::fleet {
namespace {

using namespace std::chrono_literals;

// Long enough for any loaded machine: a test that needs a timeout sets a short one itself.
constexpr auto kPatient = 60s;

const std::string kVector =
    R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"instance":"a:1","job":"t"},"value":[1,"1"]}]}})";

TEST(PrometheusClient, AnswersAndEveryWayOfNotAnswering) {
    // Runs on the server's thread. The PromQL text reaches it as the query parameter, so the word
    // a test asks for selects the reply.
    LoopbackServer server([](const std::string& target) {
        if (target.find("query=ok") != std::string::npos) {
            return LoopbackServer::answer(200, kVector);
        }
        if (target.find("query=bad") != std::string::npos) {
            return LoopbackServer::answer(
                400, R"({"status":"error","errorType":"bad_data","error":"parse error"})");
        }
        if (target.find("query=garbled") != std::string::npos) {
            return LoopbackServer::answer(200, "{\"status\":\"succ");
        }
        return LoopbackServer::answer(404, "<html>Not Found</html>", "text/html");
    });
    PrometheusClient client(server.base());
    const auto ok = client.query("ok", 1, kPatient, {});
    ASSERT_TRUE(ok) << ok.error().detail;
    EXPECT_EQ(ok->at(0).host, (HostKey{"t", "a:1"}));

    // A null detail leaves the wording unchecked. The refused query comes with status 400, yet is
    // reported by the message in its JSON body; only a reply without such a body, like the HTML
    // page, is reported by its status.
    const struct {
        const char* promql;
        ProblemKind kind;
        const char* detail;
    } cases[] = {
        {"bad", ProblemKind::QueryRefused, "bad_data: parse error"},
        {"garbled", ProblemKind::NotPrometheus, nullptr},
        {"elsewhere", ProblemKind::HttpStatus, "404"},
    };
    for (const auto& c : cases) {
        const auto answer = client.query(c.promql, 1, kPatient, {});
        ASSERT_FALSE(answer) << c.promql;
        EXPECT_EQ(answer.error().kind, c.kind) << c.promql << ": " << answer.error().detail;
        if (c.detail) {
            EXPECT_EQ(answer.error().detail, c.detail);
        }
    }

    PrometheusClient nobody("http://127.0.0.1:" + std::to_string(closedPort()));
    const auto refused = nobody.query("ok", 1, kPatient, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ProblemKind::Refused);
}

TEST(PrometheusClient, ASilentServerTimesOutOrIsStopped) {
    // The callback is not reached, because silence is set before the first query.
    LoopbackServer server([](const std::string&) { return std::string(); });
    server.setSilent(true);
    PrometheusClient client(server.base());
    const auto late = client.query("up", 1, 200ms, {});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().kind, ProblemKind::Timeout);

    std::stop_source stop;
    std::jthread stopper([&] {
        // The query that timed out was the first request, so a count of 2 means that the second
        // has arrived and is waiting when the stop comes.
        while (server.requests() < 2) {
            std::this_thread::sleep_for(1ms);
        }
        stop.request_stop();
    });
    // With the long timeout only the stop can end this query early.
    const auto stopped = client.query("up", 1, kPatient, stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, ProblemKind::Stopped);
}

TEST(PrometheusClient, AnAnswerLargerThanAllowedIsNotReadOn) {
    // 1 MiB lies between the two limits below, 64 KiB and 2 MiB. Its content does not matter, as
    // HttpClient does not parse it.
    const std::string big(1 << 20, ' ');
    LoopbackServer server([&big](const std::string&) { return LoopbackServer::answer(200, big); });
    HttpClient http;
    const auto answer = http.get(server.base() + "/", kPatient, {}, 64 * 1024);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().fault, FetchFault::TooLarge);
    // Uses the same client again, so a fetch that was cut off must not spoil the next one.
    const auto whole = http.get(server.base() + "/", kPatient, {}, 2 << 20);
    ASSERT_TRUE(whole) << whole.error().detail;
    EXPECT_EQ(whole->body.size(), big.size());
}

TEST(QueryWorker, AWaitingJobIsReplacedByANewerOneOfItsSlot) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::answer(200, kVector); });
    QueryWorker worker(2);
    worker.setServer(server.base());
    std::latch started(1);
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::atomic<int> last{0};
    // The first job holds the worker while the others queue behind it.
    worker.submit(0, [&](PrometheusClient&, std::stop_token) {
        started.count_down();
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
    });
    // The first job must be running by now. If it were still waiting in slot 0, the last submit to
    // that slot would replace it.
    started.wait();
    for (int i = 1; i <= 100; ++i) {
        // i is captured by value, since the loop has moved on by the time a job runs. Each submit
        // replaces the one waiting in slot 1, so of the hundred only the last is left.
        worker.submit(1, [&, i](PrometheusClient& client, std::stop_token stop) {
            ++ran;
            last = i;
            EXPECT_TRUE(client.query("up", 1, kPatient, stop));
        });
    }
    std::latch done(1);
    // Queued while the first job still holds the worker, so both slots have a job waiting when it
    // is released.
    worker.submit(0, [&](PrometheusClient&, std::stop_token) { done.count_down(); });
    release = true;
    done.wait();
    // The slots are taken in turn: slot 1's newest job ran before slot 0's second.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(last, 100);
}

TEST(QueryWorker, AChangedServerStopsTheRunningJob) {
    LoopbackServer silent([](const std::string&) { return std::string(); });
    silent.setSilent(true);
    QueryWorker worker(1);
    worker.setServer(silent.base());
    // -1 means that no result came and -2 that the query was answered, so neither passes for a
    // problem's kind.
    std::atomic<int> kind{-1};
    std::latch finished(1);
    worker.submit(0, [&](PrometheusClient& client, std::stop_token stop) {
        const auto answer = client.query("up", 1, kPatient, stop);
        kind = answer ? -2 : static_cast<int>(answer.error().kind);
        finished.count_down();
    });
    // The server is changed only after the request has arrived; otherwise the change could come
    // before there is a running query to stop.
    while (silent.requests() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    // Nothing is submitted after this, so the new address only serves to differ from the old one.
    worker.setServer("http://127.0.0.1:1");
    finished.wait();
    EXPECT_EQ(kind, static_cast<int>(ProblemKind::Stopped));
}

}  // namespace
}  // namespace telvix::fleet
