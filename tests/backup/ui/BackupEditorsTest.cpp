/*
 * Drives the backup job editor and its schedule dialog the way a user would, then checks the job,
 * the stored scheduler tasks and the message boxes. Since Execute blocks, edit() queues the user's
 * actions first and they run once the editor is open; windows opened from there are handled in the
 * same way by whenModal, and message boxes by answers given to m_dialogs ahead of the click. Tasks
 * are written to and read from the task store folder, so a test can change them behind the
 * editor's back. Jobs added with addJob are the ones the editor's name check knows.
 */
#include "backup/LxTaskTriggers.h"
#include "backup/ui/LxBackupEditForm.h"
#include "backup/ui/LxBackupEditSchedule.h"
#include "foundation/FormatSettings.h"
#include "platform/tasks/ui/TaskScheduleDialog.h"
#include "tests/backup/BackupRunFixture.h"
#include "tests/backup/ui/BackupWindowHelpers.h"
#include "tests/support/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QUrl>

#include <gtest/gtest.h>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using platform::tasks::TaskFlag::Disabled;
using testsupport::ScriptedDialogService;

namespace {

// Builds a weekly trigger that starts on the full hour. The second word of the type union is a sum
// of days: Sunday 1, Monday 2, Tuesday 4 and so on up to Saturday 64, so 126 is Monday to
// Saturday.
TLxTaskTrigger weekly(quint16 days, quint16 hour)
{
    TLxTaskTrigger trigger;
    trigger.SetTriggerSize(48);
    trigger.SetTriggerType(2);
    trigger.SetTypeUnion({ 1, days, 0 });
    trigger.SetStartHour(hour);
    return trigger;
}

// The sum of days of a weekly trigger, in the bits described at weekly().
quint16 daysOf(const TLxTaskTrigger& trigger)
{
    return trigger.GetTypeUnion()[1];
}

// The rows run from Monday to Sunday while the bits start with Sunday: row 0 is bit value 2, row 5
// is 64, and row 6 is 1.
QList<bool> ticks(const QListWidget* list)
{
    QList<bool> ticked;
    for (int i = 0; i < list->count(); ++i)
        ticked << (list->item(i)->checkState() == Qt::Checked);
    return ticked;
}

// Takes a row, not a day bit. Changing the item's state makes the list report the change, which
// lets the dialog move the day between its two lists.
void tick(QListWidget* list, int day, bool on = true)
{
    list->item(day)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

class BackupEditor : public testsupport::BackupWindowFixture
{
protected:
    // Opens the editor on Job; User acts on it as the user would and closes it. The result of Execute.
    bool edit(TLxBackup& job, const std::function<void(TfrmEditBackup&)>& user)
    {
        // The editor learns through the callback whether a job name is taken, by looking in the
        // fixture's job list.
        TfrmEditBackup editor(
            nullptr, [this](const QString& name) { return m_list.FindByName(name) != nullptr; },
            testsupport::noRunner());
        // Queued before Execute, since that call does not return until the editor closes; the
        // timer fires in the editor's own event loop. The references it captures stay good because
        // edit() is still waiting in Execute.
        QTimer::singleShot(0, &editor, [&] {
            user(editor);
            // A failed ASSERT in user leaves only that function, and the editor would stay open.
            // Closing it here lets Execute return, so the test fails instead of hanging.
            if (editor.isVisible()) {
                ADD_FAILURE() << "the editor stayed open";
                editor.done(foundation::mrCancel);
            }
        });
        return editor.Execute(job);
    }

    // The job's two tasks as the editor's Weekly / Daily mode saves them.
    void storeTasksOf(TLxBackup& job)
    {
        // Gives a test the state that a saved job leaves behind, so it can then alter or remove
        // single tasks before the editor looks at them.
        TLxTaskSchedule schedule(testsupport::noRunner());
        backup::JobTasks tasks(schedule, job);
        tasks.SetupTask(btIncremental);
        tasks.SetupTask(btFull);
    }

    // Needs at least one dialog shown before: back() on an empty list is undefined.
    const ScriptedDialogService::Call& lastDialog() const { return m_dialogs.calls().back(); }

    // An answer has to be given before the action that opens the dialog, because that action does
    // not return until the dialog is answered.
    ScriptedDialogService m_dialogs;
};

} // namespace

TEST_F(BackupEditor, ScheduleEditorKeepsFullAndIncrementalBackupsApart)
{
    TLxTaskTrigger incremental = weekly(126, 12);
    // The 7 in the third word and the begin date have no field in the dialog. They are set here so
    // the end of the test can see that they come through unchanged.
    incremental.SetTypeUnion({ 1, 126, 7 });
    incremental.SetBeginYear(2026);
    incremental.SetBeginMonth(12);
    incremental.SetBeginDay(1);
    const TLxTaskTrigger full = weekly(1, 12);

    TfrmEditSchedule dialog;
    dialog.SetTriggers(incremental, full);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Schedule settings"));
    // 126 ticks Monday to Saturday and leaves out Sunday, the last row; the full trigger's 1 ticks
    // Sunday alone.
    EXPECT_EQ(ticks(dialog.cbWeekDaysIncremental), (QList<bool> { true, true, true, true, true, true, false }));
    EXPECT_EQ(ticks(dialog.cbWeekDaysFull), (QList<bool> { false, false, false, false, false, false, true }));
    EXPECT_EQ(dialog.cbWeekDaysFull->item(0)->text(), QStringLiteral("Monday"));
    EXPECT_EQ(dialog.dtpFull->time(), QTime(12, 0));
    EXPECT_EQ(dialog.dtpFull->displayFormat(), QStringLiteral("H:mm"));
    testsupport::saveScreenshot(dialog, "backup-schedule-editor.png");

    // Same time: Monday moves to the full backups.
    tick(dialog.cbWeekDaysFull, 0);
    // With both times at 12:00 the two backups would meet on a shared day, so a day may be ticked
    // in one list only.
    EXPECT_EQ(ticks(dialog.cbWeekDaysIncremental), (QList<bool> { false, true, true, true, true, true, false }));
    // Ticking it back for incremental backups takes it from the full ones.
    tick(dialog.cbWeekDaysIncremental, 0);
    EXPECT_FALSE(ticks(dialog.cbWeekDaysFull).at(0));
    tick(dialog.cbWeekDaysFull, 0);
    // Different times allow a day in both lists.
    dialog.dtpFull->setTime(QTime(18, 30));
    tick(dialog.cbWeekDaysFull, 1);
    EXPECT_TRUE(ticks(dialog.cbWeekDaysIncremental).at(1));

    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), foundation::mrOk);
    // Monday went to the full backups, which leaves Tuesday to Saturday: 126 - 2 = 124.
    EXPECT_EQ(daysOf(dialog.IncTrigger), 4 + 8 + 16 + 32 + 64);
    // Sunday from the start, Monday moved over, and Tuesday ticked after the times were set apart:
    // 1 + 2 + 4 = 7.
    EXPECT_EQ(daysOf(dialog.FullTrigger), 1 + 2 + 4);
    EXPECT_EQ(dialog.FullTrigger.GetStartHour(), 18);
    EXPECT_EQ(dialog.FullTrigger.GetStartMinute(), 30);
    EXPECT_EQ(dialog.IncTrigger.GetTypeUnion(), (TLxTaskTrigger::TypeUnion { 1, 124, 7 })) << "the third word stays";
    EXPECT_EQ(dialog.IncTrigger.GetBeginDay(), 1) << "fields the dialog does not show stay";
    EXPECT_EQ(dialog.IncTrigger.GetTriggerType(), 2u);
}

