/*
 * Checks the rules behind the backup program's job list and job editor without opening a window:
 * time texts, list rows, the reload question, day masks, folder lists, job names and the standard
 * folders. Most tests feed a table of cases to a function and compare the result, with the current
 * time passed in so that nothing depends on the clock. The JobNames tests and the one for standard
 * folders work on real files, and need a task folder and a home folder without leftovers. The
 * format settings are shared by the whole process, so the fixture that changes them puts them
 * back.
 */
#include "backup/JobEditRules.h"
#include "backup/JobListRows.h"
#include "backup/LxBackupDataClasses.h"
#include "backup/LxBackupStandardFolders.h"
#include "backup/LxTasks.h"
#include "backup/ReloadGate.h"
#include "foundation/DateTime.h"
#include "foundation/FormatSettings.h"
#include "foundation/ProgramObjects.h"
#include "platform/tasks/TaskStore.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using backup::WeekDays;
using platform::tasks::TaskStore;
using platform::tasks::WorkItem;

namespace {

// Tuesday, 15 December 2026, 10:20:30.
const QDateTime now(QDate(2026, 12, 15), QTime(10, 20, 30));

// Pins the process-wide formats so that expected texts such as "2026-12-12 09:05:01" do not depend
// on the machine's locale. The two aliases below give the tests their suite names.
class WithInvariantFormats : public ::testing::Test
{
protected:
    WithInvariantFormats() { FormatSettings::setCurrent(FormatSettings::invariant()); }
    ~WithInvariantFormats() override { FormatSettings::setCurrent(m_saved); }

private:
    // The initializer runs before the constructor's body, so this holds the settings from before
    // the change.
    FormatSettings m_saved = FormatSettings::current();
};

using RelativeTimeText = WithInvariantFormats;
using JobRows = WithInvariantFormats;

} // namespace

// Calendar days decide, not hours elapsed. 23:10:05 on the 14th is only about eleven hours before
// now, yet it is "Yesterday", while noon on the 16th, more than 25 hours ahead, is still
// "Tomorrow".
TEST_F(RelativeTimeText, NamesTheNeighbouringDaysAndDatesTheRest)
{
    struct Case : NamedCase
    {
        QDateTime time;
        // Hides the file's constant of the same name inside a case, so that one case can set its
        // own clock.
        QDateTime now;
        const char* expected;
    };
    // Half past midnight on 1 January is two and a half hours later but in another year, so
    // comparing day numbers within a year would miss that it is tomorrow.
    const QDateTime newYearsEve(QDate(2026, 12, 31), QTime(22, 0));
    const std::vector<Case> cases {
        { { "late yesterday" }, QDateTime(QDate(2026, 12, 14), QTime(23, 10, 5)), now, "Yesterday at 23:10:05" },
        { { "first second of today" }, QDateTime(QDate(2026, 12, 15), QTime(0, 0)), now, "Today at 00:00:00" },
        { { "later today" }, QDateTime(QDate(2026, 12, 15), QTime(18, 0)), now, "Today at 18:00:00" },
        { { "tomorrow" }, QDateTime(QDate(2026, 12, 16), QTime(12, 0)), now, "Tomorrow at 12:00:00" },
        { { "tomorrow in the next year" }, QDateTime(QDate(2027, 1, 1), QTime(0, 30)), newYearsEve,
            "Tomorrow at 00:30:00" },
        { { "three days ago" }, QDateTime(QDate(2026, 12, 12), QTime(9, 5, 1)), now, "2026-12-12 09:05:01" },
        { { "the day after tomorrow" }, QDateTime(QDate(2026, 12, 17), QTime(12, 0)), now, "2026-12-17 12:00:00" },
        { { "the same day a year ago" }, QDateTime(QDate(2025, 12, 15), QTime(10, 0)), now, "2025-12-15 10:00:00" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup::relativeTimeText(c.time, c.now), QString::fromUtf8(c.expected)) << c.name;
}

TEST_F(JobRows, ShowTheFoldersAndBothTimes)
{
    TLxBackup job;
    job.BackupName = QStringLiteral("Docs");
    // The second path contains a space, so the row puts it in quotes; the first stays bare, and a
    // comma joins them.
    job.BackupFileList = QStringList { QStringLiteral("/home/anna/Documents/"), QStringLiteral("/home/anna/My Mail/") };

    // An invalid QDateTime means the tasks were read and none is due, "Not scheduled";
    // std::nullopt, further down, gives "n/a" instead. With neither run time set, the last run is
    // "Never".
    EXPECT_EQ(backup::jobRow(job, QDateTime(), now),
        (backup::JobRow { QStringLiteral("Docs"), QStringLiteral("/home/anna/Documents/,\"/home/anna/My Mail/\""),
            QStringLiteral("Never"), QStringLiteral("Not scheduled") }));

    // The later of the two runs counts, whichever kind it was.
    job.LastScheduledBackup = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 14), QTime(23, 10, 5)));
    // 1 December is older than the scheduled run of the 14th, so the row keeps the scheduled time.
    // Moving the manual run to the 15th at 09:00 below turns the result round.
    job.LastManualBackup = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    const backup::JobRow scheduled = backup::jobRow(job, QDateTime(QDate(2026, 12, 16), QTime(12, 0)), now);
    EXPECT_EQ(scheduled.lastRun, QStringLiteral("Yesterday at 23:10:05"));
    EXPECT_EQ(scheduled.nextRun, QStringLiteral("Tomorrow at 12:00:00"));
    job.LastManualBackup = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    EXPECT_EQ(backup::jobRow(job, QDateTime(), now).lastRun, QStringLiteral("Today at 09:00:00"));

    // The task store could not be read.
    EXPECT_EQ(backup::jobRow(job, std::nullopt, now).nextRun, QStringLiteral("n/a"));

    // Only an empty list gets the hint; with jobs the text is a single space, not an empty string.
    EXPECT_EQ(backup::jobListStatusText(0), QStringLiteral("Click New to create a new backup job."));
    EXPECT_EQ(backup::jobListStatusText(2), QStringLiteral(" "));
}

