#include "common/collector.h"

#include <utility>

#include "common/ticker.h"

namespace telvix::common {

Collector every(std::chrono::nanoseconds period, std::function<void()> collect) {
    return {period,
            [collect = std::move(collect)](std::stop_token stop, std::chrono::nanoseconds each) {
                Ticker ticker(each);
                while (ticker.wait(stop)) {
                    collect();
                }
            }};
}

Collector freshEvery(std::chrono::nanoseconds period,
                     std::function<std::function<void()>()> begin) {
    return {period,
            [begin = std::move(begin)](std::stop_token stop, std::chrono::nanoseconds each) {
                Ticker ticker(each);
                const auto collect = begin();
                do {
                    collect();
                } while (ticker.wait(stop));
            }};
}

CollectorGroup::~CollectorGroup() {
    stop();
}

void CollectorGroup::start(const Collector& collector) {
    // The thread's own stop source goes unused: the group's one source stops them all.
    m_threads.emplace_back([run = collector.run, period = collector.period,
                            stop = m_stop.get_token()] { run(stop, period); });
}

void CollectorGroup::stop() {
    m_stop.request_stop();
    m_threads.clear();  // joins
    m_stop = std::stop_source();
}

}  // namespace telvix::common
