/*
 * Turns a process record and a column number into the text, sort value, tool tip and alignment of
 * a list cell. One table, indexed by the ProcessColumn values, holds the fixed facts of the
 * columns, and processCell() picks the answer by role. Sorting has two routes, sortKey() and
 * compareCells(), so a change to how a column sorts belongs in both. Nothing is remembered between
 * calls: CPU scale, core count and the present moment arrive in CellContext. The chosen columns
 * travel to the settings and back as text, and extrasFor() derives from them what a refresh has to
 * read.
 */
#include "ui/process/process_columns.h"

#include <QCoreApplication>
#include <array>
#include <cmath>
#include <string>

#include "common/number_format.h"
#include "common/timestamp.h"
#include "common/units.h"

namespace telvix::ui {
namespace {

// The key is stored in settings and never translated, while title and sample are English source
// texts that go through columnText(). The numeric flag decides alignment only: "started" is false
// here although it sorts by a number.
struct ColumnInfo {
    const char* key;
    const char* title;
    const char* sample;  // as wide as a usual value, in English
    bool numeric;
};

// Rows must stand in the order of the ProcessColumn values, since the column number is the index.
// The array's size rejects a surplus row at compile time, but a missing one would leave null
// pointers at the end. Renaming a key makes columnsFromText() drop that column from settings saved
// under the old name.
constexpr std::array<ColumnInfo, ProcessColumn::Count> kColumns{{
    {"pid", QT_TRANSLATE_NOOP("ProcessColumns", "PID"), "4194304", true},
    {"name", QT_TRANSLATE_NOOP("ProcessColumns", "Name"), "gnome-shell-calendar", false},
    {"user", QT_TRANSLATE_NOOP("ProcessColumns", "User"), "username", false},
    {"cpu", QT_TRANSLATE_NOOP("ProcessColumns", "CPU %"),
     QT_TRANSLATE_NOOP("ProcessColumns", "CPU % (one core)"), true},
    {"memory", QT_TRANSLATE_NOOP("ProcessColumns", "Memory"), "999.9 MiB", true},
    {"threads", QT_TRANSLATE_NOOP("ProcessColumns", "Threads"),
     QT_TRANSLATE_NOOP("ProcessColumns", "Threads"), true},
    {"state", QT_TRANSLATE_NOOP("ProcessColumns", "State"),
     QT_TRANSLATE_NOOP("ProcessColumns", "Sleeping"), false},
    {"started", QT_TRANSLATE_NOOP("ProcessColumns", "Started"), "2026-12-31", false},
    {"command", QT_TRANSLATE_NOOP("ProcessColumns", "Command line"), "/usr/bin/command --option",
     false},
    {"ppid", QT_TRANSLATE_NOOP("ProcessColumns", "Parent PID"),
     QT_TRANSLATE_NOOP("ProcessColumns", "Parent PID"), true},
    {"nice", QT_TRANSLATE_NOOP("ProcessColumns", "Nice"),
     QT_TRANSLATE_NOOP("ProcessColumns", "Nice "), true},
    {"priority", QT_TRANSLATE_NOOP("ProcessColumns", "Priority"),
     QT_TRANSLATE_NOOP("ProcessColumns", "Priority"), true},
    {"cpuTime", QT_TRANSLATE_NOOP("ProcessColumns", "CPU time"), "12:34:56", true},
    {"shared", QT_TRANSLATE_NOOP("ProcessColumns", "Shared memory"), "999.9 MiB", true},
    {"virtual", QT_TRANSLATE_NOOP("ProcessColumns", "Virtual memory"), "999.9 MiB", true},
    {"diskRead", QT_TRANSLATE_NOOP("ProcessColumns", "Disk read"), "999.9 KiB/s", true},
    {"diskWrite", QT_TRANSLATE_NOOP("ProcessColumns", "Disk write"), "999.9 KiB/s", true},
    {"cgroup", QT_TRANSLATE_NOOP("ProcessColumns", "Control group"), "/user.slice/user-1000.slice",
     false},
    {"unit", QT_TRANSLATE_NOOP("ProcessColumns", "Unit"), "session-2.scope", false},
    {"terminal", QT_TRANSLATE_NOOP("ProcessColumns", "Terminal"),
     QT_TRANSLATE_NOOP("ProcessColumns", "Terminal"), false},
}};

// The order here is the order of display, which need not follow the enum.
constexpr int kDefaultColumns[] = {
    ProcessColumn::Pid,   ProcessColumn::Name,    ProcessColumn::User,
    ProcessColumn::Cpu,   ProcessColumn::Memory,  ProcessColumn::Threads,
    ProcessColumn::State, ProcessColumn::Started, ProcessColumn::CommandLine,
};

// Shown where a file could not be read, so it is never taken for a measured 0.
const QString kUnknown = QStringLiteral("—");

// The extraction tool cannot see through a variable, so the table marks its texts with
// QT_TRANSLATE_NOOP under this same context. Unmarked samples such as "999.9 MiB" have no entry
// and come back unchanged.
QString columnText(const char* text) {
    return QCoreApplication::translate("ProcessColumns", text);
}

// Upper and lower case are different states here: 'T' is stopped, 't' is stopped by a tracer. A
// letter without a case is shown as it is, so a new kernel state stays visible.
QString stateName(char state) {
    switch (state) {
        case 'R':
            return QCoreApplication::translate("ProcessColumns", "Running");
        case 'S':
            return QCoreApplication::translate("ProcessColumns", "Sleeping");
        case 'D':
            return QCoreApplication::translate("ProcessColumns", "Disk sleep");
        case 'Z':
            return QCoreApplication::translate("ProcessColumns", "Zombie");
        case 'T':
            return QCoreApplication::translate("ProcessColumns", "Stopped");
        case 't':
            return QCoreApplication::translate("ProcessColumns", "Tracing stop");
        case 'I':
            return QCoreApplication::translate("ProcessColumns", "Idle");
        case 'X':
        case 'x':
            return QCoreApplication::translate("ProcessColumns", "Dead");
        case 'P':
            return QCoreApplication::translate("ProcessColumns", "Parked");
        case 'W':
        case 'K':
            return QCoreApplication::translate("ProcessColumns", "Waking");
        default:
            return QString(QLatin1Char(state));
    }
}

QString bytes(double count) {
    return QString::fromStdString(common::readableBytes(count));
}

// A rate of 0 is a measurement and is shown as one; only an absent value gives the dash.
QString rate(const std::optional<double>& perSecond) {
    return perSecond
               ? QString::fromStdString(common::readableBytes(*perSecond, common::Per::second))
               : kUnknown;
}

// On 8 cores a process at 200 % of one core shows 200 / 8 = 25 % of the whole machine. A core
// count of 0 is taken as 1, so the division is always defined.
double cpuShown(const process::Process& p, const CellContext& context) {
    return context.scale == CpuScale::WholeMachine ? p.cpuPercent / std::max(1u, context.cores)
                                                   : p.cpuPercent;
}

// An absent optional becomes the dash, and a column outside the enum gives an empty QVariant. Only
// the start time depends on context.now.
QVariant displayed(const process::Process& p, int column, const CellContext& context) {
    switch (column) {
        case ProcessColumn::Pid:
            return QString::number(p.key.pid);
        case ProcessColumn::Name:
            return QString::fromStdString(p.name);
        case ProcessColumn::User:
            return QString::fromStdString(p.user);
        case ProcessColumn::Cpu:
            return QString::fromStdString(common::formatFixed(cpuShown(p, context), 1));
        case ProcessColumn::Memory:
            return bytes(static_cast<double>(p.residentBytes));
        case ProcessColumn::Threads:
            return QString::number(p.threads);
        case ProcessColumn::State:
            return stateName(p.state);
        case ProcessColumn::Started:
            return startedText(p.started, context.now);
        case ProcessColumn::CommandLine:
            return QString::fromStdString(p.commandLine);
        case ProcessColumn::ParentPid:
            return QString::number(p.parentPid);
        case ProcessColumn::Nice:
            return QString::number(p.nice);
        case ProcessColumn::Priority:
            return QString::number(p.priority);
        case ProcessColumn::CpuTime:
            return cpuTimeText(p.cpuSeconds);
        case ProcessColumn::SharedMemory:
            return p.sharedBytes ? bytes(static_cast<double>(*p.sharedBytes)) : kUnknown;
        case ProcessColumn::VirtualMemory:
            return bytes(static_cast<double>(p.virtualBytes));
        case ProcessColumn::DiskRead:
            return rate(p.diskReadRate);
        case ProcessColumn::DiskWrite:
            return rate(p.diskWriteRate);
        case ProcessColumn::ControlGroup:
            return p.controlGroup ? QString::fromStdString(*p.controlGroup) : kUnknown;
        case ProcessColumn::Unit:
            return QString::fromStdString(p.unit);
        case ProcessColumn::Terminal:
            return QString::fromStdString(p.terminal);
        default:
            return {};
    }
}

// Unknown figures sort below every known one.
QVariant sortKey(const process::Process& p, int column, const CellContext& context) {
    // Minus one lies below a measured 0, which keeps a process whose figure is unknown apart from
    // an idle one.
    const auto known = [](const auto& value) -> QVariant {
        return value ? QVariant(static_cast<double>(*value)) : QVariant(-1.0);
    };
    switch (column) {
        case ProcessColumn::Pid:
            return static_cast<qlonglong>(p.key.pid);
        case ProcessColumn::Cpu:
            return cpuShown(p, context);
        case ProcessColumn::Memory:
            return static_cast<qulonglong>(p.residentBytes);
        case ProcessColumn::Threads:
            return static_cast<qlonglong>(p.threads);
        case ProcessColumn::Started:
            // Milliseconds since the epoch separate processes whose displayed start is the same
            // date or second. An unknown start, the default time point, becomes 0.
            return static_cast<qlonglong>(
                std::chrono::duration_cast<std::chrono::milliseconds>(p.started.time_since_epoch())
                    .count());
        case ProcessColumn::ParentPid:
            return static_cast<qlonglong>(p.parentPid);
        case ProcessColumn::Nice:
            return p.nice;
        case ProcessColumn::Priority:
            return static_cast<qlonglong>(p.priority);
        case ProcessColumn::CpuTime:
            return p.cpuSeconds;
        case ProcessColumn::SharedMemory:
            return known(p.sharedBytes);
        case ProcessColumn::VirtualMemory:
            return static_cast<qulonglong>(p.virtualBytes);
        case ProcessColumn::DiskRead:
            return known(p.diskReadRate);
        case ProcessColumn::DiskWrite:
            return known(p.diskWriteRate);
        default:
            // The remaining columns sort by their displayed text, case folded so that "Bash" and
            // "bash" rank equal. State thus sorts by its translated name, not by its letter, and
            // its order can change with the language.
            return displayed(p, column, context).toString().toCaseFolded();
    }
}

// Unknown figures sort below every known one.
template <typename Number>
double orUnknown(const std::optional<Number>& value) {
    return value ? static_cast<double>(*value) : -1.0;
}

QVariant toolTip(const process::Process& p, int column, const CellContext& context) {
    switch (column) {
        case ProcessColumn::Started:
            // The default time point stands for an unknown start, as in startedText(); formatting
            // it would show a date around 1970.
            if (p.started != std::chrono::system_clock::time_point{}) {
                return QString::fromStdString(common::Timestamp::local(p.started).displayForm());
            }
            return {};
        case ProcessColumn::Name:
        case ProcessColumn::CommandLine:
        case ProcessColumn::ControlGroup:
            // Repeats the cell's text, so a value cut off by a narrow column can still be read in
            // full.
            return displayed(p, column, context);
        case ProcessColumn::DiskRead:
        case ProcessColumn::DiskWrite:
            return p.diskReadRate ? QVariant()
                                  : QVariant(QCoreApplication::translate(
                                        "ProcessColumns", "Its I/O counters cannot be read"));
        default:
            return {};
    }
}

}  // namespace

QString columnKey(int column) {
    return column >= 0 && column < ProcessColumn::Count
               ? QString::fromLatin1(kColumns[static_cast<std::size_t>(column)].key)
               : QString();
}

// Exact, case-sensitive match against the table; the caller trims blanks beforehand.
std::optional<int> columnOfKey(const QString& key) {
    for (int column = 0; column < ProcessColumn::Count; ++column) {
        if (key == QLatin1String(kColumns[static_cast<std::size_t>(column)].key)) {
            return column;
        }
    }
    return std::nullopt;
}

QString columnTitle(int column, CpuScale scale) {
    // The CPU title names the scale in use, so it is chosen here and the table's shorter "CPU %"
    // is not used as the heading.
    if (column == ProcessColumn::Cpu) {
        return scale == CpuScale::WholeMachine
                   ? QCoreApplication::translate("ProcessColumns", "CPU % (whole machine)")
                   : QCoreApplication::translate("ProcessColumns", "CPU % (one core)");
    }
    return column >= 0 && column < ProcessColumn::Count
               ? columnText(kColumns[static_cast<std::size_t>(column)].title)
               : QString();
}

QString columnSample(int column) {
    return column >= 0 && column < ProcessColumn::Count
               ? columnText(kColumns[static_cast<std::size_t>(column)].sample)
               : QString();
}

std::vector<int> defaultColumns() {
    return {std::begin(kDefaultColumns), std::end(kDefaultColumns)};
}

// An empty list gives an empty text, which columnsFromText() reads back as the defaults. A number
// outside the enum adds an empty name, which is skipped on reading.
QString columnsText(const std::vector<int>& columns) {
    QStringList keys;
    for (const int column : columns) {
        keys << columnKey(column);
    }
    return keys.join(QLatin1Char(','));
}

// Keeps the order of the text and the first of repeated names: "cpu, pid,foo,cpu" gives Cpu, Pid,
// because the blank is trimmed, "foo" matches no key and the second "cpu" is already there.
std::vector<int> columnsFromText(const QString& text) {
    std::vector<int> columns;
    for (const auto& key : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto column = columnOfKey(key.trimmed());
        if (column && std::find(columns.begin(), columns.end(), *column) == columns.end()) {
            columns.push_back(*column);
        }
    }
    return columns.empty() ? defaultColumns() : columns;
}

// Each flag is gathered with |=, so one column that needs a source is enough to turn it on and
// later columns cannot turn it off. Unit asks for the control group even when that column is
// hidden.
process::ReadExtras extrasFor(const std::vector<int>& columns) {
    process::ReadExtras extras;
    for (const int column : columns) {
        extras.sharedMemory |= column == ProcessColumn::SharedMemory;
        extras.diskIo |= column == ProcessColumn::DiskRead || column == ProcessColumn::DiskWrite;
        extras.controlGroup |=
            column == ProcessColumn::ControlGroup || column == ProcessColumn::Unit;
    }
    // A process that did not run has a rate of 0 without its io being read again.
    extras.diskIoOfRunningOnly = extras.diskIo;
    return extras;
}

QVariant processCell(const process::Process& p, int column, int role, const CellContext& context) {
    switch (role) {
        case Qt::DisplayRole:
            return displayed(p, column, context);
        case Qt::ToolTipRole:
            return toolTip(p, column, context);
        case kProcessSortRole:
            return sortKey(p, column, context);
        case Qt::TextAlignmentRole: {
            // The range check comes first because the column is about to index the table; an
            // unknown column is aligned left.
            const bool numeric = column >= 0 && column < ProcessColumn::Count &&
                                 kColumns[static_cast<std::size_t>(column)].numeric;
            return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

// Only the displayed start time depends on the present, so every other cell goes straight through.
// For that one a copy of the context gets the current time, because a start shown as a time of day
// has to turn into a date once midnight has passed.
QVariant shownCell(const process::Process& p, int column, int role, const CellContext& context) {
    if (role != Qt::DisplayRole || column != ProcessColumn::Started) {
        return processCell(p, column, role, context);
    }
    CellContext now = context;
    now.now = std::chrono::system_clock::now();
    return processCell(p, column, role, now);
}

// Partial ordering is needed because some columns compare floating-point values, and a NaN there
// has no order.
std::partial_ordering compareCells(const process::Process& a, const process::Process& b, int column,
                                   const CellContext& context) {
    switch (column) {
        case ProcessColumn::Pid:
            return a.key.pid <=> b.key.pid;
        case ProcessColumn::Cpu:
            // The raw share is enough: both sides would be divided by the same positive core
            // count, which leaves their order unchanged.
            return a.cpuPercent <=> b.cpuPercent;
        case ProcessColumn::Memory:
            return a.residentBytes <=> b.residentBytes;
        case ProcessColumn::Threads:
            return a.threads <=> b.threads;
        case ProcessColumn::Started:
            // Whole milliseconds, as the sort key has them.
            return std::chrono::floor<std::chrono::milliseconds>(a.started) <=>
                   std::chrono::floor<std::chrono::milliseconds>(b.started);
        case ProcessColumn::ParentPid:
            return a.parentPid <=> b.parentPid;
        case ProcessColumn::Nice:
            return a.nice <=> b.nice;
        case ProcessColumn::Priority:
            return a.priority <=> b.priority;
        case ProcessColumn::CpuTime:
            return a.cpuSeconds <=> b.cpuSeconds;
        case ProcessColumn::SharedMemory:
            // Both sides become doubles first, with -1 for an absent value, matching what
            // sortKey() returns.
            return orUnknown(a.sharedBytes) <=> orUnknown(b.sharedBytes);
        case ProcessColumn::VirtualMemory:
            return a.virtualBytes <=> b.virtualBytes;
        case ProcessColumn::DiskRead:
            return orUnknown(a.diskReadRate) <=> orUnknown(b.diskReadRate);
        case ProcessColumn::DiskWrite:
            return orUnknown(a.diskWriteRate) <=> orUnknown(b.diskWriteRate);
        default: {
            // Both keys are already case folded, so this plain comparison ignores case. The sign
            // of its result becomes the ordering.
            const int order = QString::compare(sortKey(a, column, context).toString(),
                                               sortKey(b, column, context).toString());
            return order <=> 0;
        }
    }
}

QString startedText(std::chrono::system_clock::time_point started,
                    std::chrono::system_clock::time_point now) {
    if (started == std::chrono::system_clock::time_point{}) {
        return {};
    }
    // "YYYY-MM-DD hh:mm:ss"
    const std::string shown = common::Timestamp::local(started).displayForm();
    const std::string today = common::Timestamp::local(now).displayForm();
    // The first 10 characters are the date, so comparing them compares local calendar days, not
    // elapsed time: a process started at 23:59 shows its date two minutes later.
    const bool sameDay = shown.compare(0, 10, today, 0, 10) == 0;
    // Position 11 is just past the blank: "2026-03-05 14:07:09" gives "14:07:09" on that day and
    // "2026-03-05" on any other. Both cuts rely on the fixed width of displayForm().
    return QString::fromStdString(sameDay ? shown.substr(11) : shown.substr(0, 10));
}

QString cpuTimeText(double seconds) {
    // Rounds once, before splitting into units, so a carry reaches all of them: 59.996 s becomes
    // 6000 hundredths and shows "1:00.00", never "0:60.00". Negative input counts as 0.
    const auto hundredths = static_cast<long long>(std::llround(std::max(0.0, seconds) * 100));
    const long long whole = hundredths / 100;
    const auto two = [](long long n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // From one day on, seconds are dropped: 266580 s is 3 days, 2 hours and 3 minutes, shown as
    // "3d 02:03". The remainders by 24 and 60 take out what the larger unit already shows.
    if (whole >= 86400) {
        return QString::number(whole / 86400) + QStringLiteral("d ") + two(whole / 3600 % 24) +
               QLatin1Char(':') + two(whole / 60 % 60);
    }
    // From one hour on, hundredths are dropped: 7384 s shows "2:03:04". The leading hours are not
    // padded.
    if (whole >= 3600) {
        return QString::number(whole / 3600) + QLatin1Char(':') + two(whole / 60 % 60) +
               QLatin1Char(':') + two(whole % 60);
    }
    // Below an hour: 65.23 s is 6523 hundredths, so 65 whole seconds and 23 left over, shown as
    // "1:05.23".
    return QString::number(whole / 60) + QLatin1Char(':') + two(whole % 60) + QLatin1Char('.') +
           two(hundredths % 100);
}

}  // namespace telvix::ui
