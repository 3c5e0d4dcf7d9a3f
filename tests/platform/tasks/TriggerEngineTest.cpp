#include "platform/tasks/TriggerEngine.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace platform::tasks;

namespace {

// Central European time: summer time from the last Sunday of March, 02:00 -> 03:00, to the last Sunday of
// October, 03:00 -> 02:00. Written as a rule, so that no time zone database is needed.
const char* const zoneWithSummerTime = "CET-1CEST,M3.5.0,M10.5.0/3";

TaskTrigger trigger(
    TriggerType type, const char* begin, int hour, int minute, quint16 word0 = 0, quint16 word1 = 0, quint16 word2 = 0)
{
    const QDate date = QDate::fromString(QLatin1String(begin), Qt::ISODate);
    TaskTrigger t;
    t.beginYear = quint16(date.year());
    t.beginMonth = quint16(date.month());
    t.beginDay = quint16(date.day());
    t.startHour = quint16(hour);
    t.startMinute = quint16(minute);
    t.triggerType = quint32(type);
    t.typeWord0 = word0;
    t.typeWord1 = word1;
    t.typeWord2 = word2;
    return t;
}

TaskTrigger withEnd(TaskTrigger t, const char* end, bool flag)
{
    const QDate date = QDate::fromString(QLatin1String(end), Qt::ISODate);
    t.endYear = quint16(date.year());
    t.endMonth = quint16(date.month());
    t.endDay = quint16(date.day());
    if (flag)
        t.flags |= TriggerFlag::HasEndDate;
    return t;
}

TaskTrigger withFlags(TaskTrigger t, quint32 flags)
{
    t.flags |= flags;
    return t;
}

TaskTrigger repeating(TaskTrigger t, quint32 everyMinutes, quint32 forMinutes)
{
    t.minutesInterval = everyMinutes;
    t.minutesDuration = forMinutes;
    return t;
}

// A local time, or with "Z" a UTC time.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), Qt::ISODate);
}

// The time with its offset from UTC, so that the two 02:30 of a night that puts the clocks back differ.
std::string shown(const std::optional<QDateTime>& time)
{
    if (!time)
        return "never";
    return time->toOffsetFromUtc(time->offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

constexpr quint16 allMonths = 0xfff;
constexpr quint32 day31 = 1u << 30; // bit 30: the 31st

const TaskTrigger dailyAt8 = trigger(TriggerType::Daily, "2027-01-01", 8, 0, 1);

struct EngineCase : NamedCase
{
    TaskTrigger trigger;
    const char* from;
    const char* expected; // "never" for none
};

class TriggerEngineTest : public ::testing::TestWithParam<EngineCase>
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", zoneWithSummerTime);
        tzset();
    }
};

} // namespace

