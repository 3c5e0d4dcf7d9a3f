/*
 * Drives the backup program's main window through its actions, keys and mouse, then checks the
 * list rows, the dialogs it raised, the settings file and the stored scheduler tasks. Most tests
 * fill m_list and save it, because the window works on a list of its own, loaded from disk.
 * Answers to dialogs are queued before the step that raises them, since actions run to their end
 * before trigger() returns. To look inside a run or a modal editor, a test hooks a callback that
 * is called while the action is still going on. The last test starts the whole program instead of
 * a single window.
 */
#include "backup/LxTaskTriggers.h"
#include "backup/ui/LxBackup.h"
#include "backup/ui/LxBackupEditForm.h"
#include "backup/ui/LxBackupMain.h"
#include "foundation/FormatSettings.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "platform/ini/IniFile.h"
#include "tests/backup/BackupRunFixture.h"
#include "tests/backup/ui/BackupWindowHelpers.h"
#include "tests/support/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;
using Kind = ScriptedDialogService::Kind;

namespace {

// Tuesday, 15 December 2026, 10:20:30, as the run fixture's clock.
const QDateTime now(QDate(2026, 12, 15), QTime(10, 20, 30));

// Adds the window and its scripted dialogs to the fixture's job list, views and clock. Tests reach
// the dialogs only through m_dialogs.
class BackupWindow : public testsupport::BackupWindowFixture
{
protected:
    // Save m_list before calling this, or the window will not see the jobs. The fixture's clock
    // goes in so that texts such as "Today at 12:00:00" do not depend on the day of the test. Both
    // views are set before the window is shown, so a run started by a test reports to m_views.
    std::unique_ptr<TFormLxBackup> openWindow(const TSkinData* skin = nullptr)
    {
        auto window = std::make_unique<TFormLxBackup>(skin, nullptr, testsupport::noRunner(), m_clock);
        window->RunView = &m_views;
        window->CredentialsView = &m_views;
        window->show();
        return window;
    }

    // A job of the emulator's account, saved with its two tasks (weekly at 12:00, full on Sundays) in the store.
    TLxBackup& addScheduledJob(const QString& name)
    {
        TLxBackup& job = addJob(baDefault, name);
        // The hours are set before SetupTask, which builds the tasks from the job's triggers. Noon
        // is later than the clock's 10:20:30, so the next run still falls on the same day.
        job.IncTrigger->SetStartHour(12);
        job.FullTrigger->SetStartHour(12);
        TLxTaskSchedule schedule(testsupport::noRunner());
        backup::JobTasks tasks(schedule, job, m_clock);
        tasks.SetupTask(btIncremental);
        tasks.SetupTask(btFull);
        // Makes sure the tasks count as active: a job whose tasks are both disabled is listed as
        // "Not scheduled". The caller still has to save m_list to put the job itself in the
        // settings.
        schedule.SetJobTasksFlag(name, platform::tasks::TaskFlag::Disabled, false);
        return job;
    }

    // Returns the texts of one row in column order: name, folders, last run, next run.
    static QStringList row(const TFormLxBackup& window, int index)
    {
        // An index past the end gives a null item and so four empty texts, which makes a
        // comparison fail with a readable message instead of crashing the test.
        const QTreeWidgetItem* item = window.lvJobs->topLevelItem(index);
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << (item ? item->text(column) : QString());
        return texts;
    }

    // Leaves exactly one row selected, as Edit, Delete and Run need. The index must exist, because
    // the item is used without a check.
    static void select(TFormLxBackup& window, int index)
    {
        window.lvJobs->clearSelection();
        window.lvJobs->topLevelItem(index)->setSelected(true);
    }

    // Reads the file from disk at each call. The result is a snapshot, so take it after the action
    // whose effect is to be checked.
    static platform::ini::IniFile settings()
    {
        platform::ini::IniFile ini;
        ini.load(DataFolder() + QStringLiteral("OrvanBackup.ini"));
        return ini;
    }

    // The window is never handed this object, yet its dialogs arrive here: constructing it is
    // enough to put it in place. As a fixture member it is there before a test opens a window.
    ScriptedDialogService m_dialogs;
};

} // namespace

