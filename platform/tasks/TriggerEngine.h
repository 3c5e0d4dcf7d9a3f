#pragma once

#include "platform/tasks/WorkItem.h"

#include <QDateTime>

#include <optional>

namespace platform::tasks {

// When triggers start their tasks, with the Windows scheduler's meaning, in local time. Pure functions of their
// arguments and the process's time zone.
//
// A trigger starts its task at its start time on every day its type selects, from its begin date on, up to its end
// date when it has the end-date flag. A start time that a daylight-saving change skips starts at the first minute
// after the gap; a start time that occurs twice starts at its first occurrence only. Triggers that are disabled,
// have no valid begin date or start time, a zero interval, or an empty day or month mask never start anything, nor
// do the types without a time (on idle, at system start, at logon). Repetition within a duration is not computed.

// The first start at or after `from`; none when the trigger never starts its task again.
std::optional<QDateTime> nextRunTime(const TaskTrigger& trigger, const QDateTime& from);

// The earliest next start of the task's triggers; none for a disabled task.
std::optional<QDateTime> nextRunTime(const WorkItem& item, const QDateTime& from);

} // namespace platform::tasks