TEST_F(BackupEditor, ScheduleEditorTakesOverlappingDaysOffOnOkAndChangesNothingOnCancel)
{
    // Daily triggers made elsewhere become weekly ones; the stored overlap on Monday goes to the full backup.
    TLxTaskTrigger incremental = weekly(126, 9);
    // Sunday and Monday at the same hour as the incremental backups, so Monday (2) is in both
    // triggers.
    TLxTaskTrigger full = weekly(2 | 1, 9);
    // Set up before EditSchedule, which does not return until its dialog closes.
    testsupport::whenModal<TfrmEditSchedule>([](TfrmEditSchedule& dialog) { dialog.btnOK->click(); });
    EXPECT_TRUE(EditSchedule(incremental, full));
    // OK alone resolves the overlap, without a tick from the user: 126 - 2 = 124 for the
    // incremental backups, while the full ones keep 2 + 1 = 3.
    EXPECT_EQ(daysOf(incremental), 124);
    EXPECT_EQ(daysOf(full), 3);

    testsupport::whenModal<TfrmEditSchedule>([](TfrmEditSchedule& dialog) {
        // Row 6 is Sunday, so OK would have stored 124 + 1 = 125. Cancel has to leave the caller's
        // trigger at 124.
        tick(dialog.cbWeekDaysIncremental, 6);
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(EditSchedule(incremental, full));
    EXPECT_EQ(daysOf(incremental), 124);

    FormatSettings twelveHours = FormatSettings::invariant();
    twelveHours.ShortTimeFormat = QStringLiteral("hh:nn ampm");
    FormatSettings::setCurrent(twelveHours);
    // A dialog built after the change takes up the new format: the am/pm mark becomes AP, and the
    // hour loses its leading zero as it does in the H:mm of the 24-hour clock.
    EXPECT_EQ(TfrmEditSchedule().dtpIncremental->displayFormat(), QStringLiteral("h:mm AP"));
}

// On a 1366 x 768 screen, with room for a title bar and a panel, Save and Cancel are on the screen; the editor offers
// no Outlook to close.
TEST_F(BackupEditor, FitsA1366By768ScreenWithItsButtons)
{
    TLxBackup job;
    job.CloseOutlook = true;
    edit(job, [](TfrmEditBackup& editor) {
        EXPECT_EQ(editor.findChild<QCheckBox*>(QStringLiteral("CbCloseOutlook")), nullptr);
        // 60 pixels are kept for the title bar and the panel, which leaves 708 for the window with
        // its frame.
        EXPECT_LE(editor.frameGeometry().height(), 768 - 60);
        // Save and Cancel are below the groups, outside what scrolls.
        EXPECT_LE(editor.btnSave->mapTo(&editor, QPoint(0, editor.btnSave->height())).y(), editor.height());
        EXPECT_LE(editor.frameGeometry().width(), 1366);
        const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
        ASSERT_TRUE(QDir().mkpath(shots));
        EXPECT_TRUE(editor.grab().save(shots + QStringLiteral("/backup-new-job.png")));
        // Ends the editor with mrOk directly instead of clicking Save, as this job has neither a
        // name nor a folder.
        editor.done(foundation::mrOk);
    });
    // The option is kept as the settings file had it.
    EXPECT_TRUE(job.CloseOutlook);
}

TEST_F(BackupEditor, OpensWithTheModeTheTasksShow)
{
    struct Case : NamedCase
    {
        std::function<void(TLxBackup&)> change; // what happened to the tasks after they were saved
        // Points to a member of the editor class rather than to a button, because the table is
        // built before any editor exists. It is applied to the open editor with .* further down.
        QRadioButton* TfrmEditBackup::*shown;
    };
    const std::vector<Case> cases {
        { { "tasks as the job saved them" }, [](TLxBackup&) {}, &TfrmEditBackup::rbDefault },
        { { "a trigger changed in the scheduler" },
            [](TLxBackup& job) {
                auto item = testsupport::storedTask(job.GetTaskName(btFull));
                // The job's own trigger keeps its hour, so the stored one no longer matches it and
                // the editor has to take the task as set by hand.
                item->triggers[0].startHour = 7;
                platform::tasks::TaskStore(TaskStoreFolder()).save(*item);
            },
            &TfrmEditBackup::rbAdvanced },
        { { "a second trigger" },
            [](TLxBackup& job) {
                auto item = testsupport::storedTask(job.GetTaskName(btIncremental));
                // The added trigger is a copy of the first, so it is the number of triggers that
                // differs and not their times.
                item->triggers << item->triggers[0];
                platform::tasks::TaskStore(TaskStoreFolder()).save(*item);
            },
            &TfrmEditBackup::rbAdvanced },
        { { "a task deleted" },
            [](TLxBackup& job) { platform::tasks::TaskStore(TaskStoreFolder()).remove(job.GetTaskName(btFull)); },
            &TfrmEditBackup::rbDisabled },
    };
    for (const Case& c : cases) {
        // The cases share one job name, so tasks changed in one case would otherwise be there in
        // the next.
        QDir(TaskStoreFolder()).removeRecursively();
        TLxBackup job;
        job.BackupName = QStringLiteral("Docs");
        // The job says baDefault in each case; where another mode is expected, it can come only
        // from the stored tasks.
        job.BackupAutomation = baDefault;
        storeTasksOf(job);
        c.change(job);
        edit(job, [&](TfrmEditBackup& editor) {
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Backup Job")) << c.name;
            EXPECT_TRUE((editor.*c.shown)->isChecked()) << c.name;
            editor.btnCancel->click();
        });
    }
}

TEST_F(BackupEditor, SaveSetsUpTheTasksOfTheMode)
{
    TLxBackup& disabled = addJob(baDisabled, QStringLiteral("Old"));
    {
        // Only the full task is stored, so the checks below can tell disabling an existing task
        // from creating the missing one.
        TLxTaskSchedule schedule(testsupport::noRunner());
        backup::JobTasks(schedule, disabled).SetupTask(btFull);
    }
    ASSERT_TRUE(edit(disabled, [](TfrmEditBackup& editor) {
        EXPECT_TRUE(editor.rbDisabled->isChecked());
        editor.btnSave->click();
    }));
    EXPECT_TRUE(testsupport::storedTask(FullTaskName(QStringLiteral("Old")))->flags & Disabled)
        << "the one task there is gets disabled";
    // Saving a disabled job must not create the task that was not there.
    EXPECT_FALSE(testsupport::storedTask(IncrementalTaskName(QStringLiteral("Old"))));

    TLxBackup weeklyJob;
    ASSERT_TRUE(edit(weeklyJob, [&](TfrmEditBackup& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("New Backup Job"));
        editor.edBackupName->setText(QStringLiteral("Docs"));
        editor.AddFolder(sourcePath("Docs"));
        editor.edLxUsername->setText(QStringLiteral("alice"));
        editor.edLxPassword->setText(QStringLiteral("secret"));
        // Ticking the box asks whether to store the password; without this OK it would stay
        // unticked, and the weekly mode needs a stored password.
        m_dialogs.answer(foundation::mrOk);
        editor.cbStorePassword->click();
        editor.rbDefault->setChecked(true);
        editor.btnSave->click();
    }));
    EXPECT_EQ(weeklyJob.BackupAutomation, baDefault);
    EXPECT_EQ(weeklyJob.BackupName, QStringLiteral("Docs"));
    EXPECT_EQ(weeklyJob.BackupFileList, QStringList { sourcePath("Docs") });
    EXPECT_TRUE(weeklyJob.StoreLxPassword);
    // Each task must be enabled and carry a single trigger that equals the job's own for that type
    // and begins today.
    for (TLxBackupType type : { btFull, btIncremental }) {
        const auto item = testsupport::storedTask(weeklyJob.GetTaskName(type));
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->flags & Disabled);
        ASSERT_EQ(item->triggers.size(), 1);
        const TLxTaskTrigger& own = type == btFull ? *weeklyJob.FullTrigger : *weeklyJob.IncTrigger;
        EXPECT_TRUE(own.SameAs(item->triggers[0]));
        EXPECT_EQ(QDate(item->triggers[0].beginYear, item->triggers[0].beginMonth, item->triggers[0].beginDay),
            QDate::currentDate());
    }

    // Advanced: what the user set in the scheduler stays.
    weeklyJob.BackupAutomation = baAdvanced;
    auto item = testsupport::storedTask(weeklyJob.GetTaskName(btFull));
    // Changes the stored task only. The weekly mode would set up the job's own trigger again, so
    // the 5 can survive only if Save leaves advanced tasks alone.
    item->triggers[0].startHour = 5;
    platform::tasks::TaskStore(TaskStoreFolder()).save(*item);
    ASSERT_TRUE(edit(weeklyJob, [](TfrmEditBackup& editor) {
        EXPECT_TRUE(editor.rbAdvanced->isChecked());
        editor.btnSave->click();
    }));
    EXPECT_EQ(testsupport::storedTask(weeklyJob.GetTaskName(btFull))->triggers[0].startHour, 5);
    EXPECT_EQ(weeklyJob.BackupAutomation, baAdvanced);
}