TEST_F(BackupWindow, WithoutJobsAsksForANewOne)
{
    auto window = openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvan Backup"));
    EXPECT_EQ(window->spStatusText->text(), QStringLiteral("Click New to create a new backup job."));
    EXPECT_EQ(window->lvJobs->topLevelItemCount(), 0);
    EXPECT_TRUE(window->acNew->isEnabled());
    EXPECT_FALSE(window->acEdit->isEnabled());
    EXPECT_FALSE(window->acDelete->isEnabled());
    EXPECT_FALSE(window->acRun->isEnabled());
    EXPECT_EQ(window->lblTopStatus->text(), QStringLiteral("Backup"));

    // The actions and their keys belong to the window.
    struct Key
    {
        QAction* action;
        QKeySequence key;
    };
    // Tests with contains() because an action may carry further shortcuts besides the one listed.
    for (const Key& key : { Key { window->acNew, QKeySequence(Qt::CTRL | Qt::Key_N) },
             Key { window->acEdit, QKeySequence(Qt::Key_Return) },
             Key { window->acDelete, QKeySequence(Qt::Key_Delete) }, Key { window->acRun, QKeySequence(Qt::Key_F9) },
             Key { window->acSave, QKeySequence(Qt::CTRL | Qt::Key_S) },
             Key { window->acViewLog, QKeySequence(Qt::CTRL | Qt::Key_L) },
             Key { window->acRefresh, QKeySequence(Qt::Key_F5) } }) {
        // Qt only triggers a shortcut through a widget the action was added to, so having the
        // right key is not enough.
        EXPECT_TRUE(window->actions().contains(key.action)) << key.action->objectName().toStdString();
        EXPECT_TRUE(key.action->shortcuts().contains(key.key)) << key.action->objectName().toStdString();
    }

    // The tool bar's hint shows in the heading while the mouse is over an enabled button, and goes again.
    auto* newButton = window->spToolbar->findChild<TLxSkinSpeedButton*>(QStringLiteral("sbNew"));
    ASSERT_NE(newButton, nullptr);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // sendEvent delivers at once and leaves the event with the caller. The heading can be read on
    // the next line, and the same enter event serves again for the Run button.
    QApplication::sendEvent(newButton, &enter);
    EXPECT_EQ(window->lblTopStatus->text(), QStringLiteral("Create a new backup job"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(newButton, &leave);
    EXPECT_EQ(window->lblTopStatus->text(), QStringLiteral("Backup"));
    auto* runButton = window->spToolbar->findChild<TLxSkinSpeedButton*>(QStringLiteral("sbRun"));
    ASSERT_NE(runButton, nullptr);
    QApplication::sendEvent(runButton, &enter);
    EXPECT_EQ(window->lblTopStatus->text(), QStringLiteral("Backup")) << "a disabled button shows no hint";
}

TEST_F(BackupWindow, ListsEveryJobWithItsFoldersAndRunTimes)
{
    TLxBackup& docs = addScheduledJob(QStringLiteral("Docs"));
    // A second folder with a space in its name shows how the column joins paths: a comma between
    // them, and quotes around the one with the space.
    docs.BackupFileList << QStringLiteral("/home/anna/My Mail/");
    // The clock stands at 15 December, so the 14th is shown as "Yesterday", while the 12th for
    // Photos is shown as a full date. Docs has only a scheduled run and Photos only a manual one,
    // so both kinds must reach the same column.
    docs.LastScheduledBackup = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 14), QTime(23, 10, 5)));
    TLxBackup& photos = addJob(baDisabled, QStringLiteral("Photos"));
    photos.LastManualBackup = QDateTimeToDateTime(QDateTime(QDate(2026, 12, 12), QTime(9, 5, 1)));
    TLxBackup& music = addScheduledJob(QStringLiteral("Music"));
    TLxTaskSchedule schedule(testsupport::noRunner());
    // This is a second schedule object over the same store, so it is refreshed to pick up the
    // tasks that addScheduledJob wrote through its own.
    schedule.Refresh();
    schedule.SetJobTasksFlag(QStringLiteral("Music"), platform::tasks::TaskFlag::Disabled, true);
    music.BackupFileList = QStringList { QStringLiteral("/srv/music/") };
    ASSERT_TRUE(m_list.Save());

    TSkinModule skin { QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER), QStringLiteral("Orvan") };
    skin.LoadSkins();
    auto window = openWindow(&skin.sdMain);
    ASSERT_EQ(window->lvJobs->topLevelItemCount(), 3);
    // Two tasks compete for the next run: the full one is due on Sunday the 20th, the incremental
    // one today at noon. The column shows the earlier.
    EXPECT_EQ(row(*window, 0),
        (QStringList { QStringLiteral("Docs"), sourcePath("Docs") + QStringLiteral(",\"/home/anna/My Mail/\""),
            QStringLiteral("Yesterday at 23:10:05"), QStringLiteral("Today at 12:00:00") }));
    EXPECT_EQ(row(*window, 1),
        (QStringList { QStringLiteral("Photos"), sourcePath("Docs"), QStringLiteral("2026-12-12 09:05:01"),
            QStringLiteral("Not scheduled") }));
    EXPECT_EQ(row(*window, 2),
        (QStringList { QStringLiteral("Music"), QStringLiteral("/srv/music/"), QStringLiteral("Never"),
            QStringLiteral("Not scheduled") }))
        << "both tasks disabled";
    // With jobs in the list the status is a single space, not an empty text.
    EXPECT_EQ(window->spStatusText->text(), QStringLiteral(" "));
    EXPECT_FALSE(window->acEdit->isEnabled());

    select(*window, 0);
    // The selected job is the very object held in Jobs, not a copy, so the pointers can be
    // compared.
    EXPECT_EQ(window->SelectedJob(), window->Jobs->FindByName(QStringLiteral("Docs")));
    EXPECT_TRUE(window->acEdit->isEnabled());
    EXPECT_TRUE(window->acDelete->isEnabled());
    EXPECT_TRUE(window->acRun->isEnabled());
    EXPECT_TRUE(window->JobNameExists(QStringLiteral("Photos")));
    // Job names are compared with regard to case.
    EXPECT_FALSE(window->JobNameExists(QStringLiteral("photos")));

    // Two jobs for the picture, as a user has them.
    window->Jobs->Remove(window->Jobs->FindByName(QStringLiteral("Music")));
    window->UpdateList();
    window->resize(760, 300);
    select(*window, 0);
    testsupport::saveScreenshot(*window, "backup-main-window.png");
}

