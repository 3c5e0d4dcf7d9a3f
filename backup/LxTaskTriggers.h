#pragma once

#include "platform/tasks/TaskTrigger.h"

#include <QString>

#include <array>

namespace platform::ini {
class IniFile;
}

// One trigger of a backup job's scheduled task, as the job keeps it: each job owns one for its incremental and
// one for its full task. It is stored in the job's settings file, copied to and from the task store's triggers,
// and compared with a trigger the store holds. A plain value; no validation anywhere (the trigger engine gives a
// record it cannot make sense of no run time).
class TLxTaskTrigger
{
public:
    // The three 16-bit words of the type-dependent part (see platform::tasks::TaskTrigger for their meaning).
    using TypeUnion = std::array<quint16, 3>;

    // Zero-filled, the size too: callers set 48.
    TLxTaskTrigger();

    void Assign(const TLxTaskTrigger& Source);
    platform::tasks::TaskTrigger GetTaskTrigger() const;
    void SetTaskTrigger(const platform::tasks::TaskTrigger& Record);

    // The 19 keys "TriggerSize" ... "RandomMinutesInterval" in one section, as decimal numbers. The two minute
    // fields travel as 16-bit values: the low 16 bits are written and a value read is zero-extended.
    void SaveToIni(platform::ini::IniFile& Ini, const QString& Section) const;
    // Sets every field; a missing key, or one that holds no decimal number, gives its default (48 for the size,
    // else 0). A value wider than its field keeps its low bits; a trigger type outside 0 to 7 is kept as read.
    void LoadFromIni(const platform::ini::IniFile& Ini, const QString& Section);

    // Whether Record starts the task at the same times: every field but the reserved words, and of the
    // type-dependent part only the words this record's type uses. An unknown type never compares equal.
    bool SameAs(const platform::tasks::TaskTrigger& Record) const;

    quint16 GetTriggerSize() const { return FRecord.triggerSize; }
    void SetTriggerSize(quint16 Value) { FRecord.triggerSize = Value; }
    quint16 GetReserved1() const { return FRecord.reserved1; }
    void SetReserved1(quint16 Value) { FRecord.reserved1 = Value; }
    quint16 GetBeginYear() const { return FRecord.beginYear; }
    void SetBeginYear(quint16 Value) { FRecord.beginYear = Value; }
    quint16 GetBeginMonth() const { return FRecord.beginMonth; }
    void SetBeginMonth(quint16 Value) { FRecord.beginMonth = Value; }
    quint16 GetBeginDay() const { return FRecord.beginDay; }
    void SetBeginDay(quint16 Value) { FRecord.beginDay = Value; }
    quint16 GetEndYear() const { return FRecord.endYear; }
    void SetEndYear(quint16 Value) { FRecord.endYear = Value; }
    quint16 GetEndMonth() const { return FRecord.endMonth; }
    void SetEndMonth(quint16 Value) { FRecord.endMonth = Value; }
    quint16 GetEndDay() const { return FRecord.endDay; }
    void SetEndDay(quint16 Value) { FRecord.endDay = Value; }
    quint16 GetStartHour() const { return FRecord.startHour; }
    void SetStartHour(quint16 Value) { FRecord.startHour = Value; }
    quint16 GetStartMinute() const { return FRecord.startMinute; }
    void SetStartMinute(quint16 Value) { FRecord.startMinute = Value; }
    // The two minute fields are 32 bits wide in the record, but the editors and the settings file know 16 bits.
    quint16 GetMinutesDuration() const { return quint16(FRecord.minutesDuration); }
    void SetMinutesDuration(quint16 Value) { FRecord.minutesDuration = Value; }
    quint16 GetMinutesInterval() const { return quint16(FRecord.minutesInterval); }
    void SetMinutesInterval(quint16 Value) { FRecord.minutesInterval = Value; }
    quint32 GetFlags() const { return FRecord.flags; }
    void SetFlags(quint32 Value) { FRecord.flags = Value; }
    quint32 GetTriggerType() const { return FRecord.triggerType; }
    void SetTriggerType(quint32 Value) { FRecord.triggerType = Value; }
    TypeUnion GetTypeUnion() const { return { FRecord.typeWord0, FRecord.typeWord1, FRecord.typeWord2 }; }
    void SetTypeUnion(const TypeUnion& Value);
    quint16 GetReserved2() const { return FRecord.reserved2; }
    void SetReserved2(quint16 Value) { FRecord.reserved2 = Value; }
    quint16 GetRandomMinutesInterval() const { return FRecord.randomMinutesInterval; }
    void SetRandomMinutesInterval(quint16 Value) { FRecord.randomMinutesInterval = Value; }

private:
    platform::tasks::TaskTrigger FRecord;
};
