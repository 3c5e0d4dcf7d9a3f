/*
 * Checks the list model that shows a task's triggers as numbered sentences and edits them. Small
 * builders make a valid trigger and change a few of its fields; the tests pass it to the model's
 * static functions for describing, validating and parsing, or put it in a work item from which a
 * model is built. Two tests build such models: one edits a single model step by step and watches
 * its change signal, the other makes a fresh model for each question about the next run. Because
 * the expected texts hold English day and month names, the default locale is fixed around each
 * test.
 */
#include "platform/tasks/TriggerListModel.h"
#include "tests/support/TestPrinters.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace platform::tasks;

namespace {

// The begin is Monday 2027-01-04 at 09:05, which the expected sentences rely on. What the three
// words mean depends on the type. Daily takes the number of days in word0. Weekly takes the number
// of weeks in word0 and the weekday bits in word1. MonthlyDate takes the low and high halves of
// the day mask in word0 and word1, and the months in word2. MonthlyDayOfWeek takes the week, the
// weekday bits and the months.
TaskTrigger trigger(TriggerType type, quint16 word0 = 0, quint16 word1 = 0, quint16 word2 = 0)
{
    TaskTrigger t;
    t.beginYear = 2027;
    t.beginMonth = 1;
    t.beginDay = 4;
    t.startHour = 9;
    t.startMinute = 5;
    t.triggerType = quint32(type);
    t.typeWord0 = word0;
    t.typeWord1 = word1;
    t.typeWord2 = word2;
    return t;
}

TaskTrigger repeated(TaskTrigger t, quint32 interval, quint32 duration)
{
    t.minutesInterval = interval;
    t.minutesDuration = duration;
    return t;
}

// Replaces the flags rather than adding to them, so flags set earlier on the trigger are lost. The
// end date is written whether or not HasEndDate is among the flags, which lets a test store an end
// date that must be ignored. Without a valid date the end fields stay as they were.
TaskTrigger withFlags(TaskTrigger t, quint32 flags, const QDate& end = {})
{
    t.flags = flags;
    if (end.isValid()) {
        t.endYear = quint16(end.year());
        t.endMonth = quint16(end.month());
        t.endDay = quint16(end.day());
    }
    return t;
}

// The name is only printed when a check fails. The expected text is read by the describing test
// alone; the validation test leaves it empty and pairs the case with its own expected message.
struct Case
{
    const char* name;
    TaskTrigger trigger;
    const char* expected;
};

// The default locale is global to the process, so it is set before each test and put back to the
// system's afterwards; otherwise tests that run later would inherit the C locale.
class TriggerListModelTest : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST_F(TriggerListModelTest, DescribesEveryKindInOneSentence)
{
    const quint16 monFri = DayBit::Monday | DayBit::Friday;
    // Day masks have day 1 in bit 0. For the 31st, 0x4000 in the high half is bit 14 + 16 = 30,
    // and 0x0001 in the low half is day 1, hence "day 1, 31"; the month mask 0x0003 gives Jan and
    // Feb. An empty mask must be spelled out as "no day" or "no month", while the full month mask
    // 0xfff reads "every month".
    const std::vector<Case> cases {
        { "once: the begin date is its day", trigger(TriggerType::Once), "At 09:05 on 2027-01-04" },
        { "daily, one day", trigger(TriggerType::Daily, 1), "At 09:05 every day, starting 2027-01-04" },
        { "daily, every third day", trigger(TriggerType::Daily, 3), "At 09:05 every 3 days, starting 2027-01-04" },
        { "weekly", trigger(TriggerType::Weekly, 2, monFri),
            "At 09:05 every Mon, Fri of every 2 weeks, starting 2027-01-04" },
        // The job's incremental default: a weekly trigger without a day.
        { "weekly without a day", trigger(TriggerType::Weekly, 1, 0),
            "At 09:05 on no day of every week, starting 2027-01-04" },
        { "monthly by date, the 31st in the high half", trigger(TriggerType::MonthlyDate, 0x0001, 0x4000, 0x0003),
            "At 09:05 on day 1, 31 of Jan, Feb, starting 2027-01-04" },
        { "monthly by date, no day", trigger(TriggerType::MonthlyDate, 0, 0, 0xfff),
            "At 09:05 on no day of every month, starting 2027-01-04" },
        { "monthly by weekday", trigger(TriggerType::MonthlyDayOfWeek, WhichWeek::Last, DayBit::Sunday, 0xfff),
            "At 09:05 on the last Sun of every month, starting 2027-01-04" },
        { "monthly by weekday, second week, no month", trigger(TriggerType::MonthlyDayOfWeek, 2, monFri, 0),
            "At 09:05 on the second Mon, Fri of no month, starting 2027-01-04" },
        { "repeated for hours and minutes", repeated(trigger(TriggerType::Daily, 1), 15, 90),
            "At 09:05 every day, starting 2027-01-04, every 15 minutes for 1 hour 30 minutes" },
        { "repeated every minute for whole hours", repeated(trigger(TriggerType::Once), 1, 120),
            "At 09:05 on 2027-01-04, every minute for 2 hours" },
        { "an end date and disabled",
            withFlags(
                trigger(TriggerType::Daily, 1), TriggerFlag::HasEndDate | TriggerFlag::Disabled, QDate(2027, 12, 31)),
            "At 09:05 every day, starting 2027-01-04, until 2027-12-31 (disabled)" },
        { "an end date without its flag is not one", withFlags(trigger(TriggerType::Daily, 1), 0, QDate(2027, 2, 1)),
            "At 09:05 every day, starting 2027-01-04" },
        // Events have no time: their stored time, dates and repetition say nothing.
        { "at logon", repeated(trigger(TriggerType::AtLogon), 10, 60), "At logon" },
        { "at system start", trigger(TriggerType::AtSystemStart), "At system start" },
        { "when idle", trigger(TriggerType::OnIdle), "When the computer is idle" },
        { "a type no scheduler knows", trigger(TriggerType(9)), "Of type 9, which this scheduler does not run" },
        { "a stored time that is no time",
            [] {
                // One bad field is enough to spoil each part: hour 25 the time, month 13 the date.
                // The minute and the day stay valid.
                TaskTrigger t = trigger(TriggerType::Once);
                t.startHour = 25;
                t.beginMonth = 13;
                return t;
            }(),
            "At no valid time on no valid date" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TriggerListModel::describe(c.trigger), QLatin1String(c.expected)) << c.name;
}

TEST_F(TriggerListModelTest, TellsWhyATriggerCannotBeSaved)
{
    const QString endBeforeBegin = QStringLiteral("The end date is before the start date.");
    const QString noInterval = QStringLiteral("A repeated task needs the minutes between its starts.");
    const QString tooShort = QStringLiteral("The repetition must last longer than the minutes between its starts.");
    const QString tooLong = QStringLiteral("A repetition lasts at most 8784 hours (366 days).");
    // 527040 minutes, the same span as the 8784 hours in the message. It is the longest duration
    // accepted; 527041 is refused.
    const quint32 days366 = 366 * 24 * 60;
    // An empty message means that the trigger can be saved. Interval and duration both zero mean
    // no repetition, so the plain daily trigger passes. With only one of them set, the message
    // depends on which is missing: 0 for 60 minutes lacks the interval, while 10 for 0 minutes
    // counts as too short. The duration must exceed the interval, so 10 for 11 passes and 10 for
    // 10 does not. 0xffffffff must be compared as unsigned: taken as -1 it would be too short
    // instead of too long.
    const std::vector<std::pair<Case, QString>> cases {
        { { "plain daily", trigger(TriggerType::Daily, 1), "" }, {} },
        { { "repetition shorter than its duration", repeated(trigger(TriggerType::Daily, 1), 10, 11), "" }, {} },
        { { "repetition as long as its duration", repeated(trigger(TriggerType::Daily, 1), 10, 10), "" }, tooShort },
        { { "a duration without an interval", repeated(trigger(TriggerType::Weekly, 1), 0, 60), "" }, noInterval },
        { { "an interval without a duration", repeated(trigger(TriggerType::Once), 10, 0), "" }, tooShort },
        // The engine repeats for 366 days at most: a longer duration would not run as shown.
        { { "repeated for 366 days", repeated(trigger(TriggerType::Daily, 1), 60, days366), "" }, {} },
        { { "repeated a minute longer", repeated(trigger(TriggerType::Daily, 1), 60, days366 + 1), "" }, tooLong },
        { { "the longest 32-bit duration", repeated(trigger(TriggerType::Once), 1, 0xffffffff), "" }, tooLong },
        { { "ends the day it begins",
              withFlags(trigger(TriggerType::Daily, 1), TriggerFlag::HasEndDate, QDate(2027, 1, 4)), "" },
            {} },
        { { "ends before it begins",
              withFlags(trigger(TriggerType::Daily, 1), TriggerFlag::HasEndDate, QDate(2027, 1, 3)), "" },
            endBeforeBegin },
        { { "an earlier end date that is not set", withFlags(trigger(TriggerType::Daily, 1), 0, QDate(2027, 1, 3)),
              "" },
            {} },
        // The fields an event does not use are kept, not judged.
        { { "an event with a stored repetition", repeated(trigger(TriggerType::AtLogon), 10, 5), "" }, {} },
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ(TriggerListModel::problem(c.trigger), expected) << c.name;
}

TEST_F(TriggerListModelTest, ReadsAndWritesTheDaysOfTheMonth)
{
    // An empty text is a valid mask without days, whereas nullopt means that the text cannot be
    // read. Spaces, commas and semicolons all separate days, and a repeated day sets its bit once.
    // Day n becomes bit n - 1, so 15 sets bit 14. Numbers outside 1 to 31 and ranges such as "1-3"
    // make the whole text unreadable.
    const std::vector<std::pair<const char*, std::optional<quint32>>> cases {
        { "", 0u },
        { "1", 1u },
        { " 1, 15;31 ", (1u << 0) | (1u << 14) | (1u << 30) },
        { "1 1", 1u },
        { "0", std::nullopt },
        { "32", std::nullopt },
        { "1-3", std::nullopt },
        { "x", std::nullopt },
    };
    for (const auto& [text, mask] : cases)
        EXPECT_EQ(TriggerListModel::parseMonthDays(QLatin1String(text)), mask) << text;
    EXPECT_EQ(TriggerListModel::monthDaysText((1u << 0) | (1u << 30)), QStringLiteral("1, 31"));
    // 0x7fffffff has bits 0 to 30 set, one for each possible day, so the written form of every day
    // must read back unchanged.
    EXPECT_EQ(TriggerListModel::parseMonthDays(TriggerListModel::monthDaysText(0x7fffffff)), 0x7fffffffu);
}

TEST_F(TriggerListModelTest, RowsFollowAddsChangesAndDeletesAndKeepTheRestOfTheTask)
{
    // The name, flags and process id have nothing to do with triggers. They are set so that the
    // last check can tell whether editing the list loses them.
    WorkItem item;
    item.name = QStringLiteral("Task");
    item.flags = TaskFlag::RunOnlyIfLoggedOn;
    item.runState.processId = 42;
    item.triggers = { trigger(TriggerType::Once), trigger(TriggerType::AtLogon) };
    TriggerListModel model(item);
    // The spy counts over the whole test, so the sizes checked below are running totals.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto rows = [&model] {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row).data().toString();
        return texts;
    };
    EXPECT_EQ(rows(), (QStringList { QStringLiteral("1. At 09:05 on 2027-01-04"), QStringLiteral("2. At logon") }));

    // Returns the row of the new trigger, counted from 0, while the text numbers it from 1. The
    // new trigger is daily at 12:00 from the given date.
    EXPECT_EQ(model.addTrigger(QDate(2027, 5, 6)), 2);
    EXPECT_EQ(rows().at(2), QStringLiteral("3. At 12:00 every day, starting 2027-05-06"));

    model.setTrigger(1, model.trigger(1)); // the same: nothing to tell
    EXPECT_EQ(changed.size(), 0);
    model.setTrigger(1, trigger(TriggerType::AtSystemStart));
    EXPECT_EQ(changed.size(), 1);

    // Deleting the first renumbers the others.
    model.removeTrigger(0);
    EXPECT_EQ(rows(),
        (QStringList {
            QStringLiteral("1. At system start"), QStringLiteral("2. At 12:00 every day, starting 2027-05-06") }));
    // The number is part of each row's text, so removing a row also changes the rows that stay. A
    // view would not read those again on the removal alone; the second signal spans them, from row
    // 0 to row 1.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.last().at(1).value<QModelIndex>().row(), 1);

    // Comparing whole items covers the fields outside the trigger list too. The added trigger is
    // taken from the model, since its defaults are the model's choice.
    WorkItem expected = item;
    expected.triggers = { trigger(TriggerType::AtSystemStart), model.trigger(1) };
    EXPECT_EQ(model.item(), expected);
}

TEST_F(TriggerListModelTest, NextRunIsATimeAnEventOrNever)
{
    const QDateTime now(QDate(2027, 1, 1), QTime(10, 0));
    WorkItem item;
    // Builds a new model on each call, so that changes made to the item in between are seen.
    const auto nextRun = [&item, &now] { return TriggerListModel(item).nextRunText(now); };
    EXPECT_EQ(nextRun(), QStringLiteral("Never"));

    // An event counts from its begin date to its end date, as the runner watches for it.
    const auto since = [](TriggerType type, const QDate& begin, quint32 flags = 0, const QDate& end = {}) {
        // The builder's begin date, 2027-01-04, lies after now, which would keep any event from
        // counting. It is therefore replaced by the date given.
        TaskTrigger t = withFlags(trigger(type), flags, end);
        t.beginYear = quint16(begin.year());
        t.beginMonth = quint16(begin.month());
        t.beginDay = quint16(begin.day());
        return t;
    };
    const QDate lastMonth(2026, 12, 1);
    // Each trigger fails for one reason only, and the two dates miss today, 2027-01-01, by a
    // single day.
    const std::vector<std::pair<const char*, QList<TaskTrigger>>> noEvent {
        { "disabled", { since(TriggerType::AtLogon, lastMonth, TriggerFlag::Disabled) } },
        { "begins after today", { since(TriggerType::OnIdle, QDate(2027, 1, 2)) } },
        { "ended yesterday", { since(TriggerType::AtLogon, lastMonth, TriggerFlag::HasEndDate, QDate(2026, 12, 31)) } },
    };
    for (const auto& [name, triggers] : noEvent) {
        item.triggers = triggers;
        EXPECT_EQ(nextRun(), QStringLiteral("Never")) << name;
    }
    // The first event begins tomorrow and is passed over. The second ends today and still counts,
    // as the end date is included.
    item.triggers = { since(TriggerType::OnIdle, QDate(2027, 1, 2)),
        since(TriggerType::AtLogon, lastMonth, TriggerFlag::HasEndDate, now.date()) };
    EXPECT_EQ(nextRun(), QStringLiteral("At logon")) << "ends today";
    item.triggers = { since(TriggerType::AtLogon, lastMonth, TriggerFlag::Disabled),
        since(TriggerType::AtSystemStart, now.date()) };
    EXPECT_EQ(nextRun(), QStringLiteral("At system start")) << "the first enabled event";

    // A time wins over an event; the earliest of the times.
    item.triggers << trigger(TriggerType::Daily, 1) << trigger(TriggerType::Once);
    // The once trigger moves to 2027-01-02 at 08:05, keeping the builder's minute. That is before
    // the daily trigger's first start on 2027-01-04 at 09:05, and it also wins over the system
    // start event still in the list.
    item.triggers.last().beginDay = 2;
    item.triggers.last().startHour = 8;
    EXPECT_EQ(nextRun(), QStringLiteral("Sat 2027-01-02 08:05"));

    // The task's own flag overrides its triggers, although the times and the event are all still
    // there.
    item.flags = TaskFlag::Disabled;
    EXPECT_EQ(nextRun(), QStringLiteral("Never"));
}