TEST_F(BackupWindow, AStoreThatCannotBeReadShowsNoNextRun)
{
    addScheduledJob(QStringLiteral("Docs"));
    ASSERT_TRUE(m_list.Save());
    // Another process holds the store's lock for longer than a reader waits.
    QLockFile lock(TaskStoreFolder() + QStringLiteral(".lock"));
    // Zero keeps age alone from making the lock count as stale for this object. The lock is a
    // file, so it also shuts out other lock objects within this same process.
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock());
    auto window = openWindow();
    // "n/a" says that the store could not be read. It differs from "Not scheduled", which says
    // that it was read and holds no active task for the job.
    EXPECT_EQ(row(*window, 0).at(3), QStringLiteral("n/a"));
    lock.unlock();
    // The lock must be released first. Refresh then reads the store anew, and the time appears
    // without reopening the window.
    window->acRefresh->trigger();
    EXPECT_EQ(row(*window, 0).at(3), QStringLiteral("Today at 12:00:00"));
}

TEST_F(BackupWindow, DeleteRenumbersTheJobsAndRemovesBothTasks)
{
    addScheduledJob(QStringLiteral("Docs"));
    addScheduledJob(QStringLiteral("Mail"));
    addScheduledJob(QStringLiteral("Music"));
    ASSERT_TRUE(m_list.Save());
    auto window = openWindow();
    select(*window, 1);

    m_dialogs.answer(foundation::mrNo);
    window->acDelete->trigger();
    EXPECT_EQ(window->lvJobs->topLevelItemCount(), 3);
    // Three jobs with two tasks each give six, so No has removed nothing from the store either.
    EXPECT_EQ(testsupport::storedTaskNames().size(), 6);

    m_dialogs.answer(foundation::mrYes);
    window->acDelete->trigger();
    ASSERT_EQ(m_dialogs.calls().size(), 2u);
    // The dialog service records the text with its placeholder unfilled and the job's name apart
    // in arg1, so the two are checked separately.
    EXPECT_EQ(m_dialogs.calls().at(1).text, QStringLiteral("Are you sure you want to delete the backup job \"%s\"?"));
    EXPECT_EQ(m_dialogs.calls().at(1).arg1, QStringLiteral("Mail"));
    EXPECT_EQ(m_dialogs.calls().at(1).dlgType, MsgDlgType::Confirmation);

    EXPECT_EQ(row(*window, 0).at(0), QStringLiteral("Docs"));
    EXPECT_EQ(row(*window, 1).at(0), QStringLiteral("Music"));
    const platform::ini::IniFile ini = settings();
    EXPECT_EQ(ini.value(QStringLiteral("TLxBackupList"), QStringLiteral("Count"), QString()), QStringLiteral("2"));
    // Sections are numbered by position. Music was job 2 and moves to TLxBackup1 once Mail is
    // gone; a gap in the numbers would not match the count of 2.
    EXPECT_EQ(
        ini.value(QStringLiteral("TLxBackup1"), QStringLiteral("BackupName"), QString()), QStringLiteral("Music"));
    // The comparison covers the order as well: for each job the full task comes before the
    // incremental one.
    EXPECT_EQ(testsupport::storedTaskNames(),
        (QStringList { FullTaskName(QStringLiteral("Docs")), IncrementalTaskName(QStringLiteral("Docs")),
            FullTaskName(QStringLiteral("Music")), IncrementalTaskName(QStringLiteral("Music")) }));
}

