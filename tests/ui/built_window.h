#pragma once

#include <QWidget>
#include <memory>

#include "gui_test_support.h"
#include "monitor/registry.h"
#include "ui/build.h"
#include "ui/main_window.h"
#include "ui/widgets/history_graph.h"
#include "ui/window_context.h"

namespace telvix::ui::testing {

// A freshly built main window, not shown, destroyed with the test.
struct BuiltWindow {
    std::unique_ptr<QWidget> widget{Build(testApp())};
    WindowContext& ctx = static_cast<MainWindow&>(*widget).context();

    template <typename T>
    T* find(const char* objectName) const {
        return testing::find<T>(widget.get(), objectName);
    }
};

// The History tab's graph of that definition.
inline HistoryGraph* historyGraph(const BuiltWindow& w, const monitor::GraphDef& def) {
    return w.widget->findChild<HistoryGraph*>(
        QString::fromUtf8(def.objectName.data(), static_cast<qsizetype>(def.objectName.size())));
}

}  // namespace telvix::ui::testing
