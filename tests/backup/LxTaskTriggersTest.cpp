/*
 * Checks the task trigger wrapper: copying its record, saving it to an ini section and reading it
 * back, and comparing it with another record. The ini tests pass a trigger through SaveToIni and
 * LoadFromIni and compare whole records or whole file contents, so a key that is lost, renamed or
 * moved is noticed. The last tests cover SameAs, which is not plain equality: which of the three
 * type words count depends on the trigger type.
 */
#include "backup/LxTaskTriggers.h"

#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>

using platform::ini::IniFile;
using platform::tasks::TaskTrigger;

namespace {

const QString section = QStringLiteral("Docs.Full");

// A job's weekly trigger: Sunday at 12:00, every week.
TLxTaskTrigger sundayNoon()
{
    TLxTaskTrigger trigger;
    // A new TLxTaskTrigger is all zero, unlike a plain TaskTrigger, whose size starts at 48, so
    // the size has to be set by hand.
    trigger.SetTriggerSize(48);
    trigger.SetTriggerType(2);
    trigger.SetStartHour(12);
    // For a weekly trigger the first word is the interval in weeks and the second the day mask,
    // where bit 0 is Sunday. The third word is unused.
    trigger.SetTypeUnion({ 1, 1, 0 });
    return trigger;
}

// Every field set to a different value, so that a field lost or swapped on the way shows.
TaskTrigger everyFieldSet()
{
    TaskTrigger record;
    record.triggerSize = 48;
    record.reserved1 = 2;
    record.beginYear = 2026;
    record.beginMonth = 12;
    record.beginDay = 13;
    record.endYear = 2027;
    record.endMonth = 1;
    record.endDay = 31;
    record.startHour = 23;
    record.startMinute = 59;
    record.minutesDuration = 600;
    record.minutesInterval = 15;
    // As a signed 32-bit number this is -2147483643, so reading has to accept the minus sign and
    // give the same bits back.
    record.flags = 0x80000005; // the high bit: written signed
    // This has to be a type that SameAs knows, because the round trip test also expects SameAs to
    // be true for this record.
    record.triggerType = 4;
    record.typeWord0 = 5;
    record.typeWord1 = 0x41;
    record.typeWord2 = 0xfff;
    record.reserved2 = 7;
    record.randomMinutesInterval = 9;
    return record;
}

} // namespace

TEST(LxTaskTriggers, CreateIsZeroFilledAndAssignCopiesTheRecord)
{
    TLxTaskTrigger empty;
    TaskTrigger zero;
    // A default TaskTrigger already has size 48; without this line it would not equal the
    // zero-filled record.
    zero.triggerSize = 0;
    EXPECT_EQ(empty.GetTaskTrigger(), zero);

    TLxTaskTrigger copy;
    TLxTaskTrigger source;
    source.SetTaskTrigger(everyFieldSet());
    copy.Assign(source);
    EXPECT_EQ(copy.GetTaskTrigger(), everyFieldSet());
}

TEST(LxTaskTriggers, IniRoundTripIsExact)
{
    for (const TaskTrigger& record : { sundayNoon().GetTaskTrigger(), everyFieldSet() }) {
        TLxTaskTrigger written;
        written.SetTaskTrigger(record);
        IniFile ini;
        written.SaveToIni(ini, section);

        TLxTaskTrigger read;
        // Going through bytes makes the reader parse the written text instead of values still held
        // by the first IniFile.
        read.LoadFromIni(IniFile::fromBytes(ini.toBytes()), section);
        EXPECT_EQ(read.GetTaskTrigger(), record);
        EXPECT_TRUE(read.SameAs(record));

        // Written again, the section is byte-equal.
        IniFile again;
        read.SaveToIni(again, section);
        EXPECT_EQ(again.toBytes(), ini.toBytes());
    }
}

TEST(LxTaskTriggers, IniKeysInTheirOrder)
{
    TLxTaskTrigger trigger = sundayNoon();
    IniFile ini;
    trigger.SaveToIni(ini, section);
    // Fields that are zero are written as well. The three type words keep the same key names here
    // as for any type, though the names only fit some of them.
    EXPECT_EQ(ini.toBytes(),
        "[Docs.Full]\nTriggerSize=48\nReserved1=0\nBeginYear=0\nBeginMonth=0\nBeginDay=0\nEndYear=0\nEndMonth=0\n"
        "EndDay=0\nStartHour=12\nStartMinute=0\nMinutesDuration=0\nMinutesInterval=0\nFlags=0\nTriggerType=2\n"
        "WhichWeek=1\nDaysOfTheWeek=1\nMonths=0\nReserved2=0\nRandomMinutesInterval=0\n");
}

TEST(LxTaskTriggers, MissingAndUnreadableKeysGiveTheirDefaults)
{
    TLxTaskTrigger trigger;
    // All fields are filled first, so a loader that merely skipped missing keys would leave old
    // values behind and fail.
    trigger.SetTaskTrigger(everyFieldSet());
    trigger.LoadFromIni(IniFile(), section);
    EXPECT_EQ(trigger.GetTaskTrigger(), TaskTrigger()); // size 48, everything else 0: "once" with no date

    trigger.SetTaskTrigger(everyFieldSet());
    // A value must be a number as a whole: "1x" gives the default 0 and not 1, and the unreadable
    // size gives 48 and not 0.
    trigger.LoadFromIni(IniFile::fromBytes("[Docs.Full]\nTriggerSize=abc\nStartHour=\nFlags=1x\n"), section);
    EXPECT_EQ(trigger.GetTaskTrigger(), TaskTrigger());
}