TEST_F(BackupWindow, AManualRunKeepsTheWindowOpenAndTheJobsInPlace)
{
    startServer();
    addJob(baDisabled, QStringLiteral("Docs"));
    ASSERT_TRUE(m_list.Save());
    auto window = openWindow();
    select(*window, 0);

    // Each field starts with the opposite of what is expected, so a value that was not recorded
    // fails the checks below.
    struct During
    {
        bool newEnabled = true;
        bool runEnabled = true;
        bool closed = true;
    } during;
    bool tried = false;
    // trigger() returns only when the run is over, so this callback is the place to look at the
    // window during it. It can be called many times; the flag limits the attempt to the first
    // call, or each further close() would raise one more message. Returning false lets the run
    // continue.
    m_views.cancel = [&](int, const QString&) {
        if (!tried) {
            tried = true;
            during.newEnabled = window->acNew->isEnabled();
            during.runEnabled = window->acRun->isEnabled();
            m_dialogs.answer(foundation::mrOk);
            window->close();
            // A refused close leaves the window visible, so visibility tells whether it was
            // closed.
            during.closed = !window->isVisible();
        }
        return false;
    };
    window->acRun->trigger();

    ASSERT_TRUE(tried);
    EXPECT_FALSE(during.newEnabled);
    EXPECT_FALSE(during.runEnabled);
    EXPECT_FALSE(during.closed);
    ASSERT_EQ(m_dialogs.calls().size(), 1u);
    EXPECT_EQ(m_dialogs.calls().at(0).text, QStringLiteral("Cannot close backup when manual backup is running."));
    EXPECT_EQ(m_dialogs.calls().at(0).dlgType, MsgDlgType::Information);
    EXPECT_EQ(remoteFiles().size(), 1) << "the run went on to its end";
    // The time of the manual run comes from the fixture's clock, 10:20:30.
    EXPECT_EQ(row(*window, 0).at(2), QStringLiteral("Today at 10:20:30"));
    EXPECT_TRUE(window->acRun->isEnabled());
    EXPECT_TRUE(window->close()) << "after the run the window closes";
}

