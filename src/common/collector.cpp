/*
 * Wraps periodic functions as Collectors and runs each on a thread of its own. The wrapped loop
 * paces itself with a Ticker and ends through the stop token that CollectorGroup::start hands to
 * it.
 */
#include "common/collector.h"

#include <pthread.h>

#include <string>
#include <utility>

#include "common/ticker.h"

namespace telvix::common {

Collector every(std::chrono::nanoseconds period, std::function<void()> collect, const char* name) {
    return {period,
            [collect = std::move(collect)](std::stop_token stop, std::chrono::nanoseconds each) {
                Ticker ticker(each);
                // The token is looked at only between calls, so stop() waits for a collect already
                // running.
                while (ticker.wait(stop)) {
                    collect();
                }
            },
            name};
}

void nameThisThread(const char* name) {
    // The kernel keeps 15 bytes and refuses longer names outright.
    const std::string kept = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), kept.c_str());
}

Collector freshEvery(std::chrono::nanoseconds period, std::function<std::function<void()>()> begin,
                     const char* name) {
    return {period,
            [begin = std::move(begin)](std::stop_token stop, std::chrono::nanoseconds each) {
                Ticker ticker(each);
                const auto collect = begin();
                // The first collect runs even if stop was requested beforehand.
                do {
                    collect();
                } while (ticker.wait(stop));
            },
            name};
}

CollectorGroup::~CollectorGroup() {
    stop();
}

// The thread gets copies, so the Collector may go afterwards, but name is copied as a pointer and
// its text must live on.
void CollectorGroup::start(const Collector& collector) {
    // The thread's own stop source goes unused: the group's one source stops them all.
    m_threads.emplace_back([run = collector.run, period = collector.period, name = collector.name,
                            stop = m_stop.get_token()] {
        nameThisThread(name);
        run(stop, period);
    });
}

void CollectorGroup::stop() {
    // Must precede the joins: destroying a jthread signals only its own source, which no collector
    // listens to.
    m_stop.request_stop();
    m_threads.clear();  // joins
    // A requested stop cannot be withdrawn, hence the new source.
    m_stop = std::stop_source();
}

}  // namespace telvix::common