TEST_P(TriggerEngineTest, FindsTheNextStart)
{
    EXPECT_EQ(shown(nextRunTime(GetParam().trigger, at(GetParam().from))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerEngineTest,
    ::testing::Values(EngineCase { "OnceAhead", trigger(TriggerType::Once, "2027-01-15", 8, 30), "2027-01-01T00:00:00",
                          "2027-01-15T08:30:00+01:00" },
        // A start is found at the very moment it is due, and never after it passed.
        EngineCase { "OnceAtItsTime", trigger(TriggerType::Once, "2027-01-15", 8, 30), "2027-01-15T08:30:00",
            "2027-01-15T08:30:00+01:00" },
        EngineCase { "OncePassed", trigger(TriggerType::Once, "2027-01-15", 8, 30), "2027-01-15T08:30:01", "never" },
        EngineCase { "OnceWithoutDate", TaskTrigger {}, "2027-01-01T00:00:00", "never" },
        // Every second day counts from the begin date: the 1st, 3rd, 5th.
        EngineCase { "DailyEveryTwoDays", trigger(TriggerType::Daily, "2027-01-01", 6, 0, 2), "2027-01-02T00:00:00",
            "2027-01-03T06:00:00+01:00" },
        EngineCase { "DailyEveryTwoDaysAfterTodaysStart", trigger(TriggerType::Daily, "2027-01-01", 6, 0, 2),
            "2027-01-03T06:00:01", "2027-01-05T06:00:00+01:00" },
        EngineCase {
            "DailyEveryZeroDays", trigger(TriggerType::Daily, "2027-01-01", 6, 0, 0), "2027-01-02T00:00:00", "never" },
        EngineCase { "WeeklySunday", trigger(TriggerType::Weekly, "2027-01-01", 12, 0, 1, DayBit::Sunday),
            "2027-01-01T00:00:00", "2027-01-03T12:00:00+01:00" },
        EngineCase { "WeeklyMondayToSaturdaySkipsSunday", trigger(TriggerType::Weekly, "2027-01-01", 12, 0, 1, 126),
            "2027-01-02T12:00:01", "2027-01-04T12:00:00+01:00" },
        EngineCase { "WeeklyEveryDay", trigger(TriggerType::Weekly, "2027-01-01", 12, 0, 1, 127), "2027-01-02T12:00:01",
            "2027-01-03T12:00:00+01:00" },
        EngineCase {
            "WeeklyNoDay", trigger(TriggerType::Weekly, "2027-01-01", 12, 0, 1, 0), "2027-01-01T00:00:00", "never" },
        // Weeks run from Sunday, counted from the begin date's week: its Monday lies before the begin date, so the
        // first start is on the Monday two weeks on.
        EngineCase { "EverySecondWeekFromAWednesday",
            trigger(TriggerType::Weekly, "2027-01-06", 12, 0, 2, DayBit::Monday), "2027-01-01T00:00:00",
            "2027-01-18T12:00:00+01:00" },
        EngineCase { "MonthlyOnThe31stSkipsApril",
            trigger(TriggerType::MonthlyDate, "2027-01-01", 9, 0, 0, day31 >> 16, allMonths), "2027-04-01T00:00:00",
            "2027-05-31T09:00:00+02:00" },
        EngineCase { "MonthlyOnThe31stSkipsFebruary",
            trigger(TriggerType::MonthlyDate, "2027-01-01", 9, 0, 0, day31 >> 16, allMonths), "2027-02-01T00:00:00",
            "2027-03-31T09:00:00+02:00" },
        EngineCase { "MonthlyOnDaysOnlyInItsMonths",
            trigger(TriggerType::MonthlyDate, "2027-01-01", 9, 0, 1u << 14, 0, 1u << 5), "2027-01-01T00:00:00",
            "2027-06-15T09:00:00+02:00" },
        EngineCase { "MonthlyOnNoDay", trigger(TriggerType::MonthlyDate, "2027-01-01", 9, 0, 0, 0, allMonths),
            "2027-01-01T00:00:00", "never" },
        EngineCase { "LastFridayOfJanuary",
            trigger(TriggerType::MonthlyDayOfWeek, "2027-01-01", 18, 0, WhichWeek::Last, DayBit::Friday, allMonths),
            "2027-01-01T00:00:00", "2027-01-29T18:00:00+01:00" },
        // February 2027 has four weeks exactly: its last Friday is in its fourth week.
        EngineCase { "LastFridayOfFebruary",
            trigger(TriggerType::MonthlyDayOfWeek, "2027-01-01", 18, 0, WhichWeek::Last, DayBit::Friday, allMonths),
            "2027-01-30T00:00:00", "2027-02-26T18:00:00+01:00" },
        EngineCase { "FirstMondayOfMarchOnly",
            trigger(TriggerType::MonthlyDayOfWeek, "2027-01-01", 18, 0, WhichWeek::First, DayBit::Monday, 1u << 2),
            "2027-01-01T00:00:00", "2027-03-01T18:00:00+01:00" },
        EngineCase { "BeginDateAhead", trigger(TriggerType::Daily, "2027-06-01", 7, 0, 1), "2027-01-01T00:00:00",
            "2027-06-01T07:00:00+02:00" },
        EngineCase { "EndDatePassed", withEnd(trigger(TriggerType::Daily, "2027-01-01", 7, 0, 1), "2027-01-10", true),
            "2027-01-10T07:00:01", "never" },
        EngineCase { "EndDateDayItself",
            withEnd(trigger(TriggerType::Daily, "2027-01-01", 7, 0, 1), "2027-01-10", true), "2027-01-10T00:00:00",
            "2027-01-10T07:00:00+01:00" },
        EngineCase { "EndDateWithoutItsFlag",
            withEnd(trigger(TriggerType::Daily, "2027-01-01", 7, 0, 1), "2027-01-10", false), "2027-01-10T07:00:01",
            "2027-01-11T07:00:00+01:00" },
        EngineCase { "DisabledTrigger",
            withFlags(trigger(TriggerType::Daily, "2027-01-01", 7, 0, 1), TriggerFlag::Disabled), "2027-01-01T00:00:00",
            "never" },
        // Events start these: they have no time.
        EngineCase { "AtLogon", trigger(TriggerType::AtLogon, "2027-01-01", 7, 0), "2027-01-01T00:00:00", "never" },
        EngineCase {
            "AtSystemStart", trigger(TriggerType::AtSystemStart, "2027-01-01", 7, 0), "2027-01-01T00:00:00", "never" },
        EngineCase { "OnIdle", repeating(trigger(TriggerType::OnIdle, "2027-01-01", 7, 0), 10, 60),
            "2027-01-01T00:00:00", "never" },
        // Every 10 minutes for 60 minutes from 08:00: 08:00, 08:10, ..., 08:50.
        EngineCase { "RepetitionAfterTheStart", repeating(dailyAt8, 10, 60), "2027-01-04T08:00:01",
            "2027-01-04T08:10:00+01:00" },
        EngineCase {
            "RepetitionAtItsTime", repeating(dailyAt8, 10, 60), "2027-01-04T08:40:00", "2027-01-04T08:40:00+01:00" },
        // The end of the duration is no start of its own.
        EngineCase { "RepetitionEndsWithTheDuration", repeating(dailyAt8, 10, 60), "2027-01-04T08:50:01",
            "2027-01-05T08:00:00+01:00" },
        EngineCase { "DurationNotLongerThanTheInterval", repeating(dailyAt8, 60, 60), "2027-01-04T08:00:01",
            "2027-01-05T08:00:00+01:00" },
        EngineCase {
            "IntervalWithoutDuration", repeating(dailyAt8, 10, 0), "2027-01-04T08:00:01", "2027-01-05T08:00:00+01:00" },
        EngineCase { "OnceRepeats", repeating(trigger(TriggerType::Once, "2027-01-15", 8, 0), 15, 45),
            "2027-01-15T08:30:00", "2027-01-15T08:30:00+01:00" },
        EngineCase { "OnceRepeatsForItsDurationOnly", repeating(trigger(TriggerType::Once, "2027-01-15", 8, 0), 15, 45),
            "2027-01-15T08:30:01", "never" },
        // 23:30, 23:50, 00:10, 00:30, 00:50: a repetition goes on into the next day ...
        EngineCase { "RepetitionPastMidnight",
            repeating(trigger(TriggerType::Weekly, "2027-01-01", 23, 30, 1, DayBit::Friday), 20, 90),
            "2027-01-09T00:20:00", "2027-01-09T00:30:00+01:00" },
        // ... and into the next month, from the 31st, where the trigger itself starts nothing.
        EngineCase { "RepetitionIntoTheNextMonth",
            repeating(trigger(TriggerType::MonthlyDate, "2027-01-01", 23, 0, 0, day31 >> 16, allMonths), 60, 180),
            "2027-02-01T00:30:00", "2027-02-01T01:00:00+01:00" },
        // A repetition of the day before comes before the day's own start: every 7 hours for two days from 08:00
        // starts at 12:00 the next day.
        EngineCase { "RepetitionsOfEarlierStartsOverlap", repeating(dailyAt8, 7 * 60, 2 * 24 * 60),
            "2027-01-02T08:00:01", "2027-01-02T12:00:00+01:00" },
        // Repetitions count elapsed minutes. The night the clocks go forward, 30 minutes after 01:30 is 03:00 ...
        EngineCase { "RepetitionAcrossTheSkippedHour",
            repeating(trigger(TriggerType::Daily, "2027-01-01", 1, 30, 1), 30, 120), "2027-03-28T01:30:01",
            "2027-03-28T03:00:00+02:00" },
        // ... and the night they go back, 02:00 and 02:30 come twice: after 02:30 summer time comes 02:00 winter
        // time.
        EngineCase { "RepetitionAcrossTheRepeatedHour",
            repeating(trigger(TriggerType::Daily, "2027-01-01", 1, 30, 1), 30, 180), "2027-10-31T00:30:01Z",
            "2027-10-31T02:00:00+01:00" },
        EngineCase { "RepetitionOfADisabledTrigger", repeating(withFlags(dailyAt8, TriggerFlag::Disabled), 10, 60),
            "2027-01-04T08:00:01", "never" },
        EngineCase {
            "InvalidStartTime", trigger(TriggerType::Daily, "2027-01-01", 24, 0, 1), "2027-01-01T00:00:00", "never" },
        // 02:30 does not exist on the night the clocks go forward: the start is the first minute after the gap.
        EngineCase { "SkippedHour", trigger(TriggerType::Daily, "2027-01-01", 2, 30, 1), "2027-03-28T00:00:00",
            "2027-03-28T03:00:00+02:00" },
        // 02:30 happens twice on the night the clocks go back: the first one starts the task ...
        EngineCase { "RepeatedHour", trigger(TriggerType::Daily, "2027-01-01", 2, 30, 1), "2027-10-31T00:00:00",
            "2027-10-31T02:30:00+02:00" },
        // ... and the second one does not.
        EngineCase { "RepeatedHourOnce", trigger(TriggerType::Daily, "2027-01-01", 2, 30, 1), "2027-10-31T00:30:01Z",
            "2027-11-01T02:30:00+01:00" }),
    [](const ::testing::TestParamInfo<EngineCase>& instance) { return std::string(instance.param.name); });

TEST(TaskNextRunTime, TakesTheEarliestEnabledTrigger)
{
    qputenv("TZ", zoneWithSummerTime);
    tzset();
    WorkItem item;
    item.triggers = { trigger(TriggerType::Weekly, "2027-01-01", 12, 0, 1, DayBit::Sunday),
        withFlags(trigger(TriggerType::Daily, "2027-01-01", 6, 0, 1), TriggerFlag::Disabled),
        trigger(TriggerType::Weekly, "2027-01-01", 12, 0, 1, 0) };
    EXPECT_EQ(shown(nextRunTime(item, at("2027-01-01T00:00:00"))), "2027-01-03T12:00:00+01:00");
    item.triggers.append(trigger(TriggerType::Once, "2027-01-02", 1, 0));
    EXPECT_EQ(shown(nextRunTime(item, at("2027-01-01T00:00:00"))), "2027-01-02T01:00:00+01:00");

    item.flags = TaskFlag::Disabled;
    EXPECT_EQ(shown(nextRunTime(item, at("2027-01-01T00:00:00"))), "never");
    EXPECT_EQ(shown(nextRunTime(WorkItem {}, at("2027-01-01T00:00:00"))), "never");
}

struct DueCase : NamedCase
{
    const char* lastLook; // "" for never
    const char* now;
    bool lastStartRuns;
    StartCheck expected;
    const char* start; // the due start, "" when none
};

class DueStartTest : public ::testing::TestWithParam<DueCase>
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", zoneWithSummerTime);
        tzset();
    }
};