TEST_F(BackupWindow, AJobWithoutAStoredPasswordAsksForItAtEveryRun)
{
    startServer();
    TLxBackup& job = addJob(baDisabled, QStringLiteral("Docs"));
    // The password is then left out of the saved settings. The window's own copy of the job,
    // loaded from there, has none, as the check on SelectedJob() confirms.
    job.StoreLxPassword = false;
    ASSERT_TRUE(m_list.Save());
    auto window = openWindow();
    select(*window, 0);
    ASSERT_TRUE(window->SelectedJob()->GetPassword().isEmpty());

    m_dialogs.cancelInput();
    window->acRun->trigger();
    // The question comes before the run starts, so after Cancel the view has not been called at
    // all.
    EXPECT_TRUE(m_views.calls.isEmpty()) << "Cancel ends the action";

    m_dialogs.answerInput(testsupport::FtpFixtureServer::defaultAccount().password);
    window->acRun->trigger();
    // The cancelled question counts too: entry 0 is the cancelled one, entry 1 the one that was
    // answered.
    ASSERT_EQ(m_dialogs.calls().size(), 2u);
    EXPECT_EQ(m_dialogs.calls().at(1).kind, Kind::Input);
    EXPECT_EQ(m_dialogs.calls().at(1).caption, QStringLiteral("Enter password for account"));
    EXPECT_EQ(m_dialogs.calls().at(1).text, QStringLiteral("Password"));
    EXPECT_EQ(m_dialogs.calls().at(1).passwordChar, QLatin1Char('*'));
    EXPECT_EQ(remoteFiles().size(), 1);

    const platform::ini::IniFile ini = settings();
    // The default "?" tells an absent key from an empty one: the key must be there, with nothing
    // in it.
    EXPECT_EQ(ini.value(QStringLiteral("TLxBackup0"), QStringLiteral("Password"), QStringLiteral("?")), QString());
    EXPECT_NE(
        ini.value(QStringLiteral("TLxBackup0"), QStringLiteral("LastManualBackup"), QString()), QStringLiteral("0"));

    // Cancelled again so that only the question is tested, without a second upload. The password
    // typed for the previous run must not have been kept in memory.
    m_dialogs.cancelInput();
    window->acRun->trigger();
    EXPECT_EQ(m_dialogs.calls().size(), 3u) << "asked again";
}

namespace {

// Another program saves the job: as the agent does after a run.
void saveFromAnotherProcess(const QString& job)
{
    // execute() blocks until the other program has ended, so the file is already changed when this
    // returns. An exit code other than 0 fails the calling test.
    EXPECT_EQ(
        QProcess::execute(QStringLiteral(ORVAN_BACKUP_PROBE), { QStringLiteral("bump"), job, QStringLiteral("1") }), 0);
}

const QString reloadQuestion
    = QStringLiteral("Backup settings were changed by an external application. Reload settings?");

} // namespace

TEST_F(BackupWindow, AnotherProgramsSaveIsOfferedForReloadOnce)
{
    addJob(baDisabled, QStringLiteral("Docs"));
    ASSERT_TRUE(m_list.Save());
    auto window = openWindow();
    EXPECT_EQ(row(*window, 0).at(2), QStringLiteral("Never"));

    // The poll finds the change by itself within its round of 5 s.
    saveFromAnotherProcess(QStringLiteral("Docs"));
    // Queuing the answer after the save is early enough: the poll is a timer, and it cannot fire
    // until qWaitFor runs the event loop.
    m_dialogs.answer(foundation::mrNo);
    // The 30 s are only an upper limit, with room for several rounds of the poll on a slow
    // machine. The wait ends as soon as the first dialog is recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs.calls().empty(); }, 30000));
    EXPECT_EQ(m_dialogs.calls().at(0).text, reloadQuestion);
    EXPECT_EQ(m_dialogs.calls().at(0).buttons, (foundation::MsgDlgButtons { MsgDlgBtn::Yes, MsgDlgBtn::No }));
    EXPECT_EQ(row(*window, 0).at(2), QStringLiteral("Never")) << "No keeps the jobs";
    // Calls the check directly instead of waiting for the timer. The file still differs from the
    // jobs in memory, but this change has been answered with No and is not offered again.
    window->Jobs->TimerCheckFile();
    EXPECT_EQ(m_dialogs.calls().size(), 1u) << "one question per change";

    // A new save is a new change, so the earlier No does not silence it.
    saveFromAnotherProcess(QStringLiteral("Docs"));
    m_dialogs.answer(foundation::mrYes);
    window->Jobs->TimerCheckFile();
    ASSERT_EQ(m_dialogs.calls().size(), 2u);
    // Dates are counted in days from 1899-12-30, so a stored value of 1 reads as midnight on
    // 1899-12-31.
    EXPECT_EQ(row(*window, 0).at(2), QStringLiteral("1899-12-31 00:00:00")) << "the other program's last run";
}

namespace {

// Notes whether the settings poll runs while each message is up.
class PollWatchingDialogs : public ScriptedDialogService
{
public:
    // Set by the test once the window exists. While it is null, each message is noted as false.
    const QTimer* poll = nullptr;
    // Gets one entry per message, so its length also tells how many messages were shown.
    QList<bool> pollActive;

