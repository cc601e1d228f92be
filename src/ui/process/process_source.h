#pragma once

#include <QModelIndex>
#include <functional>
#include <vector>

#include "process/process.h"
#include "ui/process/process_columns.h"

namespace telvix::ui {

// What the sorting and filtering proxy and the page need of a process model, flat or tree.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;

    // The process of the source model's index, or null.
    virtual const process::Process* processOf(const QModelIndex& index) const = 0;
    // The source model's index of the process key names (column 0), or an invalid one.
    virtual QModelIndex indexOfKey(const process::ProcessKey& key) const = 0;
    // Every process the model holds, sorted by key.
    virtual std::vector<process::Process> processList() const = 0;
    virtual std::size_t processCount() const = 0;
    virtual std::size_t countIf(const std::function<bool(const process::Process&)>& test) const = 0;
    // processes as a process reader returns them: sorted by key. Applied in place.
    virtual void update(std::vector<process::Process> processes) = 0;
    // Titles and CPU shares follow the scale.
    virtual void setCpuScale(CpuScale scale, unsigned cores) = 0;
};

}  // namespace telvix::ui