TEST_P(DueStartTest, DecidesOnTheStartAtHand)
{
    // Every 10 minutes for 60 minutes from 08:00.
    WorkItem item;
    item.triggers = { repeating(dailyAt8, 10, 60) };
    const DueCase& c = GetParam();
    const DueStart due = dueStart(item, at(c.lastLook), at(c.now), c.lastStartRuns);
    EXPECT_EQ(due.check, c.expected);
    EXPECT_EQ(due.start, at(c.start));
}

INSTANTIATE_TEST_SUITE_P(Starts, DueStartTest,
    ::testing::Values(DueCase { "AtItsTime", "2027-01-04T07:59:59", "2027-01-04T08:00:00", false, StartCheck::Start,
                          "2027-01-04T08:00:00" },
        DueCase { "LaterInItsMinute", "2027-01-04T07:59:00", "2027-01-04T08:00:59", false, StartCheck::Start,
            "2027-01-04T08:00:00" },
        DueCase { "NeverLookedBefore", "", "2027-01-04T08:00:30", false, StartCheck::Start, "2027-01-04T08:00:00" },
        // Looked at once: the same start is not due again.
        DueCase { "AlreadyDealtWith", "2027-01-04T08:00:00", "2027-01-04T08:00:30", false, StartCheck::NotDue, "" },
        // Missed while nothing looked: not caught up.
        DueCase { "PassedItsMinute", "2027-01-04T07:59:00", "2027-01-04T08:01:00", false, StartCheck::NotDue, "" },
        DueCase { "RepetitionDue", "2027-01-04T08:09:59", "2027-01-04T08:10:00", false, StartCheck::Start,
            "2027-01-04T08:10:00" },
        // A repetition that would overlap the run of the start before it is skipped ...
        DueCase { "RepetitionWhileTheLastStartRuns", "2027-01-04T08:09:59", "2027-01-04T08:10:00", true,
            StartCheck::StillRunning, "2027-01-04T08:10:00" },
        // ... and not made up when that run ends at 08:15; the next repetition starts the task.
        DueCase { "SkippedRepetitionAfterTheRunEnded", "2027-01-04T08:10:00", "2027-01-04T08:15:00", false,
            StartCheck::NotDue, "" },
        DueCase { "NextRepetitionAfterTheRunEnded", "2027-01-04T08:15:00", "2027-01-04T08:20:00", false,
            StartCheck::Start, "2027-01-04T08:20:00" },
        DueCase {
            "NothingDueWhileRunning", "2027-01-04T08:20:00", "2027-01-04T08:25:00", true, StartCheck::NotDue, "" }),
    [](const ::testing::TestParamInfo<DueCase>& instance) { return std::string(instance.param.name); });