TEST_F(BackupEditor, ClosingAnyWayButSaveRemovesTheTasksItCreated)
{
    // A second job with tasks of its own, to show that cleaning up removes the edited job's tasks
    // and no others.
    TLxBackup& other = addJob(baDefault, QStringLiteral("Mail"));
    storeTasksOf(other);
    const std::vector<std::pair<const char*, std::function<void(TfrmEditBackup&)>>> closes {
        { "Cancel", [](TfrmEditBackup& editor) { editor.btnCancel->click(); } },
        { "Esc", [](TfrmEditBackup& editor) { QTest::keyClick(&editor, Qt::Key_Escape); } },
        { "the window's close", [](TfrmEditBackup& editor) { editor.close(); } },
    };
    for (const auto& [how, close] : closes) {
        // An empty job for each way of closing; as edit() returns false it must still be empty
        // afterwards.
        TLxBackup job;
        // Captured by name: clang 14 cannot capture a structured binding itself.
        const bool saved = edit(job, [&, &how = how, &close = close](TfrmEditBackup& editor) {
            editor.edBackupName->setText(QStringLiteral("Docs"));
            editor.rbAdvanced->setChecked(true);
            // The scheduler's window for each task, left with Cancel.
            for (int task = 0; task < 2; ++task)
                testsupport::whenModal<platform::tasks::TaskScheduleDialog>(
                    [](platform::tasks::TaskScheduleDialog& dialog) { dialog.reject(); });
            // The tasks are created by this click, before the job is saved, since the scheduler's
            // windows need tasks to work on. That is why closing without Save has to remove them
            // again.
            editor.btnSchedulingSettings->click();
            EXPECT_TRUE(editor.TasksCreated) << how;
            // The editor remembers the name the tasks were created under, which is what a later
            // cleanup has to go by.
            EXPECT_EQ(editor.TasksCreatedFor, QStringLiteral("Docs")) << how;
            EXPECT_TRUE(testsupport::storedTask(FullTaskName(QStringLiteral("Docs")))) << how;
            close(editor);
        });
        EXPECT_FALSE(saved) << how;
        EXPECT_TRUE(job.BackupName.isEmpty()) << how;
        // Only the tasks of Mail are left, so both tasks of Docs went, whichever way the editor
        // was closed.
        EXPECT_EQ(testsupport::storedTaskNames(),
            (QStringList { FullTaskName(QStringLiteral("Mail")), IncrementalTaskName(QStringLiteral("Mail")) }))
            << how;
    }
}

