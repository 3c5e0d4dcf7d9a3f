#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class TLxBackup;

// What the backup program's job list shows, made without a window: one row per job and the texts of its times.
// Main thread (the texts are translated).
namespace backup {

// T relative to Now: "Yesterday at <time>", "Today at <time>", "Tomorrow at <time>" with the time in the user's
// long time format, else the short date, a blank and the long time.
QString relativeTimeText(const QDateTime& T, const QDateTime& Now);

struct JobRow
{
    QString name;
    QString folders; // the job's folders as comma text
    QString lastRun; // "Never" for a job that never ran
    QString nextRun; // "Not scheduled" for none, "n/a" when the task store could not tell

    bool operator==(const JobRow&) const = default;
};

// The row of Job. NextRun is the job's next start (invalid: none); no value when the task store failed.
JobRow jobRow(const TLxBackup& Job, const std::optional<QDateTime>& NextRun, const QDateTime& Now);

// The status text under the list: a blank when it has rows, else "Click New to create a new backup job.".
QString jobListStatusText(int RowCount);

} // namespace backup
