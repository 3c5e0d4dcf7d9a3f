#pragma once

#include "backup/LxBackupDataClasses.h"
#include "foundation/Exception.h"
#include "platform/tasks/TaskStore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TLxTaskTrigger;

// The two scheduled tasks of every backup job: one starts the backup agent for a full backup, one for an
// incremental backup. They live in the user's task store, whose runner (orvan-taskd) starts them.

// "<AppName> Backup - <user> - <JobName>", the translated form; the user is WindowsUserName() (LxBackupDataClasses.h)
// unless a schedule of another user's names is meant.
QString TaskBaseName(const QString& JobName, const QString& UserName = WindowsUserName());
// TaskBaseName + ".Full.job" and + ".Incremental.job".
QString FullTaskName(const QString& JobName, const QString& UserName = WindowsUserName());
QString IncrementalTaskName(const QString& JobName, const QString& UserName = WindowsUserName());

// The user's task store: DataFolder() + "tasks".
QString TaskStoreFolder();

// A task store call that failed; the text says which task and why.
class ETaskSchedulerError : public Exception
{
public:
    using Exception::Exception;
};

// A snapshot of the user's scheduled tasks and the calls that change them. The list is filled by Refresh and
// NewWorkItem and emptied by the deletes; callers Refresh before they rely on it, because other processes change
// the store at any time. Store failures raise ETaskSchedulerError; only Refresh skips the tasks it cannot read.
// Every task saved here starts the store's runner unless one runs (through StartRunner, which tests replace).
// Main thread; owns its items (pointers to them stay valid until the item is deleted or the list re-read).
class TLxTaskScheduleBase
{
public:
    // Starts the runner of a store: the runner's program and the store's folder. False when it could not start.
    using StartRunner = std::function<bool(const QString& Program, const QString& StoreFolder)>;

    // The store at StoreFolder, whose tasks are those of UserName; StartRunner defaults to
    // platform::tasks::TaskDaemon::startOnDemand.
    explicit TLxTaskScheduleBase(
        const QString& StoreFolder, StartRunner Starter = {}, const QString& UserName = WindowsUserName());
    virtual ~TLxTaskScheduleBase();
    TLxTaskScheduleBase(const TLxTaskScheduleBase&) = delete;
    TLxTaskScheduleBase& operator=(const TLxTaskScheduleBase&) = delete;

    // The user whose name the tasks carry and who creates and runs them.
    const QString& UserName() const { return FUserName; }
    void Refresh();
    int Count() const { return int(FItems.size()); }
    platform::tasks::WorkItem& Items(int Index) const { return *FItems.at(size_t(Index)); }

    // The first item whose name + ".job", name, or name without ".job" is Name, in that order per item, with
    // letter case counting; null when none.
    platform::tasks::WorkItem* FindWorkItem(const QString& Name) const;
    bool TaskExists(const QString& Name) const { return FindWorkItem(Name) != nullptr; }
    bool JobTasksExist(const QString& JobName) const;

    // Creates and saves an empty task of that name, appends it and returns it. Raises when a task of that name
    // exists already or cannot be written.
    platform::tasks::WorkItem* NewWorkItem(const QString& Name);
    // Writes the item's definition (its run state in the store is kept).
    void SaveItem(const platform::tasks::WorkItem& Item);

    // Re-reads the store, then deletes the first task whose name is Name regardless of letter case: its former
    // index, or -1 when there is none.
    int DeleteByName(const QString& Name);
    // Deletes the task from the store and the list: its former index, or -1 when it is not in the list.
    int DeleteItem(const platform::tasks::WorkItem* Item);
    int DeleteItem(int Index);
    // Tries both tasks of the job; true when both were found.
    bool DeleteJobTasks(const QString& JobName);
    // Sets (On) or clears Flag (a platform::tasks::TaskFlag) on whichever of the job's two tasks exists, and
    // saves them.
    void SetJobTasksFlag(const QString& JobName, quint32 Flag, bool On);

private:
    void StartTaskRunner();

    platform::tasks::TaskStore FStore;
    StartRunner FStartRunner;
    QString FUserName;
    std::vector<std::unique_ptr<platform::tasks::WorkItem>> FItems;
};

// The schedule both backup programs use, on the user's task store.
class TLxTaskSchedule : public TLxTaskScheduleBase
{
public:
    explicit TLxTaskSchedule(StartRunner Starter = {}, const QString& UserName = WindowsUserName());
};

// The next start of the job's tasks after Now: the earlier of the two, or the one that has one; invalid when the
// job's tasks do not both exist, or neither will start (disabled, or no trigger with a next time). The list
// shows an invalid time as "Not scheduled". Works on the schedule's snapshot.
QDateTime JobNextRunTime(const TLxTaskScheduleBase& Schedule, const QString& BackupName, const QDateTime& Now);

namespace backup {

// Sets up and checks the tasks of one job: the job editor with its working copy of the job, the agent with its
// default job. Neither the schedule nor the job is owned. Main thread.
class JobTasks
{
public:
    // Clock gives today's date for the triggers' begin dates.
    JobTasks(TLxTaskScheduleBase& Schedule, TLxBackup& Job,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());

    // The job's task of that type, created and configured to start the agent when it was missing. A new task,
    // or any task of a job not in advanced mode, gets the job's trigger of that type with today as begin date
    // (which the job's trigger takes too). A new task is saved; an existing one keeps its other settings and is
    // saved by the caller (SetJobTasksFlag does).
    platform::tasks::WorkItem* SetupTask(TLxBackupType Type);
    // Replaces all triggers of the item by one with Trigger's record.
    static void ReplaceTaskTrigger(platform::tasks::WorkItem& Item, const TLxTaskTrigger& Trigger);
    // Re-reads the schedule; true when both tasks exist, each with exactly the job's trigger. Shown receives the
    // mode the editor shows: the job's own when true, baDisabled when a task is missing, else baAdvanced.
    bool TasksMatchJob(TLxBackupAutomation& Shown);

    // The job names whose tasks SetupTask created, in order, so that the editor can delete them again when the
    // edit is cancelled or the name changes.
    const QStringList& CreatedTasksFor() const { return FCreatedTasksFor; }

private:
    TLxTaskScheduleBase& FSchedule;
    TLxBackup& FJob;
    std::shared_ptr<platform::Clock> FClock;
    QStringList FCreatedTasksFor;
};

} // namespace backup
