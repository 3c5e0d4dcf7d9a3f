/*
 * Keeps the scheduled tasks of backup jobs in step with the task store. The schedule class holds a
 * copy of the stored tasks in memory: Refresh reads it, lookups search it by name, and changes to
 * an item reach the store when it is saved. A failed store operation throws ETaskSchedulerError.
 * JobTasks builds on this to create a job's full and incremental tasks, give them the job's
 * triggers and compare the two. Pointers to items belong to the schedule and end with the next
 * successful Refresh.
 */
#include "backup/LxTasks.h"

#include "backup/LxTaskTriggers.h"
#include "foundation/Format.h"
#include "foundation/LxPaths.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "platform/tasks/TaskDaemon.h"
#include "platform/tasks/TriggerEngine.h"

#include <QLoggingCategory>

#include <pwd.h>
#include <unistd.h>

using platform::tasks::StoreListing;
using platform::tasks::StoreResult;
namespace TaskFlag = platform::tasks::TaskFlag;
using platform::tasks::WorkItem;

Q_LOGGING_CATEGORY(lcBackupTasks, "orvan.backup.tasks")

namespace {

const QString jobEnding = QStringLiteral(".job");

// Throwing here skips the steps that follow in the caller, such as starting the runner or changing
// FItems.
void check(const StoreResult& result)
{
    if (!result)
        throw ETaskSchedulerError(result.error);
}

// The job name as one argument of a Windows-style command line: in double quotes, with a quote inside escaped
// and the backslashes before a quote or the closing quote doubled, so that every name comes back unchanged.
QString quotedArgument(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    // Backslashes are held back until the next character shows whether they must be doubled.
    qsizetype backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two for the backslash itself and one that
        // escapes the quote.
        if (c == QLatin1Char('"'))
            backslashes = backslashes * 2 + 1;
        quoted += QString(backslashes, QLatin1Char('\\')) + c;
        backslashes = 0;
    }
    return quoted + QString(backslashes * 2, QLatin1Char('\\')) + QLatin1Char('"');
}

// The next start of a task that is not disabled; none otherwise.
std::optional<QDateTime> taskNextRun(const WorkItem* item, const QDateTime& now)
{
    if (!item || (item->flags & TaskFlag::Disabled))
        return std::nullopt;
    return platform::tasks::nextRunTime(*item, now);
}

} // namespace

