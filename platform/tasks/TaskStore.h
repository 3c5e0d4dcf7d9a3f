#pragma once

#include "platform/tasks/WorkItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace platform::tasks {

// The outcome of a store call: ok, or why not, in words for the caller's trace.
struct StoreResult
{
    bool ok = true;
    QString error;

    explicit operator bool() const { return ok; }
    static StoreResult failure(const QString& error) { return { false, error }; }
};

struct LoadedWorkItem
{
    std::optional<WorkItem> item; // none when it could not be read
    QString error;
};

// A file in the task folder that could not be read as a task; the caller traces it and goes on without it.
struct UnreadableTask
{
    QString name;
    QString error;
};

struct StoreListing
{
    QList<WorkItem> items; // in file-name order
    QList<UnreadableTask> unreadable;
    QString error; // set when the folder could not be listed at all
};

// The user's scheduled tasks: one ini file per task in a folder the caller gives, named exactly as the task. The
// folder is made with mode 0700 and every file with 0600.
//
// File layout (values are decimal unless said otherwise):
//   [WorkItem]   ApplicationName, Parameters, WorkingDirectory, Creator, Flags, AccountName, IdleMinutes,
//                IdleDeadlineMinutes (missing: those of a new WorkItem)
//   [Trigger N]  one per trigger, N from 0: TriggerSize, Reserved1, BeginYear, BeginMonth, BeginDay, EndYear,
//                EndMonth, EndDay, StartHour, StartMinute, MinutesDuration, MinutesInterval (both at 32 bits),
//                Flags, TriggerType, WhichWeek (typeWord0), DaysOfTheWeek (typeWord1), Months (typeWord2),
//                Reserved2, RandomMinutesInterval
//   [RunState]   LastStart (UTC, ISO 8601 with milliseconds; empty: never), LastExitCode (empty: none),
//                ProcessId
//
// Every change is a read-change-write under one lock file beside the folder ("<folder>.lock"), written through a
// temporary file that is renamed over the old one: a reader never sees half a file, and the runner's run state and
// an editor's definition never overwrite each other. Calls may come from any thread and any process.
class TaskStore
{
public:
    explicit TaskStore(const QString& folder);

    QString folder() const { return m_folder; }
    QString filePath(const QString& name) const;

    // A name becomes a file name as it is: "/" and NUL cannot be in it, nor can it be empty, "." or "..".
    static bool isValidName(const QString& name);

    bool exists(const QString& name) const;
    LoadedWorkItem load(const QString& name) const;
    StoreListing list() const;
    // True when the folder holds at least one task file.
    bool hasTasks() const;

    // Fails when a task of that name exists.
    StoreResult create(const WorkItem& item);
    // Creates the task or replaces its definition; the run state already in the file is kept.
    StoreResult save(const WorkItem& item);
    StoreResult remove(const QString& name);
    // Replaces the run state of an existing task and nothing else; fails when the task is gone.
    StoreResult setRunState(const QString& name, const TaskRunState& state);

private:
    enum class Mode { Create, Replace };
    StoreResult write(const WorkItem& item, Mode mode);

    QString m_folder; // without a trailing "/"
};

} // namespace platform::tasks