// Walks one gate through its states, so the order of the steps matters. beginQuestion is no plain
// query: when it returns true the question counts as open until questionAnswered, and the pending
// change is used up.
TEST(ReloadGate, AsksOnceAndNeverWhileAJobIsInUse)
{
    backup::ReloadGate gate;
    EXPECT_FALSE(gate.beginQuestion()) << "nothing changed";

    // Uses nest: the question waits for the last one to end.
    gate.enterUse();
    // Two uses are open now, so the gate has to count them; a simple flag would already be cleared
    // by the first leaveUse.
    gate.enterUse();
    gate.changed();
    EXPECT_FALSE(gate.beginQuestion());
    gate.leaveUse();
    EXPECT_FALSE(gate.beginQuestion()) << "one use is still open";
    gate.leaveUse();

    // Fatal, because the steps that follow only make sense while a question is open.
    ASSERT_TRUE(gate.beginQuestion());
    // The question is open: neither a second change nor a run ending asks again under it.
    gate.changed();
    EXPECT_FALSE(gate.beginQuestion());
    gate.questionAnswered();
    // The change that came in meanwhile is asked about next; then nothing is left.
    EXPECT_TRUE(gate.beginQuestion());
    // Answered without another change in between, so the next call must return false.
    gate.questionAnswered();
    EXPECT_FALSE(gate.beginQuestion());

    // Both uses ended long ago. If this extra call upset the count, the change reported next would
    // not lead to a question.
    gate.leaveUse(); // an unpaired end changes nothing
    gate.changed();
    EXPECT_TRUE(gate.beginQuestion());
}

TEST(ScheduleDays, MaskBitsRunMondayToSunday)
{
    // Index 0 is Monday with bit 2 and index 5 is Saturday with 64. Sunday comes last in the array
    // but has the lowest bit, 1, so shifting by the index alone would wrongly give it 128.
    const std::array<quint16, 7> bits { 2, 4, 8, 16, 32, 64, 1 };
    for (size_t day = 0; day < 7; ++day) {
        WeekDays days {};
        days[day] = true;
        EXPECT_EQ(backup::dayMask(days), bits[day]) << day;
        EXPECT_EQ(backup::daysOfMask(bits[day]), days) << day;
    }
    EXPECT_EQ(backup::dayMask(WeekDays {}), 0);
    // 126 is 2+4+8+16+32+64, Monday to Saturday without Sunday's 1.
    EXPECT_EQ(backup::daysOfMask(126), (WeekDays { true, true, true, true, true, true, false }));
    // Bits beyond the week are no day.
    EXPECT_EQ(backup::dayMask(backup::daysOfMask(0xff80 | 1)), 1);
}

// A day cannot have both kinds of backup, and the full one wins. Monday is in both lists and is
// cleared; Sunday is only a full day and must stay off, so the days are taken away and not
// toggled.
TEST(ScheduleDays, FullDaysLeaveTheIncrementalList)
{
    WeekDays incremental { true, true, true, true, true, true, false };
    backup::removeFullDays(incremental, { true, false, false, false, false, false, true });
    EXPECT_EQ(incremental, (WeekDays { false, true, true, true, true, true, false }));
}