    int messageDialog(QObject* Parent, const QString& Msg, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
        const QString& Arg1, const QString& Arg2) override
    {
        // The timer is sampled before the base class gives the scripted answer, which is the
        // moment when a user would be looking at the question.
        pollActive << (poll && poll->isActive());
        return ScriptedDialogService::messageDialog(Parent, Msg, DlgType, Buttons, Arg1, Arg2);
    }
};

} // namespace

TEST_F(BackupWindow, ThePollRestsWhileTheQuestionIsUp)
{
    addJob(baDisabled, QStringLiteral("Docs"));
    ASSERT_TRUE(m_list.Save());
    auto window = openWindow();
    // Created after m_dialogs, it takes over the dialogs for the rest of the test, so the answer
    // has to be queued here and not there.
    PollWatchingDialogs dialogs;
    dialogs.poll = &window->Jobs->Timer;
    // Shows that the poll was running beforehand. Without this, the false recorded below could
    // also mean that it had never started.
    ASSERT_TRUE(window->Jobs->Timer.isActive());

    saveFromAnotherProcess(QStringLiteral("Docs"));
    dialogs.answer(foundation::mrNo);
    window->Jobs->TimerCheckFile();
    // One entry with false means that there was one question and that the timer was stopped during
    // it.
    EXPECT_EQ(dialogs.pollActive, QList<bool> { false });
    EXPECT_TRUE(window->Jobs->Timer.isActive()) << "and runs again after the answer";

    // A double click on a row edits its job.
    QString edited;
    // Must be armed before the double click, because the modal editor holds up the test until it
    // closes. The callback closes it with Cancel, so the job stays as it was.
    testsupport::whenModal<TfrmEditBackup>([&](TfrmEditBackup& editor) {
        edited = editor.edBackupName->text();
        editor.btnCancel->click();
    });
    const QRect rowRect = window->lvJobs->visualItemRect(window->lvJobs->topLevelItem(0));
    // The item view accepts a double click only on the item that was pressed before it, so a plain
    // click comes first. Both go to the viewport, since visualItemRect gives its coordinates.
    QTest::mouseClick(window->lvJobs->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseDClick(window->lvJobs->viewport(), Qt::LeftButton, {}, rowRect.center());
    EXPECT_EQ(edited, QStringLiteral("Docs"));
}

TEST_F(BackupWindow, TheReloadQuestionWaitsForTheRunAndTheEditor)
{
    startServer();
    addJob(baDisabled, QStringLiteral("Docs"));
    addJob(baDisabled, QStringLiteral("Mail"));
    ASSERT_TRUE(m_list.Save());
    auto window = openWindow();
    select(*window, 0);

    // During a run.
    bool changed = false;
    m_views.cancel = [&](int, const QString&) {
        if (!changed) {
            changed = true;
            saveFromAnotherProcess(QStringLiteral("Mail"));
            // Forces the check in the middle of the run. The change must be remembered rather than
            // asked about or dropped, so that the question can follow afterwards.
            window->Jobs->TimerCheckFile();
        }
        return false;
    };
    // Queued before the run starts, but used only after it, when the postponed question appears.
    m_dialogs.answer(foundation::mrNo);
    window->acRun->trigger();
    ASSERT_TRUE(changed);
    ASSERT_EQ(m_dialogs.calls().size(), 1u) << "asked once the run had ended";
    EXPECT_EQ(m_dialogs.calls().at(0).text, reloadQuestion);
    EXPECT_EQ(remoteFiles().size(), 1);

    // During an edit: the editor's job stays in place until it closes.
    testsupport::whenModal<TfrmEditBackup>([&](TfrmEditBackup& editor) {
        saveFromAnotherProcess(QStringLiteral("Mail"));
        window->Jobs->TimerCheckFile();
        EXPECT_EQ(m_dialogs.calls().size(), 1u) << "no question while the editor is open";
        // Yes is queued while the editor is still open because the question follows its closing,
        // before acEdit->trigger() returns.
        m_dialogs.answer(foundation::mrYes);
        editor.btnCancel->click();
    });
    window->acEdit->trigger();
    ASSERT_EQ(m_dialogs.calls().size(), 2u);
    EXPECT_EQ(m_dialogs.calls().at(1).text, reloadQuestion);
    // Row 1 is Mail, the job the other program saved. Its new last run shows that the reload took
    // place after the editor had closed.
    EXPECT_EQ(row(*window, 1).at(2), QStringLiteral("1899-12-31 00:00:00"));
}

TEST_F(BackupWindow, ANewJobIsSavedWithTasksThatStartTheAgent)
{
    auto window = openWindow();
    // Fills in the editor as a user would. acNew->trigger() returns only after Save has closed it,
    // so the checks below see the finished job.
    testsupport::whenModal<TfrmEditBackup>([&](TfrmEditBackup& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("New Backup Job"));
        EXPECT_TRUE(editor.rbDisabled->isChecked());
        editor.edBackupName->setText(QStringLiteral("My Docs"));
        editor.AddFolder(sourcePath("Docs"));
        editor.edLxUsername->setText(QStringLiteral("alice"));
        editor.edLxPassword->setText(QStringLiteral("secret"));
        // Clicking the check box raises a message at once, so its answer has to be queued first.
        m_dialogs.answer(foundation::mrOk); // store the password
        editor.cbStorePassword->click();
        editor.rbDefault->setChecked(true);
        editor.btnSave->click();
    });
    window->acNew->trigger();

    ASSERT_EQ(window->lvJobs->topLevelItemCount(), 1);
    EXPECT_EQ(row(*window, 0).at(0), QStringLiteral("My Docs"));
    // The new job's start time is not set by this test, so it only checks that some next run is
    // shown.
    EXPECT_NE(row(*window, 0).at(3), QStringLiteral("Not scheduled"));
    const platform::ini::IniFile ini = settings();
    EXPECT_EQ(
        ini.value(QStringLiteral("TLxBackup0"), QStringLiteral("BackupName"), QString()), QStringLiteral("My Docs"));
    EXPECT_EQ(
        ini.value(QStringLiteral("TLxBackup0"), QStringLiteral("BackupAutomation"), QString()), QStringLiteral("1"));
    const auto full = testsupport::storedTask(FullTaskName(QStringLiteral("My Docs")));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->application, m_program.path() + QStringLiteral("OrvanBackupAgent"));
    // The quotes keep a name with a space as one argument: the agent gets My Docs and FULL, not
    // three words.
    EXPECT_EQ(full->parameters, QStringLiteral("\"My Docs\" FULL"));
    EXPECT_EQ(full->workingDirectory, m_program.path());
    EXPECT_TRUE(testsupport::storedTask(IncrementalTaskName(QStringLiteral("My Docs"))));
}

