#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/bounded_queue.h"
#include "monitor/sampler.h"
#include "monitor/sensor_slot.h"
#include "scheduler/engine.h"
#include "sensors/shared_source.h"
#include "snapshot/snapshot.h"
#include "ui/alert_watch.h"
#include "ui/history_state.h"
#include "ui/session.h"
#include "ui/shared_settings.h"
#include "ui/telemetry.h"

class QTabWidget;
class QWidget;

namespace telvix::ui {

class Dashboard;
class DesktopNotifier;
class GuiDispatcher;

// In English in the profile's data; the System tab shows it translated.
inline constexpr const char* kInitialProfileText =
    QT_TRANSLATE_NOOP("SystemTab", "(press Refresh to collect profile)");

// What every tab shares of the main window. Each tab owns its own widgets and reaches the
// others only through SharedSettings. Owned by the window; touched only on the GUI thread.
struct Controls {
    QWidget* window = nullptr;
    GuiDispatcher* dispatcher = nullptr;  // the only way background tasks reach the widgets
    Dashboard* dashboard = nullptr;       // the refresh loop, which the tabs' views join
    DesktopNotifier* notifier = nullptr;  // the alerts' desktop notifications
    QTabWidget* tabs = nullptr;           // made before the pages, which may follow it
};

// The latest profile text, written by the collection task, read by capture and HTML export.
struct ProfileState {
    std::mutex profileMu;  // guards profileText
    snapshot::SharedText profileText{std::string(kInitialProfileText)};
    std::atomic<bool> useSudo{false};
    std::atomic<bool> useSecurity{false};
    std::jthread collection;  // the running or last collection task
};

// The snapshot store.
struct SnapshotStore {
    std::mutex snapsMu;  // guards snaps, selectedSnapIndex and the parse cache
    std::vector<snapshot::Snapshot> snaps;
    long selectedSnapIndex = -1;
    std::atomic<bool> includeProfileText{true};
    std::atomic<bool> includeRawInProfileJSON{false};
    // The map parsed from the last captured text, reused while text and toggle are unchanged.
    snapshot::SharedText cachedText;
    bool cachedIncludeRaw = false;
    std::shared_ptr<const snapshot::ProfileMap> cachedProfile;
};

// Snapshot logging. The job's notes go through the engine's own events, so they keep their
// place between the tick that started the job and the event that ends it.
struct Logging {
    // Stop Logging's lines, which the pump logs after the engine's events queued before them.
    common::BoundedQueue<std::string> clickLines{256};
    std::unique_ptr<scheduler::Engine> sched;
    std::jthread schedEventPump;  // reads both queues; ends on its stop token
};

// Everything Build creates once and the handlers share. Owned by the main window, destroyed
// after its background tasks have been stopped and joined.
struct WindowContext {
    Controls ui;
    Telemetry telemetry;
    Session session;
    SharedSettings shared;
    ProfileState profile;
    SnapshotStore store;
    Logging logging;
    HistoryState history;
    AlertWatch alerts;
    // Where the Sensors tab and the history read the sensors; tests put a source of their own
    // before the first Start.
    sensors::SharedSource* sensorSource = &sensors::SharedSource::system();
    // Where the sampler reads the kernel's files; tests put fixture folders before the first
    // Start.
    monitor::Roots roots;
    // The bus Follow the desktop asks for the desktop's colour scheme; empty: the session bus.
    // Tests give the address of a bus of their own.
    QString desktopBusAddress;
    // The readings the session's sensor collector leaves for the samples.
    monitor::SensorSlot sensorSlot;
};

}  // namespace telvix::ui
