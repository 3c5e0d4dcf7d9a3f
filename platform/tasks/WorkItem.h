#pragma once

#include "platform/tasks/TaskTrigger.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace platform::tasks {

// Bits of WorkItem::flags, with the values the Windows scheduler gives them.
namespace TaskFlag {
constexpr quint32 Interactive = 0x1;
constexpr quint32 Disabled = 0x4;
constexpr quint32 RunOnlyIfLoggedOn = 0x2000;
} // namespace TaskFlag

// What the runner records about a task's starts.
struct TaskRunState
{
    // Exit code recorded when the program could not be started at all.
    static constexpr int FailedStart = -1;

    QDateTime lastStart; // invalid: never started
    std::optional<int> lastExitCode; // a program ended by a signal has 128 + the signal
    qint64 processId = 0; // not 0 while the last start still runs

    bool operator==(const TaskRunState&) const = default;
};

// One scheduled task: what it starts, when, and what became of its last start.
struct WorkItem
{
    QString name; // also its file name in the store, exactly as given
    QString application;
    QString parameters; // one text, split into arguments as a Windows command line is
    QString workingDirectory;
    QString creator;
    quint32 flags = 0; // TaskFlag bits; other bits are kept
    QString account; // kept only: tasks always run as the user whose runner starts them
    // The idle wait of a task with a trigger on idle: it starts once the session has been idle for idleMinutes;
    // idleDeadlineMinutes is how long it waits for that. The defaults are those of a new task.
    quint16 idleMinutes = 10;
    quint16 idleDeadlineMinutes = 60;
    QList<TaskTrigger> triggers;
    TaskRunState runState;

    bool operator==(const WorkItem&) const = default;
};

} // namespace platform::tasks