TEST(BackupProgram, ShowsTheJobsAndEndsWithTheWindow)
{
    testsupport::ProgramFolder program;
    {
        // These objects live only in this block. They are gone before LxBackupProgram sets up the
        // program, and the job reaches it through the saved file alone.
        foundation::ProgramObjects objects(foundation::Program::BackupProgram);
        TLxBackupList list;
        auto job = std::make_unique<TLxBackup>();
        job->BackupName = QStringLiteral("Docs");
        list.Add(std::move(job));
        ASSERT_TRUE(list.Save());
    }
    ScriptedDialogService dialogs;
    QStringList shown;
    QString title;
    // Runs only once an event loop turns, which happens inside LxBackupProgram. By then the window
    // is up; its title and rows are copied out because it no longer exists after the return.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Other top-level widgets may be around in the test process, so both the type and the
            // visibility are checked.
            if (auto* window = qobject_cast<TFormLxBackup*>(widget); window && window->isVisible()) {
                title = window->windowTitle();
                for (int i = 0; i < window->lvJobs->topLevelItemCount(); ++i)
                    shown << window->lvJobs->topLevelItem(i)->text(0);
                // Exit ends the program's event loop and lets LxBackupProgram return.
                window->acExit->trigger();
            }
        }
    });

    EXPECT_EQ(LxBackupProgram(dialogs), 0);
    EXPECT_EQ(title, QStringLiteral("Orvan Backup"));
    EXPECT_EQ(shown, QStringList { QStringLiteral("Docs") });
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("LxBackup"));
    // The service passed in was made the current one and stays so after the return, while the
    // program's own objects are gone.
    EXPECT_EQ(foundation::DialogService::instance(), &dialogs);
    EXPECT_EQ(foundation::ProgramObjects::current(), nullptr);
}
