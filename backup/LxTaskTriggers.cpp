/*
 * Keeps one trigger record and moves it between memory and an ini section, field by field. Saving
 * and loading use the same key names, so a key changed on one side must change on the other.
 * Numbers are read in 64 bits and then cut to the width of the field, without any check of their
 * range. SameAs decides whether two records mean the same schedule, ignoring the parts that the
 * trigger type does not use.
 */
#include "backup/LxTaskTriggers.h"

#include "platform/ini/IniFile.h"

using platform::ini::IniFile;
using platform::tasks::TaskTrigger;
using platform::tasks::TriggerType;

namespace {

// A decimal number of the file, or none when the key is missing or holds something else. Wider than every
// field, so that the caller keeps the low bits of an oversized value, as a 16-bit store of it would.
std::optional<qint64> readNumber(const IniFile& ini, const QString& section, const QString& key)
{
    const std::optional<QString> text = ini.value(section, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number: " 12 " gives 12, while "12a" or a value beyond 64 bits
    // gives none, and the caller's default applies.
    const qint64 number = text->trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The cast keeps the value modulo 65536: 65537 becomes 1, and -1 becomes 65535.
quint16 readWord(const IniFile& ini, const QString& section, const char* key, quint16 defaultValue = 0)
{
    return quint16(readNumber(ini, section, QString::fromLatin1(key)).value_or(defaultValue));
}

// Also takes back the negative numbers that SaveToIni writes for values with the top bit set: -1
// becomes 0xFFFFFFFF again.
quint32 readLong(const IniFile& ini, const QString& section, const char* key)
{
    return quint32(readNumber(ini, section, QString::fromLatin1(key)).value_or(0));
}

void writeNumber(IniFile& ini, const QString& section, const char* key, qint64 value)
{
    ini.setValue(section, QString::fromLatin1(key), QString::number(value));
}

} // namespace

TLxTaskTrigger::TLxTaskTrigger()
{
    // Until the size is set or LoadFromIni has run, SameAs finds this trigger different from a
    // record of size 48.
    FRecord.triggerSize = 0;
}

void TLxTaskTrigger::Assign(const TLxTaskTrigger& Source)
{
    FRecord = Source.FRecord;
}

TaskTrigger TLxTaskTrigger::GetTaskTrigger() const
{
    return FRecord;
}

void TLxTaskTrigger::SetTaskTrigger(const TaskTrigger& Record)
{
    FRecord = Record;
}

void TLxTaskTrigger::SetTypeUnion(const TypeUnion& Value)
{
    // The words are stored as they come; what they mean depends on the trigger type, which is set
    // separately.
    FRecord.typeWord0 = Value[0];
    FRecord.typeWord1 = Value[1];
    FRecord.typeWord2 = Value[2];
}

void TLxTaskTrigger::SaveToIni(IniFile& Ini, const QString& Section) const
{
    writeNumber(Ini, Section, "TriggerSize", FRecord.triggerSize);
    writeNumber(Ini, Section, "Reserved1", FRecord.reserved1);
    writeNumber(Ini, Section, "BeginYear", FRecord.beginYear);
    writeNumber(Ini, Section, "BeginMonth", FRecord.beginMonth);
    writeNumber(Ini, Section, "BeginDay", FRecord.beginDay);
    writeNumber(Ini, Section, "EndYear", FRecord.endYear);
    writeNumber(Ini, Section, "EndMonth", FRecord.endMonth);
    writeNumber(Ini, Section, "EndDay", FRecord.endDay);
    writeNumber(Ini, Section, "StartHour", FRecord.startHour);
    writeNumber(Ini, Section, "StartMinute", FRecord.startMinute);
    // The record holds 32 bits here, so 70000 minutes would be written as 4464.
    writeNumber(Ini, Section, "MinutesDuration", quint16(FRecord.minutesDuration));
    writeNumber(Ini, Section, "MinutesInterval", quint16(FRecord.minutesInterval));
    // Signed, as the settings files of the other programs hold them.
    writeNumber(Ini, Section, "Flags", qint32(FRecord.flags));
    writeNumber(Ini, Section, "TriggerType", qint32(FRecord.triggerType));
    // These three key names stay the same for each trigger type: for a daily trigger, "WhichWeek"
    // carries the one word that SameAs compares.
    writeNumber(Ini, Section, "WhichWeek", FRecord.typeWord0);
    writeNumber(Ini, Section, "DaysOfTheWeek", FRecord.typeWord1);
    writeNumber(Ini, Section, "Months", FRecord.typeWord2);
    writeNumber(Ini, Section, "Reserved2", FRecord.reserved2);
    writeNumber(Ini, Section, "RandomMinutesInterval", FRecord.randomMinutesInterval);
}

void TLxTaskTrigger::LoadFromIni(const IniFile& Ini, const QString& Section)
{
    // The size is the one field whose default is not 0, so that a section without the key still
    // gives a record of the usual size.
    FRecord.triggerSize = readWord(Ini, Section, "TriggerSize", 48);
    FRecord.reserved1 = readWord(Ini, Section, "Reserved1");
    FRecord.beginYear = readWord(Ini, Section, "BeginYear");
    FRecord.beginMonth = readWord(Ini, Section, "BeginMonth");
    FRecord.beginDay = readWord(Ini, Section, "BeginDay");
    FRecord.endYear = readWord(Ini, Section, "EndYear");
    FRecord.endMonth = readWord(Ini, Section, "EndMonth");
    FRecord.endDay = readWord(Ini, Section, "EndDay");
    FRecord.startHour = readWord(Ini, Section, "StartHour");
    FRecord.startMinute = readWord(Ini, Section, "StartMinute");
    // Clears the upper half of the 32-bit field. A record with more than 65535 minutes thus
    // changes when saved and loaded, and SameAs, which compares all 32 bits, notices it.
    FRecord.minutesDuration = readWord(Ini, Section, "MinutesDuration");
    FRecord.minutesInterval = readWord(Ini, Section, "MinutesInterval");
    FRecord.flags = readLong(Ini, Section, "Flags");
    FRecord.triggerType = readLong(Ini, Section, "TriggerType");
    FRecord.typeWord0 = readWord(Ini, Section, "WhichWeek");
    FRecord.typeWord1 = readWord(Ini, Section, "DaysOfTheWeek");
    FRecord.typeWord2 = readWord(Ini, Section, "Months");
    FRecord.reserved2 = readWord(Ini, Section, "Reserved2");
    FRecord.randomMinutesInterval = readWord(Ini, Section, "RandomMinutesInterval");
}

bool TLxTaskTrigger::SameAs(const TaskTrigger& Record) const
{
    const TaskTrigger& own = FRecord;
    // The trigger type is part of this comparison, so below it the type of this record speaks for
    // both.
    const bool fieldsEqual = own.triggerSize == Record.triggerSize && own.beginYear == Record.beginYear
        && own.beginMonth == Record.beginMonth && own.beginDay == Record.beginDay && own.endYear == Record.endYear
        && own.endMonth == Record.endMonth && own.endDay == Record.endDay && own.startHour == Record.startHour
        && own.startMinute == Record.startMinute && own.minutesDuration == Record.minutesDuration
        && own.minutesInterval == Record.minutesInterval && own.flags == Record.flags
        && own.randomMinutesInterval == Record.randomMinutesInterval && own.triggerType == Record.triggerType;
    if (!fieldsEqual)
        return false;
    const bool w0 = own.typeWord0 == Record.typeWord0;
    const bool w1 = own.typeWord1 == Record.typeWord1;
    const bool w2 = own.typeWord2 == Record.typeWord2;
    switch (TriggerType(own.triggerType)) {
    // These types use none of the three words, so leftovers in them, such as after a change of
    // type, make no difference.
    case TriggerType::Once:
    case TriggerType::OnIdle:
    case TriggerType::AtSystemStart:
    case TriggerType::AtLogon:
        return true;
    case TriggerType::Daily:
        // Two daily triggers with the same first word are equal even when their other two words
        // differ.
        return w0;
    case TriggerType::Weekly:
        return w0 && w1;
    case TriggerType::MonthlyDate:
    case TriggerType::MonthlyDayOfWeek:
        return w0 && w1 && w2;
    }
    // Reached when the number matches no enumerator, so a record with type 9 is not even the same
    // as itself.
    return false;
}
