#pragma once

class QDateTime;

// A point in time as the programs store and compute it: the number of days since 30 December 1899,
// 00:00, with the time of day as the fraction. Before that day the whole part counts back and the
// fraction still counts forward: -1.25 is 29 December 1899, 06:00. Local time, no time zone.
using TDateTime = double;

struct DecodedDateTime
{
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MilliSecond = 0;
};

// False (and Value untouched) for a date outside the years 1 to 9999 or a time outside 00:00:00.000 to
// 23:59:59.999.
bool TryEncodeDateTime(
    int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond, TDateTime& Value);
// Raises EConvertError where TryEncodeDateTime gives False.
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond);
// The parts, the time rounded to the nearest millisecond. A value before the year 1 gives its first moment, one
// after the year 9999 its last (infinities too); NaN gives 30 December 1899, 00:00.
DecodedDateTime DecodeDateTime(TDateTime Value);

QDateTime DateTimeToQDateTime(TDateTime Value);
// 0 for an invalid QDateTime or one outside the years 1 to 9999.
TDateTime QDateTimeToDateTime(const QDateTime& Value);
