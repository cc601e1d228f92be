#pragma once

#include <QString>
#include <QVariant>
#include <chrono>
#include <compare>
#include <optional>
#include <vector>

#include "process/process.h"
#include "process/process_reader.h"

namespace telvix::ui {

// The columns of the process list, in the models' order. The first nine are shown at first.
struct ProcessColumn {
    enum : int {
        Pid,
        Name,
        User,
        Cpu,
        Memory,  // resident
        Threads,
        State,
        Started,
        CommandLine,
        ParentPid,
        Nice,
        Priority,
        CpuTime,
        SharedMemory,
        VirtualMemory,
        DiskRead,
        DiskWrite,
        ControlGroup,
        Unit,
        Terminal,
        Count
    };
};

// The raw value to sort by: numbers as numbers, times as seconds since the epoch.
inline constexpr int kProcessSortRole = Qt::UserRole;

// How CPU shares are shown: of one core, as top shows them (a process busy on two cores shows
// 200), or of the whole machine (at most 100).
enum class CpuScale { OneCore, WholeMachine };

struct CellContext {
    CpuScale scale = CpuScale::OneCore;
    unsigned cores = 1;
    std::chrono::system_clock::time_point now;
};

// The name a column has in the settings ("pid", "diskRead"); stable across versions.
QString columnKey(int column);
std::optional<int> columnOfKey(const QString& key);
QString columnTitle(int column, CpuScale scale);
// A typical value, for the column's first width.
QString columnSample(int column);

// The columns shown at first, in order.
std::vector<int> defaultColumns();
// The shown columns in order, as the settings keep them: "pid,name,cpu". Unknown and repeated
// names are left out; none at all gives the defaults.
QString columnsText(const std::vector<int>& columns);
std::vector<int> columnsFromText(const QString& text);

// The files a refresh must read for these columns to show.
process::ReadExtras extrasFor(const std::vector<int>& columns);

// The cell of column for role (display, sort, tool tip, alignment), or nothing.
QVariant processCell(const process::Process& p, int column, int role, const CellContext& context);

// The order of two processes by column, as their sort keys (kProcessSortRole) have it; numbers
// are compared as they are, without a QVariant each.
std::partial_ordering compareCells(const process::Process& a, const process::Process& b, int column,
                                   const CellContext& context);

// The cell as a view shows it at this moment: a start time is told against the present.
QVariant shownCell(const process::Process& p, int column, int role, const CellContext& context);

// When a process started, in local time: the time of day for one started on now's day, the
// date for an older one (the full instant is the cell's tool tip). Empty for an unknown start.
QString startedText(std::chrono::system_clock::time_point started,
                    std::chrono::system_clock::time_point now);

// "1:05.23" (minutes:seconds), "2:03:04" past an hour, "3d 02:03" past a day.
QString cpuTimeText(double seconds);

}  // namespace telvix::ui
