/*
 * Lets tests build, compare and print DecodedDateTime values; dateTime() checks no range, so it
 * can also build dates that don't exist, such as month 13.
 */
#pragma once

#include "foundation/DateTime.h"

#include <ostream>

inline bool operator==(const DecodedDateTime& a, const DecodedDateTime& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute
        && a.Second == b.Second && a.MilliSecond == b.MilliSecond;
}

/* GoogleTest calls this to show both values when a comparison fails. */
inline void PrintTo(const DecodedDateTime& t, std::ostream* out)
{
    *out << t.Year << '-' << t.Month << '-' << t.Day << ' ' << t.Hour << ':' << t.Minute << ':' << t.Second << '.'
         << t.MilliSecond;
}

inline DecodedDateTime dateTime(
    int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return { year, month, day, hour, minute, second, msec };
}
