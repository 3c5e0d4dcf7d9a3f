#pragma once

#include <QString>
#include <QStringList>

namespace platform::tasks {

// Splits a task's parameters into arguments as a Windows program splits its command line, so that
// "\"My Job\" FULL" gives the two arguments My Job and FULL:
// - blanks and tabs outside double quotes separate arguments;
// - a double quote starts or ends a quoted part; inside one, two double quotes give one literal double quote;
// - 2n backslashes before a double quote give n backslashes and the quote keeps its meaning; 2n + 1 backslashes
//   give n backslashes and a literal double quote; other backslashes are literal.
QStringList splitCommandLine(const QString& parameters);

} // namespace platform::tasks