struct EventCase : NamedCase
{
    QList<TaskTrigger> triggers;
    quint32 taskFlags;
    QList<TriggerType> expected;
};

class EventKindsTest : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(EventKindsTest, NamesTheEventsATaskStartsOn)
{
    WorkItem item;
    item.triggers = GetParam().triggers;
    item.flags = GetParam().taskFlags;
    QList<int> kinds;
    for (const TriggerType kind : eventKinds(item, at("2027-01-10T12:00:00")))
        kinds.append(int(kind));
    QList<int> expected;
    for (const TriggerType kind : GetParam().expected)
        expected.append(int(kind));
    EXPECT_EQ(kinds, expected);
}

const TaskTrigger logon = trigger(TriggerType::AtLogon, "2027-01-01", 0, 0);

INSTANTIATE_TEST_SUITE_P(Events, EventKindsTest,
    ::testing::Values(EventCase { "BesideATimeTrigger", { trigger(TriggerType::Daily, "2027-01-01", 8, 0, 1), logon },
                          0, { TriggerType::AtLogon } },
        // Each kind once, in a fixed order, whatever the order and number of the triggers.
        EventCase { "EveryKindOnce",
            { logon, trigger(TriggerType::AtSystemStart, "2027-01-01", 0, 0), logon,
                trigger(TriggerType::OnIdle, "2027-01-01", 0, 0) },
            0, { TriggerType::OnIdle, TriggerType::AtSystemStart, TriggerType::AtLogon } },
        EventCase { "DisabledTrigger", { withFlags(logon, TriggerFlag::Disabled) }, 0, {} },
        EventCase { "DisabledTask", { logon }, TaskFlag::Disabled, {} },
        EventCase { "BeginDateAhead", { trigger(TriggerType::AtLogon, "2027-01-11", 0, 0) }, 0, {} },
        EventCase {
            "BeginDateToday", { trigger(TriggerType::AtLogon, "2027-01-10", 23, 0) }, 0, { TriggerType::AtLogon } },
        // A begin date is no condition of an event trigger.
        EventCase { "WithoutBeginDate", { trigger(TriggerType::AtLogon, "", 0, 0) }, 0, { TriggerType::AtLogon } },
        EventCase { "EndDatePassed", { withEnd(logon, "2027-01-09", true) }, 0, {} },
        EventCase { "EndDateToday", { withEnd(logon, "2027-01-10", true) }, 0, { TriggerType::AtLogon } },
        EventCase { "EndDateWithoutItsFlag", { withEnd(logon, "2027-01-09", false) }, 0, { TriggerType::AtLogon } },
        EventCase { "EndFlagWithoutADate", { withFlags(logon, TriggerFlag::HasEndDate) }, 0, {} }),
    [](const ::testing::TestParamInfo<EventCase>& instance) { return std::string(instance.param.name); });