QString WindowsUserName()
{
    // getpwuid() returns storage that a later call may overwrite, so the name is copied out at
    // once. A user without an entry is named by the numeric id.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

QString TaskBaseName(const QString& JobName, const QString& UserName)
{
    // Tasks are found again by this name, so a different user name, job name or translation of the
    // pattern no longer leads to the existing ones.
    return Format(_("%s Backup - %s - %s"), { VendorInfo().AppName, UserName, JobName });
}

QString FullTaskName(const QString& JobName, const QString& UserName)
{
    return TaskBaseName(JobName, UserName) + QStringLiteral(".Full") + jobEnding;
}

QString IncrementalTaskName(const QString& JobName, const QString& UserName)
{
    return TaskBaseName(JobName, UserName) + QStringLiteral(".Incremental") + jobEnding;
}

// A job's own name for its tasks; kept here with the names it is made of.
QString TLxBackup::GetTaskName(TLxBackupType Type, const QString& UserName) const
{
    // Each type other than btFull gets the incremental name.
    return Type == btFull ? FullTaskName(BackupName, UserName) : IncrementalTaskName(BackupName, UserName);
}

QString TaskStoreFolder()
{
    return DataFolder() + QStringLiteral("tasks");
}

// An empty Starter selects the task daemon's own start function. The store is not read here, so
// lookups find no stored task before the first Refresh().
TLxTaskScheduleBase::TLxTaskScheduleBase(const QString& StoreFolder, StartRunner Starter, const QString& UserName)
    : FStore(StoreFolder)
    , FStartRunner(Starter ? std::move(Starter) : StartRunner(&platform::tasks::TaskDaemon::startOnDemand))
    , FUserName(UserName)
{
}

TLxTaskScheduleBase::~TLxTaskScheduleBase() = default;

void TLxTaskScheduleBase::Refresh()
{
    const StoreListing listing = FStore.list();
    // Thrown before the list is cleared, so the items of the last good read remain.
    if (!listing.error.isEmpty())
        throw ETaskSchedulerError(listing.error);
    // Destroys the items, and with them the target of each pointer that FindWorkItem or
    // NewWorkItem has returned.
    FItems.clear();
    for (const auto& unreadable : listing.unreadable)
        qCWarning(lcBackupTasks) << "TLxTaskScheduleBase.Refresh: task not added:" << unreadable.name
                                 << unreadable.error;
    // Each item is allocated on its own, so its address stays the same while the vector grows or
    // shrinks.
    for (const WorkItem& item : listing.items)
        FItems.push_back(std::make_unique<WorkItem>(item));
}

WorkItem* TLxTaskScheduleBase::FindWorkItem(const QString& Name) const
{
    for (const auto& item : FItems) {
        // The ending may be present on either side: "X.Full.job" finds "X.Full" and the reverse.
        // Upper and lower case count here, unlike in DeleteByName.
        if (item->name + jobEnding == Name || item->name == Name || item->name == Name + jobEnding)
            return item.get();
    }
    return nullptr;
}

bool TLxTaskScheduleBase::JobTasksExist(const QString& JobName) const
{
    // A job with just one of its two tasks counts as having none.
    return TaskExists(IncrementalTaskName(JobName, FUserName)) && TaskExists(FullTaskName(JobName, FUserName));
}

WorkItem* TLxTaskScheduleBase::NewWorkItem(const QString& Name)
{
    auto item = std::make_unique<WorkItem>();
    item->name = Name;
    // Stored before it joins the list, so a failure leaves the list unchanged. The store has only
    // the name so far; what the caller fills in needs a SaveItem.
    check(FStore.create(*item));
    StartTaskRunner();
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

void TLxTaskScheduleBase::SaveItem(const WorkItem& Item)
{
    check(FStore.save(Item));
    StartTaskRunner();
}

void TLxTaskScheduleBase::StartTaskRunner()
{
    const QString program = ExeFolder() + QLatin1String(platform::tasks::TaskDaemon::programName);
    // The task is saved either way; without a runner it starts from the user's next login.
    if (!FStartRunner(program, FStore.folder()))
        qCWarning(lcBackupTasks) << "the task runner could not be started:" << program;
}

// Pointers to items from before this call must not be used after it, even when the result is -1
// and nothing was deleted.
int TLxTaskScheduleBase::DeleteByName(const QString& Name)
{
    // Another process may have added or removed tasks since the last look.
    Refresh();
    for (size_t index = 0; index < FItems.size(); ++index) {
        if (FItems[index]->name.compare(Name, Qt::CaseInsensitive) == 0)
            return DeleteItem(int(index));
    }
    return -1;
}

int TLxTaskScheduleBase::DeleteItem(const WorkItem* Item)
{
    for (size_t index = 0; index < FItems.size(); ++index) {
        // Compares addresses only, so a null pointer gives -1.
        if (FItems[index].get() == Item)
            return DeleteItem(int(index));
    }
    return -1;
}

int TLxTaskScheduleBase::DeleteItem(int Index)
{
    // An index out of range, negative ones included, makes at() throw. The store goes first, so
    // the list keeps the item when the removal fails.
    check(FStore.remove(FItems.at(size_t(Index))->name));
    FItems.erase(FItems.begin() + Index);
    return Index;
}

bool TLxTaskScheduleBase::DeleteJobTasks(const QString& JobName)
{
    // Two separate statements, so that the incremental task is deleted even when there was no full
    // one; joined by && the second call would be skipped.
    const bool full = DeleteByName(FullTaskName(JobName, FUserName)) >= 0;
    const bool incremental = DeleteByName(IncrementalTaskName(JobName, FUserName)) >= 0;
    return full && incremental;
}

void TLxTaskScheduleBase::SetJobTasksFlag(const QString& JobName, quint32 Flag, bool On)
{
    // Works on the items as last read and saves each by itself: a missing task is passed over, and
    // an error on the first leaves the second untouched.
    for (const QString& name : { FullTaskName(JobName, FUserName), IncrementalTaskName(JobName, FUserName) }) {
        WorkItem* item = FindWorkItem(name);
        if (!item)
            continue;
        item->flags = On ? item->flags | Flag : item->flags & ~Flag;
        SaveItem(*item);
    }
}

TLxTaskSchedule::TLxTaskSchedule(StartRunner Starter, const QString& UserName)
    : TLxTaskScheduleBase(TaskStoreFolder(), std::move(Starter), UserName)
{
}

QDateTime JobNextRunTime(const TLxTaskScheduleBase& Schedule, const QString& BackupName, const QDateTime& Now)
{
    if (!Schedule.JobTasksExist(BackupName))
        return {};
    const std::optional<QDateTime> full
        = taskNextRun(Schedule.FindWorkItem(FullTaskName(BackupName, Schedule.UserName())), Now);
    const std::optional<QDateTime> incremental
        = taskNextRun(Schedule.FindWorkItem(IncrementalTaskName(BackupName, Schedule.UserName())), Now);
    // The earlier start wins; when just one task has a next run, that one counts, and with none
    // the result is a null QDateTime.
    if (full && incremental)
        return std::min(*full, *incremental);
    return full ? *full : incremental.value_or(QDateTime());
}

namespace backup {

JobTasks::JobTasks(TLxTaskScheduleBase& Schedule, TLxBackup& Job, std::shared_ptr<platform::Clock> Clock)
    : FSchedule(Schedule)
    , FJob(Job)
    , FClock(std::move(Clock))
{
}

// Finds the job's task of this type or creates it. A new task is saved here, but a new trigger on
// an existing one is only in memory until the caller saves the item.
WorkItem* JobTasks::SetupTask(TLxBackupType Type)
{
    const bool full = Type == btFull;
    const QString name = FJob.GetTaskName(Type, FSchedule.UserName());
    WorkItem* item = FSchedule.FindWorkItem(name);
    const bool created = !item;
    if (created) {
        item = FSchedule.NewWorkItem(name);
        // Both tasks of a job may be created in turn, and its name is to be listed once.
        if (!FCreatedTasksFor.contains(FJob.BackupName))
            FCreatedTasksFor.append(FJob.BackupName);
        // Set at creation only, so changes made later to an existing task's program, account or
        // flags are kept.
        item->application = ExeFolder() + VendorInfo().BackupAgentFn;
        item->workingDirectory = ExeFolder();
        item->parameters = quotedArgument(FJob.BackupName) + QLatin1Char(' ')
            + (full ? QStringLiteral("FULL") : QStringLiteral("INCREMENTAL"));
        item->creator = FSchedule.UserName();
        item->flags = TaskFlag::Interactive | TaskFlag::RunOnlyIfLoggedOn;
        item->account = FSchedule.UserName();
    }
    // With advanced automation the triggers of an existing task are left as they are.
    if (created || FJob.BackupAutomation != baAdvanced) {
        TLxTaskTrigger& trigger = full ? *FJob.FullTrigger : *FJob.IncTrigger;
        const QDate today = FClock->now().date();
        // The date goes into the job's own trigger, not just into the task's copy; SameAs compares
        // the begin date, so otherwise TasksMatchJob would find a difference.
        trigger.SetBeginYear(quint16(today.year()));
        trigger.SetBeginMonth(quint16(today.month()));
        trigger.SetBeginDay(quint16(today.day()));
        ReplaceTaskTrigger(*item, trigger);
    }
    if (created)
        FSchedule.SaveItem(*item);
    return item;
}

void JobTasks::ReplaceTaskTrigger(WorkItem& Item, const TLxTaskTrigger& Trigger)
{
    // Drops all earlier triggers; TasksMatchJob accepts a task only with exactly one.
    Item.triggers = { Trigger.GetTaskTrigger() };
}

bool JobTasks::TasksMatchJob(TLxBackupAutomation& Shown)
{
    // Takes in changes by other processes. An item from SetupTask must be saved before this, as
    // its unsaved changes are lost here.
    FSchedule.Refresh();
    const WorkItem* incremental = FSchedule.FindWorkItem(FJob.GetTaskName(btIncremental, FSchedule.UserName()));
    const WorkItem* full = FSchedule.FindWorkItem(FJob.GetTaskName(btFull, FSchedule.UserName()));
    if (!incremental || !full) {
        Shown = baDisabled;
        return false;
    }
    // The count is tested first because first() needs a list that is not empty.
    const bool match = incremental->triggers.size() == 1 && FJob.IncTrigger->SameAs(incremental->triggers.first())
        && full->triggers.size() == 1 && FJob.FullTrigger->SameAs(full->triggers.first());
    // Triggers that differ from the job's are shown as advanced; the job's own setting is not
    // changed.
    Shown = match ? FJob.BackupAutomation : baAdvanced;
    return match;
}

} // namespace backup
