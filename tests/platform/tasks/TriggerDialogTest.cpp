/*
 * Opens the trigger window on a known trigger, works its controls by object name and compares the
 * trigger it gives back field by field. Two tests build the dialog directly, one for the round
 * trip of a weekly trigger and one for the check of monthly days. The last goes through
 * editTaskTrigger and a store on disk, where the modal window has to be worked from a timer.
 */
#include "platform/tasks/ui/TriggerDialog.h"

#include "platform/tasks/TaskStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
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
    // For a weekly trigger the window shows typeWord0 as the interval and typeWord1 as the days;
    // typeWord2 has no control there and must come back as 5.
    t.typeWord0 = 1;
    t.typeWord1 = DayBit::Monday | DayBit::Friday;
    t.typeWord2 = 5;
    t.minutesDuration = 70000;
    t.minutesInterval = 30;
    t.reserved1 = 3;
    t.reserved2 = 4;
    t.randomMinutesInterval = 9;
    t.flags = TriggerFlag::KillAtDurationEnd;
    return t;
}

template<typename T>
T* child(QWidget& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. The
    // name is printed so that a renamed control is easy to find.
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

template<typename T>
T* child(QWidget& parent, const char* name)
{
    return child<T>(parent, QLatin1String(name));
}

void selectType(QWidget& dialog, TriggerType type)
{
    auto* box = child<QComboBox>(dialog, "typeBox");
    // Looks the entry up by the type number stored with it, so the order of the list does not
    // matter.
    box->setCurrentIndex(box->findData(quint32(type)));
}

void saveScreenshot(QWidget& widget, const char* name)
{
    // The build must define this macro as a string literal.
    const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

} // namespace

TEST(TriggerDialogTest, ShowsTheTriggerAndChangesOnlyWhatItShows)
{
    const TaskTrigger original = weeklyTrigger();
    TriggerDialog dialog(original, QStringLiteral("Orvan Backup - user1 - Docs.Incremental.job"));
    // Needed for the visibility checks: a child widget counts as visible only once its window is
    // shown.
    dialog.show();
    EXPECT_EQ(child<QComboBox>(dialog, "typeBox")->currentData().toUInt(), quint32(TriggerType::Weekly));
    EXPECT_EQ(child<QSpinBox>(dialog, "intervalBox")->value(), 1);
    EXPECT_TRUE(child<QCheckBox>(dialog, "dayBox1")->isChecked()); // Monday
    EXPECT_TRUE(child<QCheckBox>(dialog, "dayBox5")->isChecked()); // Friday
    EXPECT_FALSE(child<QCheckBox>(dialog, "dayBox7")->isChecked()); // Sunday
    EXPECT_EQ(child<QTimeEdit>(dialog, "startTimeEdit")->time(), QTime(12, 0));
    EXPECT_EQ(child<QDateEdit>(dialog, "beginDateEdit")->date(), QDate(2027, 1, 4));
    EXPECT_FALSE(child<QCheckBox>(dialog, "endDateBox")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dialog, "enabledBox")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(dialog, "monthDaysEdit")->isVisible());
    // Nothing changed, nothing differs.
    EXPECT_EQ(dialog.trigger(), original);
    saveScreenshot(dialog, "TriggerDialog");

    child<QCheckBox>(dialog, "dayBox7")->setChecked(true);
    child<QCheckBox>(dialog, "dayBox1")->setChecked(false);
    child<QSpinBox>(dialog, "intervalBox")->setValue(2);
    child<QTimeEdit>(dialog, "startTimeEdit")->setTime(QTime(18, 30));
    child<QCheckBox>(dialog, "endDateBox")->setChecked(true);
    child<QDateEdit>(dialog, "endDateEdit")->setDate(QDate(2027, 12, 31));
    child<QCheckBox>(dialog, "enabledBox")->setChecked(false);

    // Starts from the original, so the comparison also covers the fields the window does not show,
    // such as the reserved ones and the random interval.
    TaskTrigger expected = original;
    expected.typeWord0 = 2;
    expected.typeWord1 = DayBit::Friday | DayBit::Sunday;
    expected.startHour = 18;
    expected.startMinute = 30;
    expected.endYear = 2027;
    expected.endMonth = 12;
    expected.endDay = 31;
    // The stop flag was set before and has no part in the edits; it must survive next to the two
    // new flags.
    expected.flags = TriggerFlag::KillAtDurationEnd | TriggerFlag::HasEndDate | TriggerFlag::Disabled;
    EXPECT_EQ(dialog.trigger(), expected);
}

