#pragma once

#include "foundation/DateTime.h"
#include "foundation/FormatSettings.h"

#include <QString>

// Reading and writing date-time texts: the server's fixed layouts, the server's clock against the local
// one, and the user's own formats. Formats use the token syntax described with FormatSettings. Safe from
// any thread.

// Reads S by Format (an empty Format reads the short date, a blank and the long time). Fields that the
// format does not read keep the values of 30 December 1899, 00:00:00.000. Text left in S after the
// format, or format left after S, is ignored. Raises EConvertError when S does not match: the text is
// "On format: " with the rest of the format, " string: " and the rest of S (both upper-cased); a
// number without any digit, or an impossible date or time, raise it with the conversion's own text.
TDateTime StrToDateTimeFmt(
    const QString& Format, const QString& S, const FormatSettings& Settings = FormatSettings::current());

// A "yyyy-mm-dd hh:nn:ss" text of the server (separators fixed, whatever the user's locale) moved by
// Delta into local time and rounded to the minute; 0 when S cannot be read.
TDateTime ServerDateTimeToLocal(const QString& S, TDateTime Delta);

// The server's "weekday month day hh:nn:ss year" text ("Sat Mar  4 17:08:29 2006", English names);
// 0 when it cannot be read.
TDateTime CTimeToDateTime(const QString& S);

// A + B, rounded to the whole minute (0.1 s is added first, so 29 s go down and 30 s go up).
TDateTime AddRoundToMinute(TDateTime A, TDateTime B);

TDateTime LocalToServerTime(TDateTime LocalTime, TDateTime Delta);

// ServerTime moved by Delta into local time, as the short date, a blank and the short time of Settings
// (the date alone at exactly midnight); '' for a ServerTime of 0.
QString ServerTimeToLocalText(
    TDateTime ServerTime, TDateTime Delta, const FormatSettings& Settings = FormatSettings::current());

// Value written by Format. "h" and "hh" count hours 1 to 12 when the format holds an AM/PM token; "c"
// writes the short date and, unless the time is midnight, a blank and the long time; "t" and "tt" the
// short and the long time; "ddddd" and "dddddd" the short and the long date.
QString FormatDateTime(
    const QString& Format, TDateTime Value, const FormatSettings& Settings = FormatSettings::current());
