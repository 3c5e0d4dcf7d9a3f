/*
 * Works the trigger editor and the schedule dialog through their child widgets, found by object
 * name, and checks the outcome in trigger structs or in a task store kept in a temporary folder.
 * Tests that call editTaskSchedule are held in its modal loop, so they first queue a callback with
 * whenShown, and that callback edits the fields and closes the dialog. Once the call returns they
 * load the task again, so that they compare what was saved and not what the dialog held. The tests
 * of refused input and of an empty schedule show a dialog directly and read its state between
 * clicks.
 */
#include "platform/tasks/ui/TaskScheduleDialog.h"

#include "platform/tasks/TaskStore.h"
#include "platform/tasks/TriggerEngine.h"
#include "platform/tasks/ui/TriggerEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform::tasks;

namespace {

// The incremental task of a job as the job editor makes it, with fields the window does not show set to values it
// must keep.
TaskTrigger weeklyTrigger()
{
    TaskTrigger t;
    t.beginYear = 2027;
    t.beginMonth = 1;
    t.beginDay = 4;
    t.startHour = 12;
    t.triggerType = quint32(TriggerType::Weekly);
    t.typeWord0 = 1;
    // For a weekly trigger typeWord0 is the interval and typeWord1 the mask of days, here Monday
    // and Friday. The begin date, 4 January 2027, is itself a Monday.
    t.typeWord1 = DayBit::Monday | DayBit::Friday;
    t.typeWord2 = 5;
    // More than 65535, so a count cut to 16 bits would come back as 4464.
    t.minutesDuration = 70000;
    t.minutesInterval = 30;
    t.reserved1 = 3;
    t.reserved2 = 4;
    t.randomMinutesInterval = 9;
    t.flags = TriggerFlag::KillAtDurationEnd;
    return t;
}

TaskTrigger onceTrigger(const QDate& date, int hour)
{
    // Fields not set here keep their defaults, so the start falls on the full hour and there is no
    // repetition and no end date.
    TaskTrigger t;
    t.beginYear = quint16(date.year());
    t.beginMonth = quint16(date.month());
    t.beginDay = quint16(date.day());
    t.startHour = quint16(hour);
    t.triggerType = quint32(TriggerType::Once);
    return t;
}

// Finds a widget by type and object name. The search goes through the whole tree below the parent,
// so the fields of the editor inside the dialog are found from the dialog too. EXPECT is used
// because ASSERT needs a function that returns void; the name in the message tells which widget
// was missing.
template <typename T> T* child(QWidget& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

template <typename T> T* child(QWidget& parent, const char* name)
{
    // QLatin1String converts to QString but not to const char*, so this calls the other overload
    // and not itself.
    return child<T>(parent, QLatin1String(name));
}

void selectType(QWidget& window, TriggerType type)
{
    auto* box = child<QComboBox>(window, "typeBox");
    // Looks the type up by its data, so the order of the entries does not matter. A type that is
    // not offered gives -1, which leaves the box with no selection.
    box->setCurrentIndex(box->findData(quint32(type)));
}

QStringList listed(QWidget& dialog)
{
    // Reads the model and not the painted view, so rows scrolled out of sight count as well.
    const QAbstractItemModel* model = child<QListView>(dialog, "triggerList")->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

void clickOk(QWidget& dialog)
{
    // click() emits its signal before it returns, so a test can look at the result or the error
    // label straight afterwards.
    child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

void saveScreenshot(QWidget& widget, const char* name)
{
    const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    // Saving a picture does not create folders. mkpath also succeeds when the folder is already
    // there, so every test can call it.
    QDir().mkpath(folder);
    // The rows a type hides are laid out anew on the next pass of the event loop; the picture needs them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

// Runs Act on the schedule window once editTaskSchedule shows it; Act closes it.
void whenShown(const std::function<void(TaskScheduleDialog&)>& act)
{
    // A timer of zero fires on the next pass of an event loop, which is the dialog's own once it
    // is open. So this must be called before editTaskSchedule, which does not return until the
    // dialog is closed. The callback is copied because it runs after this function has returned;
    // what it captures by reference must live until then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<TaskScheduleDialog*>(QApplication::activeModalWidget());
        // The cast gives null when no modal window is open or when it is another kind, such as a
        // message box. ASSERT then leaves only this lambda, and the callback does not run.
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

// Gives each test its own store in a temporary folder, so that tasks of the same name do not meet
// between tests.
class TaskScheduleWindow : public ::testing::Test
{
protected:
    WorkItem storedTask(const QList<TaskTrigger>& triggers)
    {
        WorkItem item;
        item.name = QStringLiteral("Orvan Backup - user1 - Docs.Full.job");
        item.application = QStringLiteral("/opt/orvan/OrvanBackupAgent");
        item.flags = TaskFlag::Interactive | TaskFlag::RunOnlyIfLoggedOn;
        item.triggers = triggers;
        EXPECT_TRUE(m_store.create(item));
        // Returns the task as it was built, which tests later compare with what the store holds.
        return item;
    }
    // A task that cannot be loaded becomes a default one without the stored triggers, so the size
    // checks in the tests fail before an element is read.
    WorkItem reloaded(const QString& name) { return m_store.load(name).item.value_or(WorkItem {}); }

    // Must stay above m_store: members are initialised in the order of declaration, and the store
    // takes its path from this folder.
    QTemporaryDir m_dir;
    TaskStore m_store { m_dir.filePath(QStringLiteral("tasks")) };
};

} // namespace

TEST(TriggerEditorTest, ShowsTheTriggerAndChangesOnlyWhatItShows)
{
    const TaskTrigger original = weeklyTrigger();
    TriggerEditor editor;
    editor.setTrigger(original);
    // A child of a window that was never shown reports isVisible() as false, so the checks of
    // visibility would mean nothing without this.
    editor.show();
    EXPECT_EQ(child<QComboBox>(editor, "typeBox")->currentData().toUInt(), quint32(TriggerType::Weekly));
    EXPECT_EQ(child<QSpinBox>(editor, "intervalBox")->value(), 1);
    EXPECT_TRUE(child<QCheckBox>(editor, "dayBox1")->isChecked()); // Monday
    EXPECT_TRUE(child<QCheckBox>(editor, "dayBox5")->isChecked()); // Friday
    EXPECT_FALSE(child<QCheckBox>(editor, "dayBox7")->isChecked()); // Sunday
    EXPECT_EQ(child<QTimeEdit>(editor, "startTimeEdit")->time(), QTime(12, 0));
    EXPECT_EQ(child<QDateEdit>(editor, "beginDateEdit")->date(), QDate(2027, 1, 4));
    EXPECT_FALSE(child<QCheckBox>(editor, "endDateBox")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(editor, "enabledBox")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(editor, "monthDaysEdit")->isVisible());
    // A repetition longer than a 16-bit count of minutes: 70000 minutes.
    EXPECT_TRUE(child<QCheckBox>(editor, "repeatBox")->isChecked());
    EXPECT_EQ(child<QSpinBox>(editor, "repeatIntervalBox")->value(), 30);
    // 1166 hours are 69960 minutes, and the 40 in the next box make up the 70000.
    EXPECT_EQ(child<QSpinBox>(editor, "repeatHoursBox")->value(), 1166);
    EXPECT_EQ(child<QSpinBox>(editor, "repeatMinutesBox")->value(), 40);
    EXPECT_TRUE(child<QCheckBox>(editor, "stopAtEndBox")->isChecked());
    // Nothing changed, nothing differs.
    EXPECT_EQ(editor.trigger(), original);

    child<QCheckBox>(editor, "dayBox7")->setChecked(true);
    child<QCheckBox>(editor, "dayBox1")->setChecked(false);
    child<QSpinBox>(editor, "intervalBox")->setValue(2);
    child<QTimeEdit>(editor, "startTimeEdit")->setTime(QTime(18, 30));
    child<QCheckBox>(editor, "endDateBox")->setChecked(true);
    child<QDateEdit>(editor, "endDateEdit")->setDate(QDate(2027, 12, 31));
    child<QCheckBox>(editor, "enabledBox")->setChecked(false);
    child<QCheckBox>(editor, "repeatBox")->setChecked(false);

    // Starts from the original so that fields without a widget, such as typeWord2, the reserved
    // ones and randomMinutesInterval, must come through the edits unchanged.
    TaskTrigger expected = original;
    expected.typeWord0 = 2;
    expected.typeWord1 = DayBit::Friday | DayBit::Sunday;
    expected.startHour = 18;
    expected.startMinute = 30;
    expected.endYear = 2027;
    expected.endMonth = 12;
    expected.endDay = 31;
    // Unticking the repetition clears both its length and its interval, but KillAtDurationEnd
    // stays set, as the flags below show.
    expected.minutesDuration = 0;
    expected.minutesInterval = 0;
    expected.flags = TriggerFlag::KillAtDurationEnd | TriggerFlag::HasEndDate | TriggerFlag::Disabled;
    EXPECT_EQ(editor.trigger(), expected);
}

TEST(TriggerEditorTest, EventKindsShowNoTimeAndKeepTheTimedFields)
{
    const TaskTrigger original = weeklyTrigger();
    for (const TriggerType type : { TriggerType::AtLogon, TriggerType::AtSystemStart, TriggerType::OnIdle }) {
        SCOPED_TRACE(int(type));
        // A fresh editor for each type, so that nothing chosen in the round before can hide a
        // mistake in this one.
        TriggerEditor editor;
        editor.setTrigger(original);
        editor.show();
        selectType(editor, type);
        for (const char* hidden : { "startTimeEdit", "repeatBox", "intervalBox", "dayBox1" })
            EXPECT_FALSE(child<QWidget>(editor, hidden)->isVisible()) << hidden;
        for (const char* shown : { "beginDateEdit", "endDateBox" })
            EXPECT_TRUE(child<QWidget>(editor, shown)->isVisible()) << shown;
        TaskTrigger expected = original;
        // Only the type differs. The start time, the repetition and the weekly words are hidden
        // but keep their values, so changing the type alone loses nothing.
        expected.triggerType = quint32(type);
        EXPECT_EQ(editor.trigger(), expected);

        // A stored event trigger reads back as it was.
        editor.setTrigger(expected);
        EXPECT_EQ(child<QComboBox>(editor, "typeBox")->currentData().toUInt(), quint32(type));
        EXPECT_EQ(editor.trigger(), expected);
    }

    // A type no scheduler knows stays as read, and the next trigger shown does not offer it.
    TaskTrigger unknown = original;
    unknown.triggerType = 12;
    TriggerEditor editor;
    editor.setTrigger(unknown);
    EXPECT_EQ(editor.trigger(), unknown);
    editor.setTrigger(original);
    // findData gives -1 when no entry has that value.
    EXPECT_EQ(child<QComboBox>(editor, "typeBox")->findData(12u), -1);
}

TEST_F(TaskScheduleWindow, ASecondTriggerWithARepetitionIsSavedAndTheEarlierRunsFirst)
{
    // Tomorrow, so that both 08:00 and 20:00 are still ahead at whatever hour the test runs.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const WorkItem item = storedTask({ onceTrigger(tomorrow, 20) });

    whenShown([&](TaskScheduleDialog& dialog) {
        EXPECT_EQ(listed(dialog).size(), 1);
        child<QPushButton>(dialog, "newButton")->click();
        EXPECT_EQ(listed(dialog).size(), 2);
        // The new trigger must be the selected row, because the edits below go to whichever
        // trigger is selected.
        EXPECT_EQ(child<QListView>(dialog, "triggerList")->currentIndex().row(), 1);
        selectType(dialog, TriggerType::Once);
        child<QDateEdit>(dialog, "beginDateEdit")->setDate(tomorrow);
        child<QTimeEdit>(dialog, "startTimeEdit")->setTime(QTime(8, 0));
        child<QCheckBox>(dialog, "repeatBox")->setChecked(true);
        child<QSpinBox>(dialog, "repeatIntervalBox")->setValue(30);
        child<QSpinBox>(dialog, "repeatHoursBox")->setValue(2);
        child<QSpinBox>(dialog, "repeatMinutesBox")->setValue(0);
        // The row follows the edits before OK is pressed, and 120 minutes are written as 2 hours.
        EXPECT_EQ(listed(dialog).at(1),
            QStringLiteral("2. At 08:00 on %1, every 30 minutes for 2 hours")
                .arg(tomorrow.toString(QStringLiteral("yyyy-MM-dd"))));
        EXPECT_TRUE(child<QLabel>(dialog, "nextRunLabel")->text().contains(QStringLiteral("08:00")));
        saveScreenshot(dialog, "TaskScheduleDialog");
        clickOk(dialog);
    });
    // True means that the user pressed OK and the task was saved; a cancelled dialog gives false.
    ASSERT_TRUE(editTaskSchedule(m_store, item.name));

    const WorkItem saved = reloaded(item.name);
    ASSERT_EQ(saved.triggers.size(), 2);
    EXPECT_EQ(saved.triggers.at(0), item.triggers.at(0));
    EXPECT_EQ(saved.triggers.at(1).minutesInterval, 30u);
    // 2 hours and 0 minutes from the two boxes are stored as one count of minutes.
    EXPECT_EQ(saved.triggers.at(1).minutesDuration, 120u);
    EXPECT_EQ(saved.application, item.application);
    EXPECT_EQ(saved.flags, item.flags);
    // The second trigger in the list gives the next run, since 08:00 comes before 20:00: the
    // earliest start counts, not the order of the rows.
    EXPECT_EQ(nextRunTime(saved, QDateTime::currentDateTime()), QDateTime(tomorrow, QTime(8, 0)));

    // Reopened, both are there as saved; deleting the first leaves the second, renumbered.
    whenShown([&](TaskScheduleDialog& dialog) {
        EXPECT_EQ(listed(dialog).size(), 2);
        EXPECT_EQ(dialog.item().triggers, saved.triggers);
        // The dialog opens with the first row selected, so this removes the trigger at 20:00.
        child<QPushButton>(dialog, "deleteButton")->click();
        EXPECT_EQ(listed(dialog),
            QStringList { QStringLiteral("1. At 08:00 on %1, every 30 minutes for 2 hours")
                              .arg(tomorrow.toString(QStringLiteral("yyyy-MM-dd"))) });
        // The editor must move on to the trigger that took the deleted one's place.
        EXPECT_EQ(child<QTimeEdit>(dialog, "startTimeEdit")->time(), QTime(8, 0));
        clickOk(dialog);
    });
    ASSERT_TRUE(editTaskSchedule(m_store, item.name));
    EXPECT_EQ(reloaded(item.name).triggers, QList<TaskTrigger> { saved.triggers.at(1) });
}

// A trigger changed from once next month to at logon keeps its begin date; the window shows it, so that the user
// sees why the task does not start yet, and can move it.
TEST_F(TaskScheduleWindow, AnEventTriggerShowsAndSavesItsDates)
{
    const QDate today = QDate::currentDate();
    // addMonths shortens to the last day of a shorter month, so 31 January gives the end of
    // February. The check inside the callback computes the date the same way and therefore agrees.
    const WorkItem item = storedTask({ onceTrigger(today.addMonths(1), 9) });

    whenShown([&](TaskScheduleDialog& dialog) {
        selectType(dialog, TriggerType::AtLogon);
        auto* begin = child<QDateEdit>(dialog, "beginDateEdit");
        EXPECT_TRUE(begin->isVisible());
        EXPECT_EQ(begin->date(), today.addMonths(1));
        EXPECT_FALSE(child<QTimeEdit>(dialog, "startTimeEdit")->isVisible());
        begin->setDate(today);
        child<QCheckBox>(dialog, "endDateBox")->setChecked(true);
        child<QDateEdit>(dialog, "endDateEdit")->setDate(today.addDays(7));
        saveScreenshot(dialog, "TaskScheduleDialogLogonDates");
        clickOk(dialog);
    });
    ASSERT_TRUE(editTaskSchedule(m_store, item.name));

    const WorkItem saved = reloaded(item.name);
    ASSERT_EQ(saved.triggers.size(), 1);
    const TaskTrigger& logon = saved.triggers.at(0);
    EXPECT_EQ(logon.triggerType, quint32(TriggerType::AtLogon));
    EXPECT_EQ(QDate(logon.beginYear, logon.beginMonth, logon.beginDay), today);
    EXPECT_EQ(QDate(logon.endYear, logon.endMonth, logon.endDay), today.addDays(7));
    // The end date is marked by this flag as well as by its three fields, so both are checked.
    EXPECT_TRUE(logon.flags & TriggerFlag::HasEndDate);
    EXPECT_EQ(logon.startHour, 9) << "the time stays as stored";
    // With the begin date moved to today the logon trigger is already in force and is listed among
    // the event kinds.
    EXPECT_EQ(eventKinds(saved, QDateTime::currentDateTime()), QList<TriggerType> { TriggerType::AtLogon });
}

TEST_F(TaskScheduleWindow, KeepsWhatChangedInTheStoreWhileOpenAndSavesNothingOnCancel)
{
    TaskTrigger second = weeklyTrigger();
    // Differs from the first trigger only in its hour, so an edit saved to the wrong row would
    // show.
    second.startHour = 20;
    const WorkItem item = storedTask({ weeklyTrigger(), second });

    TaskRunState ran;
    ran.lastStart = QDateTime(QDate(2027, 1, 4), QTime(12, 0));
    ran.lastExitCode = 0;
    whenShown([&](TaskScheduleDialog& dialog) {
        child<QTimeEdit>(dialog, "startTimeEdit")->setTime(QTime(7, 15));
        // The runner records a start, and another editor disables the task, meanwhile.
        ASSERT_TRUE(m_store.setRunState(item.name, ran));
        // This copy dates from before the run was recorded and so lacks it. The run state expected
        // below therefore has to survive this save as well as the dialog's own.
        WorkItem disabled = item;
        disabled.flags |= TaskFlag::Disabled;
        ASSERT_TRUE(m_store.save(disabled));
        clickOk(dialog);
    });
    EXPECT_TRUE(editTaskSchedule(m_store, item.name));

    const WorkItem saved = reloaded(item.name);
    ASSERT_EQ(saved.triggers.size(), 2);
    // The triggers come from the dialog, while the run state and the Disabled flag come from the
    // store as it stood when OK was pressed. Writing back the whole task as read on opening would
    // undo both.
    EXPECT_EQ(saved.triggers.at(0).startHour, 7);
    EXPECT_EQ(saved.triggers.at(0).startMinute, 15);
    EXPECT_EQ(saved.triggers.at(1), second);
    EXPECT_EQ(saved.runState, ran);
    EXPECT_TRUE(saved.flags & TaskFlag::Disabled);

    whenShown([](TaskScheduleDialog& dialog) {
        child<QPushButton>(dialog, "deleteButton")->click();
        // The deletion exists only in the dialog's own copy, so rejecting it must leave the stored
        // task equal in every field.
        dialog.reject();
    });
    EXPECT_FALSE(editTaskSchedule(m_store, item.name));
    EXPECT_EQ(reloaded(item.name), saved);

    // A task that is gone is told, not made anew.
    EXPECT_TRUE(m_store.remove(item.name));
    // whenShown would not do here, since it fails the test when the modal window is not a schedule
    // dialog. This closes whichever modal window is open, so that the call below can return.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_FALSE(editTaskSchedule(m_store, item.name));
    EXPECT_FALSE(m_store.exists(item.name));
}

TEST_F(TaskScheduleWindow, AnIdleTriggerEditsTheTasksIdleWaitWhichIsSavedWithTheRest)
{
    const WorkItem item = storedTask({ weeklyTrigger() });
    // The idle wait belongs to the task and not to a trigger, so it is there with its default of
    // 10 minutes even though no idle trigger exists yet.
    ASSERT_EQ(reloaded(item.name).idleMinutes, 10);
    const auto selectRow = [](QWidget& dialog, int row) {
        auto* list = child<QListView>(dialog, "triggerList");
        list->setCurrentIndex(list->model()->index(row, 0));
    };

    TaskRunState ran;
    ran.lastStart = QDateTime(QDate(2027, 1, 4), QTime(12, 0));
    ran.lastExitCode = 1;
    whenShown([&](TaskScheduleDialog& dialog) {
        EXPECT_FALSE(child<QSpinBox>(dialog, "idleMinutesBox")->isVisible()) << "a weekly trigger waits for no idle";
        child<QPushButton>(dialog, "newButton")->click();
        selectType(dialog, TriggerType::OnIdle);
        // Both pointers are used again after the row has changed, so the boxes must be the same
        // widgets throughout and not be made anew for each row.
        auto* minutes = child<QSpinBox>(dialog, "idleMinutesBox");
        auto* deadline = child<QSpinBox>(dialog, "idleDeadlineBox");
        EXPECT_TRUE(minutes->isVisible());
        EXPECT_EQ(minutes->value(), 10);
        EXPECT_EQ(deadline->value(), 60);
        minutes->setValue(25);
        deadline->setValue(90);
        // Another row and back: the values are the task's, not lost with the row shown.
        selectRow(dialog, 0);
        selectRow(dialog, 1);
        EXPECT_EQ(minutes->value(), 25);
        EXPECT_EQ(deadline->value(), 90);
        saveScreenshot(dialog, "TaskScheduleDialogIdle");
        // A run recorded while the dialog is open must not be lost when the idle wait is saved.
        ASSERT_TRUE(m_store.setRunState(item.name, ran));
        clickOk(dialog);
    });
    ASSERT_TRUE(editTaskSchedule(m_store, item.name));

    const WorkItem saved = reloaded(item.name);
    ASSERT_EQ(saved.triggers.size(), 2);
    EXPECT_EQ(saved.triggers.at(1).triggerType, quint32(TriggerType::OnIdle));
    EXPECT_EQ(saved.idleMinutes, 25);
    EXPECT_EQ(saved.idleDeadlineMinutes, 90);
    EXPECT_EQ(saved.runState, ran);
    EXPECT_EQ(saved.application, item.application);

    // Reopened, the idle trigger shows the saved wait; a change cancelled is not saved.
    whenShown([&](TaskScheduleDialog& dialog) {
        // The dialog opens on the first row, which is the weekly trigger, so the idle row has to
        // be selected before its boxes are read.
        selectRow(dialog, 1);
        EXPECT_EQ(child<QSpinBox>(dialog, "idleMinutesBox")->value(), 25);
        EXPECT_EQ(child<QSpinBox>(dialog, "idleDeadlineBox")->value(), 90);
        child<QSpinBox>(dialog, "idleMinutesBox")->setValue(5);
        dialog.reject();
    });
    EXPECT_FALSE(editTaskSchedule(m_store, item.name));
    EXPECT_EQ(reloaded(item.name), saved);
}

TEST_F(TaskScheduleWindow, RefusesOkWhileATriggerCannotBeSaved)
{
    const WorkItem item = storedTask({ weeklyTrigger(), onceTrigger(QDate(2027, 3, 1), 9) });
    // Built directly from the task and shown without a modal loop, so the test can press OK
    // several times and look at the dialog in between. No store takes part; the edits are read
    // from dialog.item().
    TaskScheduleDialog dialog(item);
    dialog.show();
    auto* list = child<QListView>(dialog, "triggerList");
    auto* error = child<QLabel>(dialog, "errorLabel");

    // Days of the month that are not days.
    list->setCurrentIndex(list->model()->index(1, 0));
    selectType(dialog, TriggerType::MonthlyDate);
    auto* days = child<QLineEdit>(dialog, "monthDaysEdit");
    EXPECT_TRUE(days->isVisible());
    // Commas and spaces both separate days. 32 is the entry that makes the text invalid.
    days->setText(QStringLiteral("1, 15 32"));
    clickOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(error->isVisible());
    saveScreenshot(dialog, "TaskScheduleDialogMonthly");
    days->setText(QStringLiteral("1, 15 31"));
    // Correcting the text takes the message away at once, without another OK.
    EXPECT_FALSE(error->isVisible());
    const TaskTrigger monthly = dialog.item().triggers.at(1);
    // Day n is bit n - 1 of a mask split over two 16-bit words. Days 1 and 15 are bits 0 and 14 of
    // the low word; day 31 is bit 30, which is bit 14 of the high word.
    EXPECT_EQ(monthly.typeWord0, (1u << 0) | (1u << 14));
    EXPECT_EQ(monthly.typeWord1, 1u << 14); // the 31st, in the high half of the day mask

    // A repetition no longer than its interval, on the other row: OK selects that row and says why.
    list->setCurrentIndex(list->model()->index(0, 0));
    child<QSpinBox>(dialog, "repeatHoursBox")->setValue(0);
    // The interval of this trigger is 30 minutes, so a length of 30 is just too short. The last
    // step sets 31, the smallest length that passes.
    child<QSpinBox>(dialog, "repeatMinutesBox")->setValue(30);
    // Moves away from the faulty row, so that OK has to check every trigger and not only the one
    // on show.
    list->setCurrentIndex(list->model()->index(1, 0));
    clickOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(error->text(), QStringLiteral("The repetition must last longer than the minutes between its starts."));
    saveScreenshot(dialog, "TaskScheduleDialogRefused");

    // Longer than a repetition runs.
    child<QSpinBox>(dialog, "repeatHoursBox")->setValue(366 * 24);
    clickOk(dialog);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(error->text(), QStringLiteral("A repetition lasts at most 8784 hours (366 days)."));
    saveScreenshot(dialog, "TaskScheduleDialogTooLong");

    child<QSpinBox>(dialog, "repeatHoursBox")->setValue(0);
    child<QSpinBox>(dialog, "repeatMinutesBox")->setValue(31);
    clickOk(dialog);
    // Both rows are valid now: 31 minutes are longer than the interval of 30, and the days 1, 15
    // and 31 exist.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(TaskScheduleWindow, ATaskWithoutTriggersSaysSoAndGetsOneWithNew)
{
    TaskScheduleDialog dialog(storedTask({}));
    dialog.show();
    EXPECT_TRUE(child<QLabel>(dialog, "noTriggerLabel")->isVisible());
    // Without a trigger there is nothing to edit, so a label takes the editor's place and Delete
    // is disabled.
    EXPECT_FALSE(child<TriggerEditor>(dialog, "TriggerEditor")->isVisible());
    EXPECT_FALSE(child<QPushButton>(dialog, "deleteButton")->isEnabled());
    EXPECT_EQ(child<QLabel>(dialog, "nextRunLabel")->text(), QStringLiteral("Never"));
    saveScreenshot(dialog, "TaskScheduleDialogEmpty");

    child<QPushButton>(dialog, "newButton")->click();
    EXPECT_FALSE(child<QLabel>(dialog, "noTriggerLabel")->isVisible());
    EXPECT_TRUE(child<TriggerEditor>(dialog, "TriggerEditor")->isVisible());
    selectType(dialog, TriggerType::AtLogon);
    EXPECT_EQ(listed(dialog), QStringList { QStringLiteral("1. At logon") });
    // A logon has no time that can be computed, so the label names the event instead.
    EXPECT_EQ(child<QLabel>(dialog, "nextRunLabel")->text(), QStringLiteral("At logon"));
    saveScreenshot(dialog, "TaskScheduleDialogLogon");
}
