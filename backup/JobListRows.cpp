/*
 * Turns a backup job into the texts of its list row. jobRow passes the last and the next run
 * through relativeTimeText with the same Now, so both times of a row are judged against one day.
 */
#include "backup/JobListRows.h"

#include "backup/LxBackupDataClasses.h"
#include "foundation/CommaText.h"
#include "foundation/Format.h"
#include "foundation/LxDateUtils.h"
#include "foundation/Translate.h"

namespace backup {

QString relativeTimeText(const QDateTime& T, const QDateTime& Now)
{
    const TDateTime value = QDateTimeToDateTime(T);
    const QString time = FormatDateTime(QStringLiteral("tt"), value);
    // Calendar dates count, not spans of 24 hours: 23:50 seen at 00:10 gives -1, "Yesterday",
    // after only 20 minutes.
    const qint64 days = Now.date().daysTo(T.date());
    if (days == -1)
        return Format(_("Yesterday at %s"), { time });
    if (days == 0)
        return Format(_("Today at %s"), { time });
    if (days == 1)
        return Format(_("Tomorrow at %s"), { time });
    return FormatDateTime(QStringLiteral("ddddd"), value) + QLatin1Char(' ') + time;
}

JobRow jobRow(const TLxBackup& Job, const std::optional<QDateTime>& NextRun, const QDateTime& Now)
{
    JobRow row;
    row.name = Job.BackupName;
    row.folders = foundation::listToCommaText(Job.BackupFileList);
    const TDateTime last = Job.GetLastBackupTime();
    // The later of the manual and scheduled times is 0 only while neither is set, hence "Never".
    row.lastRun = last > 0 ? relativeTimeText(DateTimeToQDateTime(last), Now) : _("Never");
    if (!NextRun)
        row.nextRun = _("n/a");
    else if (NextRun->isValid())
        row.nextRun = relativeTimeText(*NextRun, Now);
    else
        row.nextRun = _("Not scheduled");
    return row;
}

QString jobListStatusText(int RowCount)
{
    return RowCount > 0 ? QStringLiteral(" ") : _("Click New to create a new backup job.");
}

} // namespace backup
