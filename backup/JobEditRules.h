#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TLxTaskScheduleBase;

// The rules of the job and schedule editors that need no window. Main thread.
namespace backup {

// --- the schedule editor's week days, Monday first
using WeekDays = std::array<bool, 7>;
// The day-mask bit of each day, Monday first: 2, 4, 8, 16, 32, 64, 1 (Sunday).
constexpr std::array<quint16, 7> dayMaskBits { 2, 4, 8, 16, 32, 64, 1 };
quint16 dayMask(const WeekDays& Days);
WeekDays daysOfMask(quint16 Mask);

// Full and incremental backups at the same time on the same day would start two runs of the job at once: a full
// day takes the day from the incremental list when both start at the same time.
void removeFullDays(WeekDays& Incremental, const WeekDays& Full);

// The time pickers' form for the user's short time format (in the programs' format tokens): the 24-hour "H:mm"
// when that format is exactly two-digit hours and minutes, otherwise the 12-hour "h:mm tt".
QString pickerFormat(const QString& ShortTimeFormat);
// The pickers' form as a Qt display format.
QString qtPickerFormat(const QString& PickerFormat);

// --- the folders of a job
// Whether the listed folder holds Path or is Path: a prefix test of the two with a trailing "/" each, with letter
// case counting, so that "/data/" holds "/data/sub/" and not "/database/".
bool folderHolds(const QString& Listed, const QString& Path);
// Appends Path unless a listed entry holds it; true when appended.
bool addFolder(QStringList& Folders, const QString& Path);

// --- the job's name
enum class NameCheck {
    Ok,
    JobExists, // another job has that exact name
    TaskExists, // a task of the store has one of the job's task names (letter case not counting)
};
// Checks Name for a new job (OriginalName empty) or a job that is being renamed. The job itself is left out: its
// own name and tasks never conflict. JobExists answers whether the program holds a job of that exact name. The
// schedule is refreshed.
NameCheck checkJobName(const QString& Name, const QString& OriginalName,
    const std::function<bool(const QString&)>& JobExists, TLxTaskScheduleBase& Schedule);

// Deletes the two tasks of exactly that job name (letter case counting), so that a task of another job whose name
// differs only in case stays; the schedule is refreshed first.
void deleteTasksOfJob(TLxTaskScheduleBase& Schedule, const QString& JobName);

} // namespace backup
