/*
 * Checks the conversion between calendar parts and the floating day number, in both directions and
 * against QDateTime. Named rows feed two parameterized tests: valid dates must encode to a given
 * number and decode to the same parts again, and impossible ones must be refused by both encoding
 * calls. The plain tests below them take numbers that no row covers, such as a time that rounds
 * past midnight, numbers beyond year 9999, infinities and NaN.
 */
#include "foundation/DateTime.h"
#include "foundation/Exception.h"
#include "tests/foundation/DecodedDateTimes.h"
#include "tests/support/TestPrinters.h"

#include <QDateTime>

#include <limits>

#include <gtest/gtest.h>

namespace {

struct DayNumberCase : NamedCase
{
    DecodedDateTime parts;
    TDateTime value;
};

class DayNumbers : public ::testing::TestWithParam<DayNumberCase>
{
};

TEST_P(DayNumbers, EncodeAndDecodeBothWays)
{
    const DecodedDateTime& p = GetParam().parts;
    // Compared with a small tolerance because a fraction such as 500 / 86400000 has no exact
    // binary form.
    EXPECT_DOUBLE_EQ(
        EncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond), GetParam().value);
    EXPECT_EQ(DecodeDateTime(GetParam().value), p);
}

// The fraction is the part of the day gone by: .75 of 24 hours is 18:00. For -1.25, day -1 is 29
// December and .25 makes it 06:00.
INSTANTIATE_TEST_SUITE_P(Dates, DayNumbers,
    ::testing::Values(DayNumberCase { "DayZero", dateTime(1899, 12, 30), 0 },
        DayNumberCase { "NextNoon", dateTime(1899, 12, 31, 12), 1.5 },
        // Before day zero the fraction still counts forward from midnight.
        DayNumberCase { "BeforeDayZero", dateTime(1899, 12, 29, 6), -1.25 },
        DayNumberCase { "ServerDate", dateTime(2006, 3, 4, 18), 38780.75 },
        DayNumberCase { "LeapDay", dateTime(2024, 2, 29), 45351 },
        DayNumberCase { "Milliseconds", dateTime(1899, 12, 30, 0, 0, 0, 500), 500.0 / 86400000 }),
    [](const auto& instance) { return std::string(instance.param.name); });

struct InvalidCase : NamedCase
{
    DecodedDateTime parts;
};

class ImpossibleDates : public ::testing::TestWithParam<InvalidCase>
{
};

TEST_P(ImpossibleDates, AreRefused)
{
    const DecodedDateTime& p = GetParam().parts;
    // The 42 is a marker: a refused date must leave the caller's variable as it was.
    TDateTime value = 42;
    EXPECT_FALSE(TryEncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond, value));
    EXPECT_EQ(value, 42);
    EXPECT_THROW(EncodeDateTime(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Dates, ImpossibleDates,
    ::testing::Values(InvalidCase { "Month13", dateTime(2006, 13, 1) },
        InvalidCase { "February30", dateTime(2006, 2, 30) }, InvalidCase { "NoLeapDay", dateTime(2023, 2, 29) },
        InvalidCase { "Hour24", dateTime(2006, 1, 1, 24) }, InvalidCase { "Minute60", dateTime(2006, 1, 1, 0, 60) },
        InvalidCase { "YearZero", dateTime(0, 1, 1) }, InvalidCase { "Year10000", dateTime(10000, 1, 1) }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(DayNumberDecoding, RoundsUpIntoTheNextDay)
{
    // 1e-10 of a day is about 0.009 milliseconds, so the time rounds to 24:00, which has to carry
    // into the date instead of coming out as hour 24.
    EXPECT_EQ(DecodeDateTime(1 - 1e-10), dateTime(1899, 12, 31));
}

// Values from outside stop at the ends of the calendar instead of leaving it (or overflowing on the way).
TEST(DayNumberDecoding, StaysInsideTheCalendar)
{
    const DecodedDateTime first = dateTime(1, 1, 1);
    const DecodedDateTime last = dateTime(9999, 12, 31, 23, 59, 59, 999);
    // Day -693593 is the first of the calendar and 2958465 the last. 2958465.9999999999 is closer
    // to 2958466 than a double can tell apart, so it ends at the last millisecond too. 9.3e18 is
    // finite but exceeds a signed 64-bit integer.
    const struct
    {
        TDateTime value;
        DecodedDateTime parts;
    } cases[] = {
        { -693593.0, first },
        { -693593.5, dateTime(1, 1, 1, 12) },
        { -693594.0, first },
        { -1e300, first },
        { -std::numeric_limits<double>::infinity(), first },
        { 2958465.5, dateTime(9999, 12, 31, 12) },
        { 2958465.9999999999, last },
        { 2958466.0, last },
        { 9.3e18, last },
        { std::numeric_limits<double>::infinity(), last },
        { std::numeric_limits<double>::quiet_NaN(), dateTime(1899, 12, 30) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeDateTime(c.value), c.parts) << c.value;
}

TEST(DayNumberConversion, RoundTripsThroughQDateTime)
{
    const QDateTime moment(QDate(2024, 3, 7), QTime(17, 8, 29, 123));
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(moment)), moment);
    // An invalid QDateTime gives 0, the same number as day zero itself.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
}

} // namespace
