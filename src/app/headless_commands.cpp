#include "app/headless_commands.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "app/stop_signals.h"
#include "common/timestamp.h"
#include "monitor/sampler.h"
#include "output/file_sink.h"
#include "privileged/profile_collection.h"
#include "process/display_text.h"
#include "profile/profile.h"
#include "snapshot/profile_parser.h"
#include "snapshot/writers.h"

namespace telvix::app {
namespace {

void printError(const std::string& line) {
    std::fprintf(stderr, "telvix: %s\n", line.c_str());
}

// Standard output; remembers why a write failed.
class StdoutSink final : public snapshot::ByteSink {
public:
    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_cause = n < 0 ? std::strerror(errno) : "nothing was written";
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    const std::string& cause() const { return m_cause; }

private:
    std::string m_cause;
};

using Document = output::DocumentWriter;

std::optional<std::string> writeToStdout(const Document& write) {
    StdoutSink sink;
    if (const auto error = write(sink)) {
        return sink.cause().empty() ? error->message : sink.cause();
    }
    return std::nullopt;
}

// As the window's exports: refuses named pipes and sockets, keeps a replaced file's links,
// owner and group, and leaves no partial file behind.
std::optional<std::string> writeToFile(const std::string& path, const Document& write,
                                       std::stop_token stop) {
    const auto failure = output::saveDocument(
        path, write, {.stop = std::move(stop), .progress = {}, .regularFileOnly = false});
    if (failure) {
        return failure->message;
    }
    return std::nullopt;
}

void sleepFor(std::chrono::nanoseconds period, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, period, [] { return false; });
}

}  // namespace

int profileCommand(bool useSudo, bool useSecurity) {
    // An interrupted report ends the tool that runs, which is in a process group of its own.
    StopSignals signals;
    std::string text =
        privileged::collectProfile({.UseSudo = useSudo, .Security = useSecurity}, signals.token())
            .String() +
        "\n";
    signals.release();
    // Tools print what they are given, control sequences too, which a terminal would obey.
    if (::isatty(STDOUT_FILENO)) {
        text = process::escapeForTerminal(text);
    }
    StdoutSink out;
    if (!out.write(text)) {
        printError("cannot write the report: " + out.cause());
        return 1;
    }
    return 0;
}

int snapshotCommand(SnapshotFormat format, const std::optional<std::string>& path,
                    const SnapshotSources& sources) {
    // Interrupted, the command ends the tool that runs and removes its temporary file first.
    StopSignals signals;
    const std::stop_token stop = signals.token();
    // The baselines are taken now, so the one sample covers the second that follows.
    monitor::Sampler sampler(sources.roots);
    sampler.baseline(monitor::Sampler::Clock::now());
    std::string profileText;
    monitor::Stats stats;
    {
        const std::jthread collection([&profileText, &sources, stop] {
            profileText = sources.profile ? sources.profile(stop)
                                          : profile::Collect(profile::Options{}, stop).String();
        });
        sleepFor(std::chrono::seconds(1), stop);
        stats = sampler.sample(monitor::Sampler::Clock::now(), common::Timestamp::now());
    }
    if (!path || stop.stop_requested()) {
        // Standard output keeps nothing of ours to clean up.
        signals.release();
    }
    // As the window captures with its default settings: the text kept, no raw dump in the map.
    const snapshot::SharedText text(std::move(profileText));
    const snapshot::Snapshot snap{
        .TS = stats.TS,
        .CPU = stats.CPU,
        .RAM = stats.RAM,
        .NetUpBps = stats.NetUpBps,
        .NetDownBps = stats.NetDownBps,
        .Profile = std::make_shared<const snapshot::ProfileMap>(
            snapshot::parseProfileText(text.view(), false)),
        .ProfileText = text,
    };
    const std::span<const snapshot::Snapshot> snaps(&snap, 1);
    const Document document = [&](snapshot::ByteSink& out) -> std::optional<common::Error> {
        switch (format) {
            case SnapshotFormat::Csv:
                return snapshot::writeSnapshotsCSV(out, snaps);
            case SnapshotFormat::Html:
                return snapshot::writeSnapshotsHTML(out, snaps, text.view(),
                                                    common::Timestamp::now());
            case SnapshotFormat::Json:
                break;
        }
        return snapshot::writeSnapshotsJSON(out, snaps);
    };
    const auto failure = path ? writeToFile(*path, document, stop) : writeToStdout(document);
    signals.release();
    if (failure) {
        const std::string where = path ? *path : "standard output";
        printError("cannot write the snapshot to " + where + ": " + *failure);
        return 1;
    }
    return 0;
}

}  // namespace telvix::app