TEST_F(BackupEditor, AdvancedOpensTheSchedulersWindowForBothTasks)
{
    TLxBackup& job = addJob(baDisabled, QStringLiteral("Docs"));
    QStringList shown;
    ASSERT_TRUE(edit(job, [&](TfrmEditBackup& editor) {
        editor.rbAdvanced->setChecked(true);
        testsupport::whenModal<platform::tasks::TaskScheduleDialog>([&](platform::tasks::TaskScheduleDialog& dialog) {
            shown << dialog.windowTitle();
            dialog.accept();
            // The handler for the second window is set up from within the first one's, after that
            // was accepted, because both windows open in the course of the same click.
            testsupport::whenModal<platform::tasks::TaskScheduleDialog>(
                [&](platform::tasks::TaskScheduleDialog& second) {
                    shown << second.windowTitle();
                    // Cancelling a scheduler window gives up the changes made in it, not the task:
                    // two tasks are expected after Save.
                    second.reject();
                });
        });
        editor.btnSchedulingSettings->click();
        editor.btnSave->click();
    }));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(job.BackupAutomation, baAdvanced);
    EXPECT_EQ(testsupport::storedTaskNames().size(), 2) << "saved tasks stay";
}

TEST_F(BackupEditor, AdvancedTriggersAddedInTheSchedulersWindowStayAndTheEarliestRunsNext)
{
    using platform::tasks::TaskScheduleDialog;
    // Fills in the trigger shown in the scheduler's window, finding the fields by object name. The
    // type is picked by its stored value, so the label's wording does not matter.
    const auto set = [](QWidget& dialog, QTime time, QDate date) {
        auto* type = dialog.findChild<QComboBox*>(QStringLiteral("typeBox"));
        type->setCurrentIndex(type->findData(quint32(platform::tasks::TriggerType::Once)));
        dialog.findChild<QDateEdit*>(QStringLiteral("beginDateEdit"))->setDate(date);
        dialog.findChild<QTimeEdit*>(QStringLiteral("startTimeEdit"))->setTime(time);
    };
    const QDate tomorrow = QDate::currentDate().addDays(1);
    TLxBackup& job = addJob(baDisabled, QStringLiteral("Docs"));
    ASSERT_TRUE(edit(job, [&](TfrmEditBackup& editor) {
        editor.rbAdvanced->setChecked(true);
        // The incremental task: its own trigger moved two days on, and a second, earlier one that repeats.
        testsupport::whenModal<TaskScheduleDialog>([&](TaskScheduleDialog& incremental) {
            // Makes sure the incremental task's window comes first; the steps below are meant for
            // that task.
            EXPECT_TRUE(incremental.windowTitle().endsWith(IncrementalTaskName(QStringLiteral("Docs"))));
            set(incremental, QTime(20, 0), tomorrow.addDays(1));
            // The window turns to the new trigger, so the values set from here on go to the second
            // trigger and the first keeps its own.
            incremental.findChild<QPushButton*>(QStringLiteral("newButton"))->click();
            set(incremental, QTime(8, 0), tomorrow);
            incremental.findChild<QCheckBox*>(QStringLiteral("repeatBox"))->setChecked(true);
            incremental.findChild<QSpinBox*>(QStringLiteral("repeatIntervalBox"))->setValue(30);
            incremental.accept();
            // The full task: no trigger at all.
            testsupport::whenModal<TaskScheduleDialog>([&](TaskScheduleDialog& full) {
                // Removes the task's only trigger. The task itself stays, with nothing that would
                // start it.
                full.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
                full.accept();
            });
        });
        editor.btnSchedulingSettings->click();
        editor.btnSave->click();
    }));

    // Reopened, the editor shows the tasks as the user left them.
    ASSERT_TRUE(edit(job, [&](TfrmEditBackup& editor) {
        EXPECT_TRUE(editor.rbAdvanced->isChecked());
        testsupport::whenModal<TaskScheduleDialog>([&](TaskScheduleDialog& incremental) {
            EXPECT_EQ(incremental.item().triggers.size(), 2);
            // The windows are only looked at here. Both are left with Cancel, and the Save after
            // them must keep what the first session stored.
            incremental.reject();
            testsupport::whenModal<TaskScheduleDialog>([&](TaskScheduleDialog& full) {
                EXPECT_TRUE(full.item().triggers.isEmpty());
                full.reject();
            });
        });
        editor.btnSchedulingSettings->click();
        editor.btnSave->click();
    }));
    const auto incremental = testsupport::storedTask(IncrementalTaskName(QStringLiteral("Docs")));
    ASSERT_TRUE(incremental);
    ASSERT_EQ(incremental->triggers.size(), 2);
    EXPECT_EQ(incremental->triggers.at(1).minutesInterval, 30u);
    // The test sets the interval only; the 60 minutes are the duration the window fills in when
    // the repeat box is ticked.
    EXPECT_EQ(incremental->triggers.at(1).minutesDuration, 60u);
    // A schedule of its own, refreshed from the store, so the result rests on what was saved and
    // not on anything the editor still held.
    TLxTaskSchedule schedule(testsupport::noRunner());
    schedule.Refresh();
    // The incremental task has tomorrow at 8:00 and the day after at 20:00, and the full task has
    // no trigger, so the second trigger in the list gives the next run.
    EXPECT_EQ(JobNextRunTime(schedule, QStringLiteral("Docs"), QDateTime::currentDateTime()),
        QDateTime(tomorrow, QTime(8, 0)));
}