// The short time format must be exactly "hh:nn", in either letter case, to give the 24-hour
// picker. Anything else falls back to "h:mm tt", even "h:nn", which has no AM/PM marker.
TEST(ScheduleDays, PickerIsTwentyFourHourOnlyForTwoDigitHoursAndMinutes)
{
    struct Case : NamedCase
    {
        const char* shortTime;
        const char* expected;
    };
    const std::vector<Case> cases {
        { { "two-digit 24-hour" }, "hh:nn", "H:mm" },
        { { "the same tokens in capitals" }, "HH:NN", "H:mm" },
        { { "24-hour without a leading zero" }, "h:nn", "h:mm tt" },
        { { "12-hour with AM/PM" }, "h:nn ampm", "h:mm tt" },
        { { "with seconds" }, "hh:nn:ss", "h:mm tt" },
        { { "another separator" }, "hh.nn", "h:mm tt" },
        { { "empty" }, "", "h:mm tt" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup::pickerFormat(QString::fromUtf8(c.shortTime)), QString::fromUtf8(c.expected)) << c.name;
    // Qt writes the AM/PM marker as AP where the picker format has tt; the 24-hour format passes
    // through unchanged.
    EXPECT_EQ(backup::qtPickerFormat(QStringLiteral("H:mm")), QStringLiteral("H:mm"));
    EXPECT_EQ(backup::qtPickerFormat(QStringLiteral("h:mm tt")), QStringLiteral("h:mm AP"));
}

// The comparison must stop at a folder boundary. "/data" is a plain prefix of "/database", but
// with its slash added, "/data/" is not, while "/data/sub/" still begins with it.
TEST(JobFolders, AListedFolderHoldsItselfAndWhatIsBelowIt)
{
    struct Case : NamedCase
    {
        const char* listed;
        const char* path;
        bool holds;
    };
    const std::vector<Case> cases {
        { { "a folder below" }, "/data/", "/data/sub/", true },
        { { "the same folder" }, "/data/", "/data/", true },
        { { "the same folder without the slash" }, "/data", "/data/", true },
        { { "a file below" }, "/data/", "/data/notes.txt", true },
        { { "a folder whose name only begins alike" }, "/data/", "/database/", false },
        { { "the same, both without slashes" }, "/data", "/database", false },
        { { "the folder above" }, "/data/sub/", "/data/", false },
        { { "letter case counts" }, "/Data/", "/data/", false },
        { { "a sibling" }, "/data/a/", "/data/b/", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(backup::folderHolds(QString::fromUtf8(c.listed), QString::fromUtf8(c.path)), c.holds) << c.name;

    // addFolder refuses a folder that a listed one already holds, the folder itself included, and
    // returns false. It does not tidy the other way: "/data/sub/" stays in first place after
    // "/data/" is added, and new folders go to the end.
    QStringList folders { QStringLiteral("/data/sub/") };
    EXPECT_TRUE(backup::addFolder(folders, QStringLiteral("/data/"))) << "the folder above is added beside it";
    EXPECT_FALSE(backup::addFolder(folders, QStringLiteral("/data/sub/deeper/")));
    EXPECT_FALSE(backup::addFolder(folders, QStringLiteral("/data/")));
    EXPECT_TRUE(backup::addFolder(folders, QStringLiteral("/database/")));
    EXPECT_EQ(folders,
        (QStringList { QStringLiteral("/data/sub/"), QStringLiteral("/data/"), QStringLiteral("/database/") }));
}

namespace {

// Holds two jobs, Docs and Mail, and a real task store on disk. Tests put tasks in through the
// store and let the rules look at them through the schedule, so both must work on the same folder.
class JobNames : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the store already exists when its folder is
    // removed. That clears tasks left by an earlier test.
    JobNames() { QDir(TaskStoreFolder()).removeRecursively(); }

    // Writes a job's full and incremental task straight to the store, whether or not the fixture
    // has a job of that name.
    void storeTasksOf(const QString& job)
    {
        for (const QString& name : { FullTaskName(job), IncrementalTaskName(job) }) {
            WorkItem item;
            item.name = name;
            item.application = QStringLiteral("/usr/bin/true");
            ASSERT_TRUE(store.save(item));
        }
    }
    QStringList storedNames() const
    {
        QStringList names;
        for (const WorkItem& item : store.list().items)
            names << item.name;
        return names;
    }

    // Declared first, so the program's objects exist before TaskStoreFolder() is called for the
    // store and are destroyed after the members below.
    foundation::ProgramObjects objects { foundation::Program::BackupProgram };
    TaskStore store { TaskStoreFolder() };
    TLxTaskSchedule schedule { [](const QString&, const QString&) { return true; } };
    const QStringList jobs { QStringLiteral("Docs"), QStringLiteral("Mail") };
    // Compares with case, as QStringList::contains does by default: "docs" is not the job "Docs".
    std::function<bool(const QString&)> exists = [this](const QString& name) { return jobs.contains(name); };
};

} // namespace

// Two checks with different rules: job names are compared with letter case, task names without.
// The tasks of the job being renamed do not count against it, which is why "docs" is refused for a
// new job but accepted as the new name of "Docs".
TEST_F(JobNames, ANewOrRenamedJobMayNotTakeAnotherJobsNameOrTasks)
{
    // Mail gets no tasks on purpose. A new job "mail" is therefore fine, while "docs" collides
    // with the tasks stored here.
    storeTasksOf(QStringLiteral("Docs"));
    storeTasksOf(QStringLiteral("Photos")); // tasks left by a job this program no longer holds
    using backup::NameCheck;
    struct Case : NamedCase
    {
        const char* name;
        const char* original; // '' for a new job
        NameCheck expected;
    };
    const std::vector<Case> cases {
        { { "a new job with a free name" }, "Music", "", NameCheck::Ok },
        { { "a new job named like a job" }, "Docs", "", NameCheck::JobExists },
        { { "job names differ in letter case" }, "mail", "", NameCheck::Ok },
        { { "task names do not" }, "docs", "", NameCheck::TaskExists },
        { { "tasks without a job" }, "PHOTOS", "", NameCheck::TaskExists },
        { { "a job keeping its name" }, "Docs", "Docs", NameCheck::Ok },
        { { "renamed onto another job" }, "Mail", "Docs", NameCheck::JobExists },
        { { "renamed in letter case only: its own tasks" }, "docs", "Docs", NameCheck::Ok },
        { { "renamed onto foreign tasks" }, "photos", "Docs", NameCheck::TaskExists },
        { { "renamed to a free name" }, "Documents", "Docs", NameCheck::Ok },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backup::checkJobName(QString::fromUtf8(c.name), QString::fromUtf8(c.original), exists, schedule),
            c.expected)
            << c.name;
    }
}

// Deleting must match names exactly, unlike the name check above, which ignores case. Four tasks
// are stored, and after "docs" is deleted the two of "Docs" must remain.
TEST_F(JobNames, DeletingAJobsTasksSparesTheTasksOfANameInOtherCase)
{
    storeTasksOf(QStringLiteral("Docs"));
    storeTasksOf(QStringLiteral("docs"));
    backup::deleteTasksOfJob(schedule, QStringLiteral("docs"));
    EXPECT_EQ(storedNames(),
        (QStringList { FullTaskName(QStringLiteral("Docs")), IncrementalTaskName(QStringLiteral("Docs")) }));
    backup::deleteTasksOfJob(schedule, QStringLiteral("Mail")); // none: nothing happens
    EXPECT_EQ(storedNames().size(), 2);
}

// Needs a home folder with none of the known folders in it; on a home in use the first expectation
// already fails.
TEST(StandardFolders, OffersTheUsersExistingFoldersInOrder)
{
    const QString home = QDir::homePath() + QLatin1Char('/');
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/');
    EXPECT_EQ(TLxStandardFoldersList().Count(), 0) << "a new user has none of them";

    // Only .thunderbird itself is offered below, not the profile folder inside it.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral(".thunderbird/abcd.default")));
    ASSERT_TRUE(QDir().mkpath(documents));
    // A file where a folder is expected is no folder to back up.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral(".mozilla")));
    QFile firefox(home + QStringLiteral(".mozilla/firefox"));
    ASSERT_TRUE(firefox.open(QIODevice::WriteOnly));
    firefox.close();

    // Built after the folders were made, because the list looks at the disk when it is
    // constructed. Documents comes first and Thunderbird second, whatever order they were created
    // in.
    TLxStandardFoldersList folders;
    ASSERT_EQ(folders.Count(), 2);
    EXPECT_EQ(folders.Items(0).DisplayName, QStringLiteral("My Documents"));
    EXPECT_EQ(folders.Items(0).Path, documents);
    EXPECT_EQ(folders.Items(1).DisplayName, QStringLiteral("Thunderbird Profiles"));
    EXPECT_EQ(folders.Items(1).Path, home + QStringLiteral(".thunderbird/"));
    // The result points at the list's own entry, not at a copy, so it is valid no longer than the
    // list. An unknown name, or a known one whose folder is missing, gives null.
    EXPECT_EQ(folders.FindByDisplayName(QStringLiteral("Thunderbird Profiles")), &folders.Items(1));
    EXPECT_EQ(folders.FindByDisplayName(QStringLiteral("Firefox Settings")), nullptr);
    EXPECT_EQ(folders.FindByDisplayName(QStringLiteral("Favorites")), nullptr);

    // The file has to go first, as mkpath cannot create a folder where a file of that name exists.
    ASSERT_TRUE(firefox.remove());
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral(".mozilla/firefox")));
    // A new list is built to see the change; Firefox now comes third, after the two from before.
    EXPECT_EQ(TLxStandardFoldersList().Items(2).Path, home + QStringLiteral(".mozilla/firefox/"));
}
