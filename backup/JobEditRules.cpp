/*
 * Decides what the job and schedule editors accept, in functions that keep no state of their own.
 * The day functions convert between a Monday-first array and the schedule's bit mask, and the
 * folder functions compare paths as text without touching the disk. The name check and the task
 * deletion refresh the schedule, then derive task names from the job name and the schedule's user.
 */
#include "backup/JobEditRules.h"

#include "backup/LxTasks.h"

namespace backup {

quint16 dayMask(const WeekDays& Days)
{
    quint16 mask = 0;
    for (size_t day = 0; day < Days.size(); ++day) {
        // Monday and Sunday give 2 | 1 = 3.
        if (Days[day])
            mask |= dayMaskBits[day];
    }
    return mask;
}

WeekDays daysOfMask(quint16 Mask)
{
    // Bits outside the seven days are dropped: 128 gives no day at all.
    WeekDays days {};
    for (size_t day = 0; day < days.size(); ++day)
        days[day] = (Mask & dayMaskBits[day]) != 0;
    return days;
}

void removeFullDays(WeekDays& Incremental, const WeekDays& Full)
{
    for (size_t day = 0; day < Full.size(); ++day) {
        if (Full[day])
            Incremental[day] = false;
    }
}

QString pickerFormat(const QString& ShortTimeFormat)
{
    // The format tokens are read without regard to case.
    if (ShortTimeFormat.compare(QStringLiteral("hh:nn"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("H:mm");
    return QStringLiteral("h:mm tt");
}

QString qtPickerFormat(const QString& PickerFormat)
{
    return PickerFormat == QStringLiteral("H:mm") ? QStringLiteral("H:mm") : QStringLiteral("h:mm AP");
}

namespace {

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool isTaskOf(const QString& itemName, const QString& jobName, const QString& userName)
{
    // A store item may be listed without the ".job" ending that the task name carries, so both
    // forms count.
    for (const QString& task : { FullTaskName(jobName, userName), IncrementalTaskName(jobName, userName) }) {
        if (itemName == task || itemName + QStringLiteral(".job") == task)
            return true;
    }
    return false;
}

} // namespace

bool folderHolds(const QString& Listed, const QString& Path)
{
    return withSlash(Path).startsWith(withSlash(Listed));
}

bool addFolder(QStringList& Folders, const QString& Path)
{
    // Only this direction is tested: adding "/data" after "/data/sub" keeps both entries.
    for (const QString& listed : Folders) {
        if (folderHolds(listed, Path))
            return false;
    }
    Folders.append(Path);
    return true;
}

NameCheck checkJobName(const QString& Name, const QString& OriginalName,
    const std::function<bool(const QString&)>& JobExists, TLxTaskScheduleBase& Schedule)
{
    // An unchanged name is accepted before the jobs or the schedule are looked at.
    if (Name == OriginalName)
        return NameCheck::Ok;
    if (JobExists && JobExists(Name))
        return NameCheck::JobExists;
    Schedule.Refresh();
    const QString full = FullTaskName(Name, Schedule.UserName()).toLower();
    const QString incremental = IncrementalTaskName(Name, Schedule.UserName()).toLower();
    for (int i = 0; i < Schedule.Count(); ++i) {
        const QString item = Schedule.Items(i).name;
        // The job's present tasks are skipped by exact case before the caseless comparison, so
        // renaming "docs" to "Docs" does not collide with its own tasks.
        if (!OriginalName.isEmpty() && isTaskOf(item, OriginalName, Schedule.UserName()))
            continue;
        const QString lower = item.toLower();
        for (const QString& task : { full, incremental }) {
            if (lower == task || lower + QStringLiteral(".job") == task)
                return NameCheck::TaskExists;
        }
    }
    return NameCheck::Ok;
}

void deleteTasksOfJob(TLxTaskScheduleBase& Schedule, const QString& JobName)
{
    Schedule.Refresh();
    for (const QString& task :
        { FullTaskName(JobName, Schedule.UserName()), IncrementalTaskName(JobName, Schedule.UserName()) }) {
        if (const platform::tasks::WorkItem* item = Schedule.FindWorkItem(task))
            Schedule.DeleteItem(item);
    }
}

} // namespace backup