TEST_F(BackupEditor, SchedulingNeedsTheStoredPassword)
{
    TLxBackup& job = addJob(baDisabled, QStringLiteral("Docs"));
    job.StoreLxPassword = false;
    ASSERT_TRUE(edit(job, [&](TfrmEditBackup& editor) {
        editor.rbDefault->setChecked(true);
        m_dialogs.answer(foundation::mrOk);
        // Save is refused because a scheduled run has no one to ask for a password. The editor
        // stays open and no task is written.
        editor.btnSave->click();
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(lastDialog().text,
            QStringLiteral("Scheduling can't work if password is not saved. Check \"Save password\" or disable "
                           "scheduling."));
        EXPECT_EQ(lastDialog().dlgType, MsgDlgType::Error);
        EXPECT_TRUE(testsupport::storedTaskNames().isEmpty()) << "nothing saved";

        // Ticking the box asks; Cancel leaves it unticked.
        m_dialogs.answer(foundation::mrCancel);
        editor.cbStorePassword->click();
        EXPECT_EQ(lastDialog().text, QStringLiteral("Store password on your user account?"));
        EXPECT_EQ(lastDialog().buttons, (foundation::MsgDlgButtons { MsgDlgBtn::OK, MsgDlgBtn::Cancel }));
        EXPECT_FALSE(editor.cbStorePassword->isChecked());
        m_dialogs.answer(foundation::mrOk);
        editor.cbStorePassword->click();
        EXPECT_TRUE(editor.cbStorePassword->isChecked());
        // WorkJob is the editor's working copy. The tick is noted there at once, while the
        // caller's job changes only with Save.
        EXPECT_TRUE(editor.WorkJob->StoreLxPassword);

        // Unticking it while scheduled switches scheduling off.
        m_dialogs.answer(foundation::mrOk);
        editor.cbStorePassword->click();
        EXPECT_EQ(lastDialog().text,
            QStringLiteral("Scheduling will be disabled as it requires that the password is saved."));
        EXPECT_EQ(lastDialog().dlgType, MsgDlgType::Warning);
        // The editor switches to the disabled mode by itself, so a schedule without a password
        // cannot arise from this side either.
        EXPECT_TRUE(editor.rbDisabled->isChecked());
        EXPECT_FALSE(editor.btnSchedulingSettings->isEnabled());
        // This time Save goes through without a stored password, since nothing is scheduled any
        // more.
        editor.btnSave->click();
    }));
    EXPECT_FALSE(job.StoreLxPassword);
    EXPECT_EQ(job.BackupAutomation, baDisabled);
}

