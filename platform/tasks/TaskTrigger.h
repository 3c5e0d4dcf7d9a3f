#pragma once

#include <QtGlobal>

namespace platform::tasks {

// The trigger types of a scheduled task. Types 5 to 7 have no time: events start their tasks (eventKinds in
// TriggerEngine.h).
enum class TriggerType : quint32 {
    Once = 0,
    Daily = 1,
    Weekly = 2,
    MonthlyDate = 3,
    MonthlyDayOfWeek = 4,
    OnIdle = 5,
    AtSystemStart = 6,
    AtLogon = 7,
};

// Bits of TaskTrigger::flags.
namespace TriggerFlag {
constexpr quint32 HasEndDate = 0x1;
constexpr quint32 KillAtDurationEnd = 0x2;
constexpr quint32 Disabled = 0x4;
} // namespace TriggerFlag

// Bits of the weekly and monthly day masks.
namespace DayBit {
constexpr quint16 Sunday = 0x01;
constexpr quint16 Monday = 0x02;
constexpr quint16 Tuesday = 0x04;
constexpr quint16 Wednesday = 0x08;
constexpr quint16 Thursday = 0x10;
constexpr quint16 Friday = 0x20;
constexpr quint16 Saturday = 0x40;
constexpr quint16 AllDays = 0x7f;
} // namespace DayBit

// The week of a monthly trigger by day of week (typeWord0).
namespace WhichWeek {
constexpr quint16 First = 1; // up to 4, the fourth
constexpr quint16 Last = 5;
} // namespace WhichWeek

// One trigger of a task, field by field as the 48-byte trigger record of the Windows scheduler holds it, so that
// the job model can copy its record in and out unchanged. Nothing is validated here: the trigger engine gives a
// record it cannot make sense of no run time.
//
// The meaning of the three words of the type-dependent part:
//   daily:                  typeWord0 = the days interval
//   weekly:                 typeWord0 = the weeks interval, typeWord1 = the day mask (DayBit)
//   monthly by date:        typeWord0 / typeWord1 = low / high half of the day mask (bit 0 = day 1),
//                           typeWord2 = the month mask (bit 0 = January)
//   monthly by day of week: typeWord0 = the week (WhichWeek), typeWord1 = the day mask, typeWord2 = the month mask
struct TaskTrigger
{
    quint16 triggerSize = 48;
    quint16 reserved1 = 0;
    quint16 beginYear = 0;
    quint16 beginMonth = 0;
    quint16 beginDay = 0;
    quint16 endYear = 0;
    quint16 endMonth = 0;
    quint16 endDay = 0;
    quint16 startHour = 0;
    quint16 startMinute = 0;
    // Repetition: a start is repeated every minutesInterval for minutesDuration (see TriggerEngine.h).
    quint32 minutesDuration = 0;
    quint32 minutesInterval = 0;
    quint32 flags = 0;
    quint32 triggerType = 0; // a TriggerType, or any other value as read
    quint16 typeWord0 = 0;
    quint16 typeWord1 = 0;
    quint16 typeWord2 = 0;
    quint16 reserved2 = 0;
    quint16 randomMinutesInterval = 0;

    bool operator==(const TaskTrigger&) const = default;
};

} // namespace platform::tasks