namespace {

struct StopCase : NamedCase
{
    QList<TaskTrigger> triggers;
    const char* start;
    const char* expected; // "never" for none
};

class StopTimeTest : public ::testing::TestWithParam<StopCase>
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("TZ", zoneWithSummerTime);
        tzset();
    }
};

const TaskTrigger stoppedAfterAnHour = withFlags(repeating(dailyAt8, 10, 60), TriggerFlag::KillAtDurationEnd);
const TaskTrigger stoppedNightly = withFlags(
    repeating(trigger(TriggerType::Daily, "2027-01-01", 1, 30, 1), 30, 120), TriggerFlag::KillAtDurationEnd);

} // namespace

TEST_P(StopTimeTest, EndsAStartWithItsDuration)
{
    WorkItem item;
    item.triggers = GetParam().triggers;
    EXPECT_EQ(shown(stopTime(item, at(GetParam().start))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTimeTest,
    ::testing::Values(
        StopCase { "OwnStart", { stoppedAfterAnHour }, "2027-01-04T08:00:00", "2027-01-04T09:00:00+01:00" },
        StopCase { "LastRepetition", { stoppedAfterAnHour }, "2027-01-04T08:50:00", "2027-01-04T09:00:00+01:00" },
        StopCase { "WithoutTheFlag", { repeating(dailyAt8, 10, 60) }, "2027-01-04T08:00:00", "never" },
        StopCase { "WithoutRepetition", { withFlags(dailyAt8, TriggerFlag::KillAtDurationEnd) }, "2027-01-04T08:00:00",
            "never" },
        StopCase { "NotAStartOfTheTrigger", { stoppedAfterAnHour }, "2027-01-04T08:05:00", "never" },
        StopCase { "PastTheDuration", { stoppedAfterAnHour }, "2027-01-04T09:00:00", "never" },
        // A start that a trigger without the flag makes too runs as that trigger lets it.
        StopCase { "AnotherTriggerMakesTheStartToo",
            { stoppedAfterAnHour, trigger(TriggerType::Weekly, "2027-01-01", 8, 30, 1, DayBit::AllDays) },
            "2027-01-04T08:30:00", "never" },
        StopCase { "OnlyTheTriggerThatMakesTheStart",
            { stoppedAfterAnHour, trigger(TriggerType::Weekly, "2027-01-01", 8, 35, 1, DayBit::AllDays) },
            "2027-01-04T08:30:00", "2027-01-04T09:00:00+01:00" },
        // Every 6 hours for two days from 08:00: the day's own start is also a repetition of the day before; its
        // own duration ends later.
        StopCase { "OverlappingDurations",
            { withFlags(repeating(dailyAt8, 6 * 60, 2 * 24 * 60), TriggerFlag::KillAtDurationEnd) },
            "2027-01-02T08:00:00", "2027-01-04T08:00:00+01:00" },
        StopCase { "RepetitionOfTheDayBefore",
            { withFlags(repeating(dailyAt8, 7 * 60, 2 * 24 * 60), TriggerFlag::KillAtDurationEnd) },
            "2027-01-02T12:00:00", "2027-01-03T08:00:00+01:00" },
        // Two hours of elapsed time: on the night the clocks go forward they end at 04:30, on the night they go
        // back at the second 02:30.
        StopCase { "ClocksGoForward", { stoppedNightly }, "2027-03-28T01:30:00", "2027-03-28T04:30:00+02:00" },
        StopCase { "ClocksGoBack", { stoppedNightly }, "2027-10-31T01:30:00", "2027-10-31T02:30:00+01:00" },
        StopCase { "DisabledTrigger", { withFlags(stoppedAfterAnHour, TriggerFlag::Disabled) }, "2027-01-04T08:00:00",
            "never" }),
    [](const ::testing::TestParamInfo<StopCase>& instance) { return std::string(instance.param.name); });