TEST(TriggerDialogTest, MonthlyDaysAreCheckedBeforeTheWindowCloses)
{
    TriggerDialog dialog(weeklyTrigger(), QStringLiteral("Task"));
    dialog.show();
    selectType(dialog, TriggerType::MonthlyDate);
    auto* days = child<QLineEdit>(dialog, "monthDaysEdit");
    EXPECT_TRUE(days->isVisible());
    // January is left alone, and the month mask of 1 at the end holds only if the switch of type
    // left it checked.
    for (int month = 2; month <= 12; ++month)
        child<QCheckBox>(dialog, QStringLiteral("monthBox%1").arg(month))->setChecked(false);

    // Commas and blanks both separate days, so the 32 is the only thing wrong with this text.
    days->setText(QStringLiteral("1, 15 32"));
    dialog.accept();
    // accept() must leave the window open and show the error instead of giving back a trigger with
    // a day that does not exist.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(child<QLabel>(dialog, "errorLabel")->isVisible());
    saveScreenshot(dialog, "TriggerDialogMonthly");

    days->setText(QStringLiteral("1, 15 31"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TaskTrigger trigger = dialog.trigger();
    EXPECT_EQ(trigger.triggerType, quint32(TriggerType::MonthlyDate));
    // Day n is bit n - 1 of a mask split over two 16-bit words: days 1 and 15 are bits 0 and 14 of
    // the low word, and day 31 is bit 30, which is bit 14 of the high word.
    EXPECT_EQ(trigger.typeWord0, (1u << 0) | (1u << 14));
    EXPECT_EQ(trigger.typeWord1, 1u << 14); // the 31st, in the high half of the day mask
    EXPECT_EQ(trigger.typeWord2, 1u); // January only
}

TEST(TriggerDialogTest, EditsAStoredTasksTrigger)
{
    QTemporaryDir dir;
    TaskStore store(dir.filePath(QStringLiteral("tasks")));
    WorkItem item;
    item.name = QStringLiteral("Orvan Backup - user1 - Docs.Full.job");
    item.application = QStringLiteral("/opt/orvan/OrvanBackupAgent");
    TaskTrigger second = weeklyTrigger();
    // A different hour tells the second trigger from the first, so an edit that reached the wrong
    // one would show.
    second.startHour = 20;
    item.triggers = { weeklyTrigger(), second };
    ASSERT_TRUE(store.create(item));

    bool seen = false;
    // editTaskTrigger does not return until its window closes, so the click is queued beforehand
    // and runs in the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TriggerDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A failed ASSERT leaves only the lambda, not the test; the flag shows that the window was
        // really found.
        seen = true;
        child<QTimeEdit>(*dialog, "startTimeEdit")->setTime(QTime(7, 15));
        child<QDialogButtonBox>(*dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(editTaskTrigger(store, item.name));
    EXPECT_TRUE(seen);

    const WorkItem saved = *store.load(item.name).item;
    ASSERT_EQ(saved.triggers.size(), 2);
    EXPECT_EQ(saved.triggers.at(0).startHour, 7);
    EXPECT_EQ(saved.triggers.at(0).startMinute, 15);
    EXPECT_EQ(saved.triggers.at(1), second);
    EXPECT_EQ(saved.application, item.application);

    // Cancelled: nothing is saved.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // Closing a dialog counts as rejecting it, so the call gives false and the whole stored task
    // must still equal the one saved before.
    EXPECT_FALSE(editTaskTrigger(store, item.name));
    EXPECT_EQ(*store.load(item.name).item, saved);
}
