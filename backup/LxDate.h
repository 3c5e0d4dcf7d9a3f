#pragma once

#include "foundation/DateTime.h"

#include <QString>

// The day, month and year texts of a date that name the backup archives ("Weekday-Thursday, Full Backup"), in the
// user's language: each name passes through the translation catalog, so an archive title is the same every week
// for one language. Dates are local TDateTime values; the time of day is ignored. Safe from any thread once the
// catalog is loaded.

QString LongDayName(TDateTime Date); // "Sunday" to "Saturday"
QString ShortDayName(TDateTime Date); // "Sun" to "Sat"
QString ShortMonthName(TDateTime Date); // "Jan" to "Dec"
QString YearText(TDateTime Date); // "2009"
int DayOfMonth(TDateTime Date); // 1 to 31
TDateTime AddDays(TDateTime Date, int Days);
