/*
 * Turns a date into the words and numbers used in texts. The functions split the date with
 * DecodeDateTime, except AddDays, which calculates on the value itself. They keep no state, and
 * the names are looked up in the translation catalog on each call.
 */
#include "backup/LxDate.h"

#include "foundation/Translate.h"

#include <QDate>

namespace {

// 0 for Sunday to 6 for Saturday, of the day that DecodeDateTime gives, so that the names always match the date.
int dayOfWeek(TDateTime date)
{
    const DecodedDateTime decoded = DecodeDateTime(date);
    // QDate counts Monday as 1 to Sunday as 7; the remainder moves Sunday to 0 and leaves the
    // rest, so Thursday stays 4.
    return QDate(decoded.Year, decoded.Month, decoded.Day).dayOfWeek() % 7;
}

} // namespace

QString LongDayName(TDateTime Date)
{
    switch (dayOfWeek(Date)) {
    case 0:
        return _("Sunday");
    case 1:
        return _("Monday");
    case 2:
        return _("Tuesday");
    case 3:
        return _("Wednesday");
    case 4:
        return _("Thursday");
    case 5:
        return _("Friday");
    default:
        return _("Saturday");
    }
}

QString ShortDayName(TDateTime Date)
{
    switch (dayOfWeek(Date)) {
    case 0:
        return _("Sun");
    case 1:
        return _("Mon");
    case 2:
        return _("Tue");
    case 3:
        return _("Wed");
    case 4:
        return _("Thu");
    case 5:
        return _("Fri");
    default:
        return _("Sat");
    }
}

QString ShortMonthName(TDateTime Date)
{
    switch (DecodeDateTime(Date).Month) {
    case 1:
        return _("Jan");
    case 2:
        return _("Feb");
    case 3:
        return _("Mar");
    case 4:
        return _("Apr");
    case 5:
        return _("May");
    case 6:
        return _("Jun");
    case 7:
        return _("Jul");
    case 8:
        return _("Aug");
    case 9:
        return _("Sep");
    case 10:
        return _("Oct");
    case 11:
        return _("Nov");
    // Takes December, and gives the function a result for each possible number.
    default:
        return _("Dec");
    }
}

QString YearText(TDateTime Date)
{
    return QString::number(DecodeDateTime(Date).Year);
}

int DayOfMonth(TDateTime Date)
{
    return DecodeDateTime(Date).Day;
}

TDateTime AddDays(TDateTime Date, int Days)
{
    // A negative count goes back in time.
    return Date + Days;
}
