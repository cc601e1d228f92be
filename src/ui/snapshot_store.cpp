#include "ui/snapshot_store.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <mutex>

#include "snapshot/profile_parser.h"
#include "ui/gui_dispatcher.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// The map for text, parsed once per text and toggle: snapshots from an unchanged profile
// share one map instead of holding a parse each.
std::shared_ptr<const snapshot::ProfileMap> profileFor(SnapshotStore& store,
                                                       const snapshot::SharedText& text,
                                                       bool includeRaw) {
    {
        std::lock_guard lock(store.snapsMu);
        if (store.cachedProfile && store.cachedIncludeRaw == includeRaw &&
            store.cachedText.sameAs(text)) {
            return store.cachedProfile;
        }
    }
    auto parsed = std::make_shared<const snapshot::ProfileMap>(
        snapshot::parseProfileText(text.view(), includeRaw));
    std::lock_guard lock(store.snapsMu);
    store.cachedText = text;
    store.cachedIncludeRaw = includeRaw;
    store.cachedProfile = parsed;
    return parsed;
}

}  // namespace

bool buildAndStoreSnapshot(WindowContext& ctx) {
    const monitor::Stats sample = ctx.telemetry.lastStats();
    if (sample.TS.isZero()) {
        return false;
    }
    snapshot::SharedText text;
    {
        std::lock_guard lock(ctx.profile.profileMu);
        text = ctx.profile.profileText;
    }
    SnapshotStore& store = ctx.store;
    snapshot::Snapshot snap{
        .TS = sample.TS,
        .CPU = sample.CPU,
        .RAM = sample.RAM,
        .NetUpBps = sample.NetUpBps,
        .NetDownBps = sample.NetDownBps,
        .Profile = profileFor(store, text, store.includeRawInProfileJSON.load()),
        .ProfileText = store.includeProfileText.load() ? text : snapshot::SharedText(),
    };
    const std::optional<std::uint64_t> ticket = ctx.history.recordSnapshot(snap);
    {
        std::lock_guard lock(store.snapsMu);
        store.snaps.push_back(std::move(snap));
    }
    // Stop Logging and Quit wait for the logging task on the GUI thread, so a capture there
    // posts its updates and never waits for them.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        ctx.shared.announceSnapshotsChanged();
    } else {
        // A logged snapshot is listed once it is on disk (or the disk refused it), so a crash
        // cannot lose a snapshot the list showed. The writer answers within milliseconds.
        if (ticket) {
            ctx.history.waitStored(*ticket, std::chrono::seconds(1));
        }
        ctx.ui.dispatcher->post([&ctx] { ctx.shared.announceSnapshotsChanged(); });
    }
    return true;
}

std::vector<snapshot::Snapshot> snapshotsCopy(WindowContext& ctx) {
    std::vector<snapshot::Snapshot> copy;
    {
        std::lock_guard lock(ctx.store.snapsMu);
        copy = ctx.store.snaps;
    }
    std::sort(copy.begin(), copy.end(),
              [](const snapshot::Snapshot& a, const snapshot::Snapshot& b) {
                  return a.TS.time < b.TS.time;
              });
    return copy;
}

}  // namespace telvix::ui
