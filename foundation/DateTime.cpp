/*
 * Converts between calendar parts, QDateTime and a day count held in a double. The Qt conversions
 * go through the same encode and decode routines as the parts, so they share the range checks and
 * the rounding to milliseconds.
 */
#include "foundation/DateTime.h"

#include "foundation/Exception.h"

#include <QDateTime>

#include <cmath>

namespace {

constexpr qint64 msecsPerDay = 86400000;
constexpr double firstDay = -693593.0; // 1 January 1
constexpr double lastDay = 2958465.0; // 31 December 9999

DecodedDateTime lastMoment()
{
    return { 9999, 12, 31, 23, 59, 59, 999 };
}

qint64 dayZero()
{
    return QDate(1899, 12, 30).toJulianDay();
}

} // namespace

bool TryEncodeDateTime(
    int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond, TDateTime& Value)
{
    // QDate also accepts years before 1 and after 9999, so the year is checked separately.
    if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day))
        return false;
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MilliSecond < 0
        || MilliSecond > 999)
        return false;
    const qint64 days = QDate(Year, Month, Day).toJulianDay() - dayZero();
    const double time = double(((Hour * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) / msecsPerDay;
    // The time moves the value away from zero on both sides. Day -1 at 06:00 is -1 - 0.25 = -1.25;
    // adding would give -0.75, which decodes as day 0 at 18:00.
    Value = days >= 0 ? double(days) + time : double(days) - time;
    return true;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond)
{
    TDateTime value = 0;
    if (!TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, MilliSecond, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return value;
}

DecodedDateTime DecodeDateTime(TDateTime Value)
{
    // Stored and computed values can be anything; the calendar has years 1 to 9999 only.
    if (std::isnan(Value))
        return DecodedDateTime();
    // Times on the first day run downward from firstDay, so values down to, but not including,
    // firstDay - 1 still belong to it.
    if (Value <= firstDay - 1)
        return { 1, 1, 1, 0, 0, 0, 0 };
    if (Value >= lastDay + 1)
        return lastMoment();
    double whole = 0;
    const double fraction = std::modf(Value, &whole);
    qint64 days = qint64(whole);
    // Only the size of the fraction counts, since modf gives it the sign of the value.
    qint64 msecs = std::llround(std::fabs(fraction) * msecsPerDay);
    // Rounding can reach a full day, which is midnight of the next one. This holds for negative
    // values too: just above -2 becomes day 0, 00:00.
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        ++days;
    }
    // Checked again because the carry above can step past the last day.
    if (days > qint64(lastDay))
        return lastMoment();
    const QDate date = QDate::fromJulianDay(dayZero() + days);
    DecodedDateTime parts;
    parts.Year = date.year();
    parts.Month = date.month();
    parts.Day = date.day();
    parts.Hour = int(msecs / 3600000);
    parts.Minute = int(msecs / 60000 % 60);
    parts.Second = int(msecs / 1000 % 60);
    parts.MilliSecond = int(msecs % 1000);
    return parts;
}

QDateTime DateTimeToQDateTime(TDateTime Value)
{
    const DecodedDateTime parts = DecodeDateTime(Value);
    return QDateTime(
        QDate(parts.Year, parts.Month, parts.Day), QTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond));
}

TDateTime QDateTimeToDateTime(const QDateTime& Value)
{
    const QDate date = Value.date();
    const QTime time = Value.time();
    TDateTime result = 0;
    // The result flag can be ignored: on failure the value keeps its initial 0.
    TryEncodeDateTime(
        date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec(), result);
    return result;
}
