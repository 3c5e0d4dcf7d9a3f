// Day numbers from stored files and date texts from servers and users: read, written and read back.
#include "foundation/DateTime.h"
#include "foundation/Exception.h"
#include "foundation/LxDateUtils.h"
#include "fuzz/FuzzCheck.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <cstring>

namespace {

const FormatSettings& settings()
{
    static const FormatSettings fixed = [] {
        FormatSettings s = FormatSettings::fromLocale(QLocale::c());
        s.DateSeparator = QStringLiteral("/");
        s.TimeSeparator = QStringLiteral(":");
        s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        s.LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
        s.ShortTimeFormat = QStringLiteral("hh:nn");
        s.LongTimeFormat = QStringLiteral("hh:nn:ss");
        s.TimeAMString = QStringLiteral("AM");
        s.TimePMString = QStringLiteral("PM");
        return s;
    }();
    return fixed;
}

bool inCalendar(const DecodedDateTime& p)
{
    return p.Year >= 1 && p.Year <= 9999 && QDate::isValid(p.Year, p.Month, p.Day) && p.Hour >= 0 && p.Hour <= 23
        && p.Minute >= 0 && p.Minute <= 59 && p.Second >= 0 && p.Second <= 59 && p.MilliSecond >= 0
        && p.MilliSecond <= 999;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double value = 0;
    std::memcpy(&value, data, std::min(size, sizeof value));
    const std::string_view rest = size > sizeof value
        ? std::string_view(reinterpret_cast<const char*>(data) + sizeof value, size - sizeof value)
        : std::string_view();
    const QString text = QString::fromUtf8(rest.data(), qsizetype(rest.size()));

    // Any number decodes to a moment of the calendar; a moment encodes and decodes to itself.
    const DecodedDateTime parts = DecodeDateTime(value);
    FUZZ_CHECK(inCalendar(parts));
    TDateTime encoded = 0;
    FUZZ_CHECK(TryEncodeDateTime(
        parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second, parts.MilliSecond, encoded));
    const DecodedDateTime again = DecodeDateTime(encoded);
    FUZZ_CHECK(again.Year == parts.Year && again.Month == parts.Month && again.Day == parts.Day
        && again.Hour == parts.Hour && again.Minute == parts.Minute && again.Second == parts.Second
        && again.MilliSecond == parts.MilliSecond);

    // The server's layout, written by FormatDateTime, reads back as the same second.
    const QString serverText = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), encoded, settings());
    FUZZ_CHECK(serverText.size() == 19);
    const DecodedDateTime read
        = DecodeDateTime(StrToDateTimeFmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"), serverText, settings()));
    FUZZ_CHECK(read.Year == parts.Year && read.Month == parts.Month && read.Day == parts.Day && read.Hour == parts.Hour
        && read.Minute == parts.Minute && read.Second == parts.Second);

    // Any text as a format and as a date; readers refuse with EConvertError or 0, never otherwise.
    FormatDateTime(text, value, settings());
    try {
        StrToDateTimeFmt(QString(), text, settings());
        StrToDateTimeFmt(text, text, settings());
    } catch (const EConvertError&) {
    }
    ServerDateTimeToLocal(text, std::isfinite(value) ? std::fmod(value, 1.0) : 0);
    CTimeToDateTime(text);
    return 0;
}