TEST_F(BackupEditor, CheckAccountTellsHowTheLoginWent)
{
    const testsupport::FtpFixtureServer::Account account = testsupport::FtpFixtureServer::defaultAccount();
    struct Case : NamedCase
    {
        QJsonObject config;
        QString password;
        const char* message;
        MsgDlgType type;
    };
    // The first three cases use the same server settings and differ in the password alone; the
    // last one has the right password, but the server refuses the login with code 533.
    const std::vector<Case> cases {
        { { "password" }, {}, account.password, "Success - Could connect and log in.", MsgDlgType::Information },
        { { "wrong password" }, {}, QStringLiteral("wrong"), "Failure - Could not connect and login.",
            MsgDlgType::Error },
        { { "secondary password" }, {}, account.secondaryPassword,
            "You must enter the master password for the account!", MsgDlgType::Error },
        { { "too many users" }, { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 533 } } } },
            account.password, "Failure - User is already connected maximum number of allowed times.",
            MsgDlgType::Error },
    };
    for (const Case& c : cases) {
        // The settings belong to the server, so each case starts one with its own.
        startServer(c.config);
        TLxBackup job;
        edit(job, [&](TfrmEditBackup& editor) {
            editor.edLxUsername->setText(account.user);
            editor.edLxPassword->setText(c.password);
            // A failed ASSERT leaves only this function; edit() then closes the editor and the
            // loop goes on with the next case.
            ASSERT_TRUE(editor.btnCheckAccount->isEnabled());
            m_dialogs.answer(foundation::mrOk);
            editor.btnCheckAccount->click();
            EXPECT_EQ(lastDialog().text, QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(lastDialog().dlgType, c.type) << c.name;
            editor.btnCancel->click();
        });
        // The check works with what is typed in the editor. After Cancel the job must still have
        // no password, even when the login went well.
        EXPECT_TRUE(job.GetPassword().isEmpty()) << c.name << ": the job is not changed";
    }
}

