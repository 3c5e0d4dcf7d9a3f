#include "backup/LxBackupDataClasses.h"
#include "backup/LxDate.h"
#include "foundation/LxSharedUtils.h"
#include "tests/backup/BackupFolder.h"
#include "tests/backup/RecordingRunViews.h"
#include "tests/support/ProgramFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(LxDate, NamesOfADate)
{
    const TDateTime newYear2009 = EncodeDateTime(2009, 1, 1, 23, 59, 0, 0);
    EXPECT_EQ(LongDayName(newYear2009), QStringLiteral("Thursday"));
    EXPECT_EQ(ShortDayName(newYear2009), QStringLiteral("Thu"));
    EXPECT_EQ(ShortMonthName(newYear2009), QStringLiteral("Jan"));
    EXPECT_EQ(YearText(newYear2009), QStringLiteral("2009"));
    EXPECT_EQ(DayOfMonth(newYear2009), 1);

    // A week from the Sunday before, each name once; and across a year's end.
    const TDateTime sunday = AddDays(newYear2009, -4);
    QStringList week;
    for (int day = 0; day < 7; ++day)
        week << LongDayName(AddDays(sunday, day)) + QLatin1Char('/') + ShortDayName(AddDays(sunday, day));
    EXPECT_EQ(week.join(QLatin1Char(' ')),
        QStringLiteral("Sunday/Sun Monday/Mon Tuesday/Tue Wednesday/Wed Thursday/Thu Friday/Fri Saturday/Sat"));
    EXPECT_EQ(ShortMonthName(sunday), QStringLiteral("Dec"));
    EXPECT_EQ(YearText(sunday), QStringLiteral("2008"));
    EXPECT_EQ(DayOfMonth(sunday), 28);
    QStringList months;
    for (int month = 1; month <= 12; ++month)
        months << ShortMonthName(EncodeDateTime(2009, month, 15, 0, 0, 0, 0));
    EXPECT_EQ(months.join(QLatin1Char(' ')), QStringLiteral("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec"));
}

TEST(LxDate, NamesAreTranslated)
{
    const testsupport::ScopedVariable folder("ORVAN_EXE_FOLDER", QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER));
    ASSERT_TRUE(InitLanguage(QStringLiteral("sv")));
    const TDateTime newYear2009 = EncodeDateTime(2009, 1, 1, 12, 0, 0, 0);
    const QString longDay = LongDayName(newYear2009);
    const QString shortDay = ShortDayName(newYear2009);
    const QString month = ShortMonthName(AddDays(newYear2009, 130));
    InitLanguage(QString());
    EXPECT_EQ(longDay, QStringLiteral("torsdag"));
    EXPECT_EQ(shortDay, QStringLiteral("tor"));
    EXPECT_EQ(month, QStringLiteral("maj"));
}

TEST(JobName, Characters)
{
    struct Case
    {
        const char16_t* name;
        bool valid;
    };
    const Case cases[] = {
        { u"", true }, // the editor asks for a name apart
        { u"Docs 2009 (#1) & more+, a-b_c.d", true }, // every punctuation mark allowed
        { u"Dokument åäö ÅÄÖ é ß", true }, // letters of the code page
        { u"Š Œ Ž š œ ž Ÿ ƒ", true }, // letters the code page holds above 0x80
        { u"a?b", false },
        { u"a\\b", false },
        { u"a/b", false }, // would make a folder below the job's folder
        { u"a:b", false },
        { u"a*b", false },
        { u"a\"b", false },
        { u"a'b", false },
        { u"a\tb", false },
        { u"€", false }, // in the code page, but no letter
        { u"中-", false }, // low byte "-", but no character the server's code page can carry
        { u"Ł", false }, // low byte "A", beyond the code page
        { u".", false }, // the backup folder itself
        { u"..", false }, // the account's home
        { u"...", true },
        { u".hidden", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidBackupName(QString::fromUtf16(c.name)), c.valid) << QString::fromUtf16(c.name).toStdString();
}

using RunSteps = testsupport::BackupProgramTest;

// The archive's local and server names for each kind of run, on 5 January 2009 (a Monday) at 14:03:22.
TEST_F(RunSteps, ArchiveTitlesFollowTheRunAndTheJobsAutomation)
{
    struct Case
    {
        bool manual;
        TLxBackupAutomation automation;
        TLxBackupType type;
        const char* title;
    };
    const Case cases[] = {
        { true, baDefault, btFull, "Unscheduled Full Backup (Mon Jan 5, 2009, 14.03.22)" },
        { true, baAdvanced, btIncremental, "Unscheduled Full Backup (Mon Jan 5, 2009, 14.03.22)" },
        { false, baDisabled, btIncremental, "Unscheduled Full Backup (Mon Jan 5, 2009, 14.03.22)" },
        { false, baDefault, btFull, "Weekday-Monday, Full Backup" },
        { false, baDefault, btIncremental, "Weekday-Monday, Changes Only" },
        { false, baAdvanced, btFull, "Custom-Full (Mon Jan 5, 2009, 14.03.22)" },
        { false, baAdvanced, btIncremental, "Custom-Incremental (Mon Jan 5, 2009, 14.03.22)" },
    };
    TLxBackup job;
    // A job's name that recurs in the titles.
    job.BackupName = QStringLiteral("Full");
    job.WorkPath = QStringLiteral("/var/work/");
    job.StartTime = EncodeDateTime(2009, 1, 5, 14, 3, 22, 0);
    for (const Case& c : cases) {
        job.Manual = c.manual;
        job.BackupAutomation = c.automation;
        job.BackupType = c.type;
        job.MakeZipName();
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(job.ZipFileName, QStringLiteral("/var/work/Full-") + title + QStringLiteral(".zip"));
        EXPECT_EQ(job.GetRemoteFileName(), title + QStringLiteral(".zip"));
    }
}

// Upload progress of the run dialog and the tray icon: rounded, and nothing divided by an archive size of 0.
TEST_F(RunSteps, UploadProgressIsAShareOfTheArchive)
{
    testsupport::RecordingRunViews views;
    TLxBackup job;
    job.Manual = true;
    job.dlgBackupRun = &views;
    job.TrayIcon = &views;
    bool abort = false;
    for (const qint64 size : { qint64(0), qint64(3) }) {
        job.ZipSize = size;
        job.FtpProgress(2, abort);
    }
    EXPECT_FALSE(abort);
    EXPECT_EQ(views.calls,
        QStringList({ QStringLiteral("Hint|Orvan Backup Agent: Uploading backup to server... (0%)"),
            QStringLiteral("Status|0|Uploading backup to server...|0"),
            QStringLiteral("Hint|Orvan Backup Agent: Uploading backup to server... (67%)"),
            QStringLiteral("Status|67|Uploading backup to server...|0") }));

    views.cancel = [](int, const QString&) { return true; };
    job.FtpProgress(3, abort);
    EXPECT_TRUE(abort);
    EXPECT_TRUE(job.Aborted);
}

} // namespace
