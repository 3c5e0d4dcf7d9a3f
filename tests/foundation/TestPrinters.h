#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt values in this folder's tests.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << ']';
}

#include "foundation/DateTime.h"

inline bool operator==(const DecodedDateTime& a, const DecodedDateTime& b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute
        && a.Second == b.Second && a.MilliSecond == b.MilliSecond;
}

inline void PrintTo(const DecodedDateTime& t, std::ostream* out)
{
    *out << t.Year << '-' << t.Month << '-' << t.Day << ' ' << t.Hour << ':' << t.Minute << ':' << t.Second << '.'
         << t.MilliSecond;
}

inline DecodedDateTime dateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                int msec = 0)
{
    return { year, month, day, hour, minute, second, msec };
}

// Base of the rows of parameterized tests: a failure, and the test's name in CTest, show the row's name
// instead of its bytes.
struct NamedCase
{
    const char* name;

    friend std::ostream& operator<<(std::ostream& out, const NamedCase& row) { return out << row.name; }
};