TEST_F(BackupEditor, NameChecksRunOnNewAndRenamedJobs)
{
    // Three names are taken in different ways: Docs is in the job list and has tasks, Mail is in
    // the list without tasks, and Photos, below, has tasks only.
    TLxBackup& docs = addJob(baDefault, QStringLiteral("Docs"));
    storeTasksOf(docs);
    addJob(baDisabled, QStringLiteral("Mail"));
    // Tasks left behind by a job this program no longer holds.
    TLxBackup gone;
    // This job is not added to the list, so only its stored tasks can give the conflict away.
    gone.BackupName = QStringLiteral("Photos");
    storeTasksOf(gone);

    struct Case : NamedCase
    {
        bool existing; // editing "Docs", else a new job
        const char* name;
        const char* message; // '' for none
    };
    // Names are compared without regard to case: photos and PHOTOS both meet the tasks of Photos.
    // A job's own name is no conflict, so Docs may stay Docs or become docs.
    const std::vector<Case> cases {
        { { "a slash" }, false, "Do/cs", "Illegal character in backup name." },
        { { "an asterisk" }, true, "Docs*", "Illegal character in backup name." },
        { { "letters, digits, blanks, parentheses and #" }, false, "My Docs (2) #1", "" },
        { { "a new job named like another" }, false, "Mail",
            "A backup job named \"%s\" already exists. Please select a different name." },
        { { "a new job meeting foreign tasks" }, false, "photos",
            "A scheduled task with a conflicting name already exists. Please select a different name." },
        { { "a job keeping its name" }, true, "Docs", "" },
        { { "renamed onto another job" }, true, "Mail",
            "A backup job named \"%s\" already exists. Please select a different name." },
        { { "renamed onto foreign tasks" }, true, "PHOTOS",
            "A scheduled task with a conflicting name already exists. Please select a different name." },
        { { "renamed in letter case" }, true, "docs", "" },
    };
    for (const Case& c : cases) {
        TLxBackup job;
        // The editor works on a copy, so the job in the list stays the same for the cases that
        // follow.
        if (c.existing)
            job.Assign(docs);
        edit(job, [&](TfrmEditBackup& editor) {
            editor.edBackupName->setText(QString::fromUtf8(c.name));
            // Counting the dialogs lets the cases without a message prove that none was shown,
            // where the text of the last one would only be left over from an earlier case.
            const size_t before = m_dialogs.calls().size();
            if (*c.message)
                m_dialogs.answer(foundation::mrOk);
            // Calls the handler for leaving the field directly, so the check does not depend on
            // where the keyboard focus is.
            editor.edBackupNameExit();
            if (*c.message) {
                ASSERT_EQ(m_dialogs.calls().size(), before + 1) << c.name;
                EXPECT_EQ(lastDialog().text, QString::fromUtf8(c.message)) << c.name;
            } else {
                EXPECT_EQ(m_dialogs.calls().size(), before) << c.name;
            }
            editor.btnCancel->click();
        });
    }
}

TEST_F(BackupEditor, RenamingAJobMovesItsTasksToTheNewName)
{
    TLxBackup& docs = addJob(baDefault, QStringLiteral("Docs"));
    storeTasksOf(docs);
    ASSERT_TRUE(edit(docs, [](TfrmEditBackup& editor) {
        // A change of case only is the delicate rename: old and new name count as equal in the
        // name check, yet the tasks have to be stored under the new spelling.
        editor.edBackupName->setText(QStringLiteral("docs"));
        editor.btnSave->click();
    }));
    EXPECT_EQ(docs.BackupName, QStringLiteral("docs"));
    // Exactly two names are expected, so the tasks under the old spelling must be gone.
    EXPECT_EQ(testsupport::storedTaskNames(),
        (QStringList { FullTaskName(QStringLiteral("docs")), IncrementalTaskName(QStringLiteral("docs")) }));
    // The task passes the job's name on its command line, so a rename has to rewrite the
    // parameters along with the task's name.
    EXPECT_EQ(
        testsupport::storedTask(FullTaskName(QStringLiteral("docs")))->parameters, QStringLiteral("\"docs\" FULL"));

    // Save by Enter, without leaving the name field, still checks the name.
    addJob(baDisabled, QStringLiteral("Mail"));
    ASSERT_FALSE(edit(docs, [&](TfrmEditBackup& editor) {
        editor.edBackupName->setText(QStringLiteral("Mail"));
        m_dialogs.answer(foundation::mrOk);
        // The click does not take the focus out of the name field first, so Save has to run the
        // check itself. It refuses the name and leaves the editor open.
        editor.btnSave->click();
        EXPECT_TRUE(editor.isVisible());
        editor.btnCancel->click();
    }));
    // The refused rename neither removed the two tasks of docs nor added any for Mail.
    EXPECT_EQ(testsupport::storedTaskNames().size(), 2);
}