TEST(LxTaskTriggers, MinuteFieldsPassTheFileModulo65536)
{
    TaskTrigger record;
    // Only the low 16 bits reach the file: 70000 - 65536 = 4464, and 65536 becomes 0.
    record.minutesDuration = 70000;
    record.minutesInterval = 65536;
    TLxTaskTrigger written;
    written.SetTaskTrigger(record);
    IniFile ini;
    written.SaveToIni(ini, section);
    EXPECT_EQ(ini.value(section, QStringLiteral("MinutesDuration")), QStringLiteral("4464"));

    TLxTaskTrigger read;
    read.LoadFromIni(ini, section);
    EXPECT_EQ(read.GetTaskTrigger().minutesDuration, 4464u);
    EXPECT_EQ(read.GetTaskTrigger().minutesInterval, 0u);

    // A value another program wrote wider than 16 bits is cut the same way when read.
    read.LoadFromIni(IniFile::fromBytes("[Docs.Full]\nMinutesDuration=70000\n"), section);
    EXPECT_EQ(read.GetMinutesDuration(), 4464);
}

TEST(LxTaskTriggers, TriggerTypeOutsideTheKnownOnesIsKeptAsRead)
{
    TLxTaskTrigger trigger;
    trigger.LoadFromIni(IniFile::fromBytes("[Docs.Full]\nTriggerType=9\n"), section);
    // The value is neither refused nor replaced by the default 0.
    EXPECT_EQ(trigger.GetTriggerType(), 9u);
    // An unknown type never matches, not even itself.
    EXPECT_FALSE(trigger.SameAs(trigger.GetTaskTrigger()));
}

TEST(LxTaskTriggers, SameAsComparesWhatTheTypeUses)
{
    struct Case
    {
        const char* why;
        quint32 type;
        // Edits a copy of the base record. The lambdas below capture nothing, which lets them
        // convert to this plain function pointer.
        void (*change)(TaskTrigger&);
        bool same;
    };
    const std::vector<Case> cases = {
        { "the reserved words are not compared", 2, [](TaskTrigger& r) { r.reserved1 = 1, r.reserved2 = 2; }, true },
        { "daily: W1 has no meaning", 1, [](TaskTrigger& r) { r.typeWord1 = 99; }, true },
        { "daily: the days interval counts", 1, [](TaskTrigger& r) { r.typeWord0 = 3; }, false },
        { "weekly: the day mask counts", 2, [](TaskTrigger& r) { r.typeWord1 = 2; }, false },
        { "weekly: W2 has no meaning", 2, [](TaskTrigger& r) { r.typeWord2 = 4; }, true },
        { "monthly by date: the high half of the day mask", 3, [](TaskTrigger& r) { r.typeWord1 = 0x4000; }, false },
        { "monthly by date: the month mask", 3, [](TaskTrigger& r) { r.typeWord2 = 1; }, false },
        { "monthly by weekday: the week", 4, [](TaskTrigger& r) { r.typeWord0 = 5; }, false },
        { "once: the type part is unused", 0, [](TaskTrigger& r) { r.typeWord0 = 7, r.typeWord2 = 1; }, true },
        { "at logon: the type part is unused", 7, [](TaskTrigger& r) { r.typeWord1 = 7; }, true },
        { "another type", 2, [](TaskTrigger& r) { r.triggerType = 1; }, false },
        { "another start minute", 2, [](TaskTrigger& r) { r.startMinute = 30; }, false },
        { "another begin day", 2, [](TaskTrigger& r) { r.beginDay = 2; }, false },
        { "another end year", 2, [](TaskTrigger& r) { r.endYear = 2030; }, false },
        { "another flag", 2, [](TaskTrigger& r) { r.flags = 4; }, false },
        { "another random interval", 2, [](TaskTrigger& r) { r.randomMinutesInterval = 1; }, false },
        { "another size", 2, [](TaskTrigger& r) { r.triggerSize = 0; }, false },
        { "another duration", 2, [](TaskTrigger& r) { r.minutesDuration = 1; }, false },
    };
    for (const Case& c : cases) {
        TaskTrigger own;
        own.triggerType = c.type;
        // These values differ from what the cases below assign. A change that set a field to the
        // value it already had would prove nothing. As a weekly day mask, 0x3e is Monday to
        // Friday.
        own.typeWord0 = 1;
        own.typeWord1 = 0x3e;
        own.typeWord2 = 0x800;
        own.beginYear = 2026;
        own.beginMonth = own.beginDay = 1;
        TLxTaskTrigger trigger;
        trigger.SetTaskTrigger(own);
        // Size and flags keep their defaults in both records, so a case differs from the base only
        // in what its change touches.
        TaskTrigger other = own;
        c.change(other);
        EXPECT_EQ(trigger.SameAs(other), c.same) << c.why;
    }
}
