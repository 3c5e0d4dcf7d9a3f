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
// do the types without a time (on idle, at system start, at logon).
//
// A trigger with a repetition (minutesInterval and minutesDuration, the duration longer than the interval) starts
// its task again every interval after each of its starts, while less than the duration has passed since that start:
// every 10 minutes for 60 minutes from 08:00 is 08:00, 08:10, ..., 08:50. The minutes are elapsed time, so a change
// of the clocks moves the wall-clock times of the repetitions but never skips or doubles one. A repetition goes on
// past midnight, the next start of its own and the trigger's end date; a duration counts up to 366 days, a longer
// one as that long (the schedule window refuses it).
constexpr quint32 longestRepetitionMinutes = 366 * 24 * 60;

// The first start at or after `from`; none when the trigger never starts its task again.
std::optional<QDateTime> nextRunTime(const TaskTrigger& trigger, const QDateTime& from);

// The earliest next start of the task's triggers; none for a disabled task.
std::optional<QDateTime> nextRunTime(const WorkItem& item, const QDateTime& from);

// The events the task starts on at `now`: TriggerType::OnIdle, AtSystemStart and AtLogon, each once, in that
// order. A kind counts when the task is not disabled and one of its enabled triggers of that type is in force: from
// its begin date (when it has a valid one) up to its end date (when it has the end-date flag). The runner watches
// for these events, with the task's idle wait (WorkItem::idleMinutes and idleDeadlineMinutes) for OnIdle; the
// engine gives them no time.
QList<TriggerType> eventKinds(const WorkItem& item, const QDateTime& now);

// When the runner stops the task's start made at `start`, a start of its time triggers (DueStart::start): the end
// of the repetition duration the start lies in, for a trigger with TriggerFlag::KillAtDurationEnd and a repetition.
// The duration counts elapsed time from the trigger's own start, as its repetitions do; where the durations of two
// own starts overlap, the later end holds. None when no trigger makes this start, or one that makes it has no such
// end: a start the user did not ask to stop is never stopped.
std::optional<QDateTime> stopTime(const WorkItem& item, const QDateTime& start);

enum class StartCheck {
    NotDue,
    Start,
    StillRunning, // due, but the task's last start still runs: this start is skipped, not kept for later
};

struct DueStart
{
    StartCheck check = StartCheck::NotDue;
    QDateTime start; // the due start, when there is one
};

// What the runner does with the task when it looks at `now`, having looked last at `lastLook` (invalid: never).
// A start is due from its time to the end of its minute, once: a start at or before `lastLook` was dealt with, and
// one that passed while nothing looked (the machine slept, the clock was set forward) is not caught up. A task
// whose last start still runs is never started twice at once; the starts that fall inside that run are skipped, so
// a repetition shorter than the program's run starts it again at the first repetition after its end.
DueStart dueStart(const WorkItem& item, const QDateTime& lastLook, const QDateTime& now, bool lastStartRuns);

} // namespace platform::tasks
