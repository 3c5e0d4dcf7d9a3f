#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt values.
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

// Base of the rows of parameterized tests: a failure, and the test's name in CTest, show the row's name
// instead of its bytes.
struct NamedCase
{
    const char* name;

    friend std::ostream& operator<<(std::ostream& out, const NamedCase& row) { return out << row.name; }
};