TEST_F(BackupEditor, FoldersComeFromTheMenuTheChooserAndDrops)
{
    const QString home = QDir::homePath() + QLatin1Char('/');
    // The menu below offers the Thunderbird entry, which stands for this folder in the home
    // folder.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral(".thunderbird")));
    writeSource("Docs/sub/c.txt", "gamma");
    writeSource("Mail/in.txt", "mail");
    const QString docs = sourcePath("Docs") + QLatin1Char('/');

    TLxBackup job;
    job.BackupName = QStringLiteral("Docs");
    job.SetUserName(QStringLiteral("alice"));
    // One entry ends in a slash and the other does not; the folder at the end is expected as it
    // was chosen, while those added by the editor get a slash.
    job.BackupFileList = QStringList { QStringLiteral("/srv/data/"), sourcePath("Mail") };
    edit(job, [&](TfrmEditBackup& editor) {
        QStringList captions;
        for (QAction* action : editor.pmFolders->actions())
            captions << action->text();
        EXPECT_EQ(
            captions, (QStringList { QStringLiteral("Thunderbird Profiles"), QStringLiteral("Select folder...") }));

        editor.pmFolders->actions().at(0)->trigger();
        // The answer has to be there before the menu entry is triggered, because the chooser
        // returns it at once.
        m_dialogs.answerFolder(sourcePath("Docs"));
        editor.pmFolders->actions().at(1)->trigger();
        EXPECT_EQ(m_dialogs.calls().back().kind, ScriptedDialogService::Kind::Folder);
        // A folder inside a listed one, and the same folder again, are not added.
        m_dialogs.answerFolder(sourcePath("Docs/sub"));
        editor.pmFolders->actions().at(1)->trigger();
        // Leaving the chooser with Cancel adds nothing.
        m_dialogs.cancelFolder();
        editor.pmFolders->actions().at(1)->trigger();

        // Drops: file URLs and a path as text; only existing folders.
        QMimeData urls;
        // Of these three only the home folder is added: the first is a file, and sub lies inside
        // Docs, which is listed. Home is accepted although it contains a folder that is listed
        // already.
        urls.setUrls({ QUrl::fromLocalFile(sourcePath("Docs/a.txt")), QUrl::fromLocalFile(sourcePath("Docs/sub")),
            QUrl::fromLocalFile(home) });
        // A drag enters before it drops, so both events are sent. They go to the viewport, which
        // is the widget that receives drops in a Qt item view.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.lbFolders->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.lbFolders->viewport(), &drop);
        QMimeData text;
        text.setText(QStringLiteral("/nonexistent/folder"));
        editor.dtFoldersDrop(text);
        // The two folders from the job, then .thunderbird, Docs and the home folder; the path
        // dropped as text does not exist and is left out.
        EXPECT_EQ(editor.lbFolders->count(), 5);

        // Change replaces the entry as chosen; Remove takes it out.
        editor.lbFolders->setCurrentRow(0);
        EXPECT_EQ(editor.lbFolders->toolTip(), QStringLiteral("/srv/data/"));
        m_dialogs.answerFolder(QStringLiteral("/srv/other"));
        editor.acFoldersChange->trigger();
        EXPECT_EQ(m_dialogs.calls().back().value, QStringLiteral("/srv/data/")) << "the chooser starts there";
        // Row 1 is the Mail folder. Row 0 was replaced in its place, so the rows behind it have
        // not moved.
        editor.lbFolders->setCurrentRow(1);
        editor.acFoldersRemove->trigger();

        editor.edLxPassword->setText(QStringLiteral("secret"));
        testsupport::saveScreenshot(editor, "backup-job-editor.png");
        editor.btnSave->click();
    });
    // The order is that of the list: the changed entry first, then the three added ones in the
    // order they came.
    EXPECT_EQ(job.BackupFileList,
        (QStringList { QStringLiteral("/srv/other"), home + QStringLiteral(".thunderbird/"), docs, home }));
}
