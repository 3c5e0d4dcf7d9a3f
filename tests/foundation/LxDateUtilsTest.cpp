/*
 * Checks reading and writing of dates by format texts, the two fixed layouts in which servers send
 * times, and the conversion of Qt's locale formats. A TDateTime counts days from 30 December 1899,
 * with the time of day as the fraction, so 0 decodes to that date at midnight. The tables mostly
 * run a text through a reader and compare the decoded fields, which avoids comparing
 * floating-point values. Most tests pass their own FormatSettings; calls without them use the
 * current settings.
 */
#include "foundation/LxDateUtils.h"
#include "foundation/Exception.h"
#include "tests/foundation/DecodedDateTimes.h"
#include "tests/support/TestPrinters.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <random>

namespace {

// English names, "/" and ":" as separators, day-first dates.
FormatSettings testSettings()
{
    // Names come from the C locale, and everything that affects separators, field order or the
    // AM/PM marks is set below, so the results do not depend on the machine's locale.
    FormatSettings settings = FormatSettings::fromLocale(QLocale::c());
    settings.DateSeparator = QStringLiteral("/");
    settings.TimeSeparator = QStringLiteral(":");
    settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    settings.LongDateFormat = QStringLiteral("dddd d mmmm yyyy");
    settings.ShortTimeFormat = QStringLiteral("hh:nn");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    settings.TimeAMString = QStringLiteral("AM");
    settings.TimePMString = QStringLiteral("PM");
    return settings;
}

// A format, a text to read with it, and the fields that must come out, including those the format
// does not mention.
struct ParseCase : NamedCase
{
    QString format;
    QString input;
    DecodedDateTime expected;
};

class ParsingByFormat : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParsingByFormat, ReadsTheFields)
{
    // Any conversion error raised here fails the case, so the table also states that all these
    // texts are accepted.
    EXPECT_EQ(
        DecodeDateTime(StrToDateTimeFmt(GetParam().format, GetParam().input, testSettings())), GetParam().expected);
}

// Reading starts from 30 December 1899 and replaces just the fields it meets. "yyyy" and "mm" on
// 2006 and 03 therefore give 30 March 2006, and a time alone keeps the date of day zero. Either
// side may end first: the rest of a longer text is ignored, and the rest of a longer format leaves
// its fields alone.
INSTANTIATE_TEST_SUITE_P(Formats, ParsingByFormat,
    ::testing::Values(
        ParseCase { "ServerLayout", "yyyy-mm-dd hh:nn:ss", "2006-03-04 17:08:29", dateTime(2006, 3, 4, 17, 8, 29) },
        // Two-digit years below 50 are this century; fields not read keep those of day zero.
        ParseCase { "TwoDigitYear49", "yy", "49", dateTime(2049, 12, 30) },
        ParseCase { "TwoDigitYear50", "yy", "50", dateTime(1950, 12, 30) },
        ParseCase { "OneDigitFields", "d.m.yyyy", "4.3.2006", dateTime(2006, 3, 4) },
        ParseCase { "UpperCaseTokens", "YYYY-MM-DD", "2006-03-04", dateTime(2006, 3, 4) },
        ParseCase { "Milliseconds", "hh:nn:ss.zzz", "17:08:29.123", dateTime(1899, 12, 30, 17, 8, 29, 123) },
        // A letter that is no token ends the format: the hour after it is not read.
        ParseCase { "NoTokenEndsFormat", "dd.mm.yyyy X hh", "04.03.2006 17", dateTime(2006, 3, 4) },
        ParseCase { "InputLongerThanFormat", "yyyy-mm-dd", "2006-03-04 17:08:29 more", dateTime(2006, 3, 4) },
        ParseCase { "FormatLongerThanInput", "yyyy-mm-dd hh:nn", "2006-03-04", dateTime(2006, 3, 4) },
        ParseCase { "ShortMonthNameAnyCase", "dd mmm yyyy", "04 mAR 2006", dateTime(2006, 3, 4) },
        ParseCase { "LongMonthName", "mmmm d, yyyy", "March 4, 2006", dateTime(2006, 3, 4) },
        ParseCase { "DayNameIsSkipped", "ddd dd/mm/yyyy", "Sat 04/03/2006", dateTime(2006, 3, 4) },
        ParseCase { "QuotedText", "yyyy\"年\"mm", QString::fromUtf8("2006年03"), dateTime(2006, 3, 30) },
        // Single quotes are read like double quotes; a lone one quotes nothing.
        ParseCase { "SingleQuotedText", "yyyy'y'mm", "2006y03", dateTime(2006, 3, 30) },
        ParseCase { "LoneSingleQuote", "yyyy'", "2006", dateTime(2006, 12, 30) },
        ParseCase { "ShortDateToken", "ddddd", "04/03/2006", dateTime(2006, 3, 4) },
        ParseCase { "EmptyFormatIsShortDateLongTime", "", "04/03/2006 17:08:29", dateTime(2006, 3, 4, 17, 8, 29) },
        ParseCase { "ShortTimeToken", "t", "17:08", dateTime(1899, 12, 30, 17, 8) }),
    [](const auto& instance) { return std::string(instance.param.name); });

// 12 AM is midnight and 12 PM is noon; the mark may come before the hour.
INSTANTIATE_TEST_SUITE_P(AmPm, ParsingByFormat,
    ::testing::Values(ParseCase { "TwelveAmIsMidnight", "hh:nn am/pm", "12:30 AM", dateTime(1899, 12, 30, 0, 30) },
        ParseCase { "TwelvePmIsNoon", "hh:nn am/pm", "12:30 pm", dateTime(1899, 12, 30, 12, 30) },
        ParseCase { "OnePm", "h:nn am/pm", "1:05 PM", dateTime(1899, 12, 30, 13, 5) },
        ParseCase { "ElevenAm", "h:nn am/pm", "11:05 AM", dateTime(1899, 12, 30, 11, 5) },
        ParseCase { "LetterP", "h:nn a/p", "1:05 p", dateTime(1899, 12, 30, 13, 5) },
        ParseCase { "LocaleMarkFirst", "ampm h:nn", "PM 1:05", dateTime(1899, 12, 30, 13, 5) },
        ParseCase { "LocaleTwelveAm", "h:nn ampm", "12:05 AM", dateTime(1899, 12, 30, 0, 5) }),
    [](const auto& instance) { return std::string(instance.param.name); });

// A format and a text that do not fit together, with the exact message the error must carry.
struct ErrorCase : NamedCase
{
    QString format;
    QString input;
    QString message;
};

class ParsingErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// The message is compared in full because it tells where reading stopped.
TEST_P(ParsingErrors, RaiseTheConversionError)
{
    try {
        StrToDateTimeFmt(GetParam().format, GetParam().input, testSettings());
        // Reached when the call returns normally, which would mean the mismatch was accepted.
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), GetParam().message);
    }
}

// Both parts of the message are in upper case. For "dd.mm.yyyy" and "04,03.2006" the day is read,
// then the dot fails at the comma: what is left of the format is MM.YYYY, and of the text
// ,03.2006. The last three cases fail later, when digits are turned into a number or a date: "x"
// has no digits, so the message quotes an empty text, while 13 and 24 are read and then refused.
INSTANTIATE_TEST_SUITE_P(Mismatches, ParsingErrors,
    ::testing::Values(
        // The rest of the format after the failing separator, and the rest of the input at it.
        ErrorCase { "CommaForDot", "dd.mm.yyyy", "04,03.2006", "On format: MM.YYYY string: ,03.2006" },
        ErrorCase { "NothingToRead", "X", "1", "On format:  string: 1" },
        ErrorCase { "MissingTimeSeparator", "hh:nn", "17.08", "On format: NN string: .08" },
        ErrorCase { "MissingAm", "hh am/pm", "10 XM", "On format:  string: XM" },
        ErrorCase { "UnknownMonthName", "mmm yyyy", "Foo 2006", "On format:  YYYY string: FOO 2006" },
        ErrorCase { "MissingQuotedText", "yyyy\"y\"", "2006x", "On format:  string: X" },
        ErrorCase { "NoDigits", "dd", "x", "'' is not a valid integer value" },
        ErrorCase { "Month13", "mm", "13", "Invalid argument to date encode" },
        ErrorCase { "Hour24", "hh", "24", "Invalid argument to date encode" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// The delta is a fraction of a day that is added to the server's time, so 1.0 / 24 moves it one
// hour ahead.
struct ServerCase : NamedCase
{
    QString text;
    TDateTime delta;
    DecodedDateTime expected;
};

class ServerDates : public ::testing::TestWithParam<ServerCase>
{
};

// An unreadable text must not raise here, unlike in StrToDateTimeFmt; it decodes as day zero.
TEST_P(ServerDates, AreReadInLocalTimeToTheMinute)
{
    EXPECT_EQ(DecodeDateTime(ServerDateTimeToLocal(GetParam().text, GetParam().delta)), GetParam().expected);
}

// Rounding comes after the fields are read: 17:08:29 stays in minute 8 and 17:08:30 moves on to
// minute 9. Adding an hour to 23:30 carries into the next day. The empty text has a delta of one
// hour and still gives midnight of day zero, so the delta is not added to a failed read.
INSTANTIATE_TEST_SUITE_P(Texts, ServerDates,
    ::testing::Values(
        // 29.1 s round down, 30.1 s up.
        ServerCase { "SecondsRoundDown", "2006-03-04 17:08:29", 0, dateTime(2006, 3, 4, 17, 8) },
        ServerCase { "SecondsRoundUp", "2006-03-04 17:08:30", 0, dateTime(2006, 3, 4, 17, 9) },
        ServerCase { "DeltaAdded", "2006-03-04 17:08:29", 1.0 / 24, dateTime(2006, 3, 4, 18, 8) },
        ServerCase { "DeltaAcrossMidnight", "2006-03-04 23:30:00", 1.0 / 24, dateTime(2006, 3, 5, 0, 30) },
        // Unreadable texts give 0.
        ServerCase { "Garbage", "garbage", 0, dateTime(1899, 12, 30) },
        ServerCase { "ImpossibleMonth", "2006-13-04 17:08:29", 0, dateTime(1899, 12, 30) },
        ServerCase { "Empty", "", 1.0 / 24, dateTime(1899, 12, 30) }),
    [](const auto& instance) { return std::string(instance.param.name); });

// A text in the layout of C's ctime() with the fields it must give.
struct CTimeCase : NamedCase
{
    QString text;
    DecodedDateTime expected;
};

class CTimeTexts : public ::testing::TestWithParam<CTimeCase>
{
};

// No delta and no rounding are involved here, so the seconds must survive.
TEST_P(CTimeTexts, AreRead)
{
    EXPECT_EQ(DecodeDateTime(CTimeToDateTime(GetParam().text)), GetParam().expected);
}

// Month names match in any letter case. An unknown month, or a text that ends inside the month,
// gives 0 instead of an error, so a caller can tell failure by the value.
INSTANTIATE_TEST_SUITE_P(Texts, CTimeTexts,
    ::testing::Values(
        // A one-digit day padded with a blank.
        CTimeCase { "PaddedDay", "Sat Mar  4 17:08:29 2006", dateTime(2006, 3, 4, 17, 8, 29) },
        CTimeCase { "TwoDigitDay", "Tue Mar 14 17:08:29 2006", dateTime(2006, 3, 14, 17, 8, 29) },
        CTimeCase { "LowerCase", "tue dec 14 01:02:03 2010", dateTime(2010, 12, 14, 1, 2, 3) },
        CTimeCase { "UnknownMonth", "Tue Foo 14 17:08:29 2006", dateTime(1899, 12, 30) },
        CTimeCase { "CutInsideMonth", "Tue Ma", dateTime(1899, 12, 30) },
        CTimeCase { "Empty", "", dateTime(1899, 12, 30) }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Server texts have fixed separators and English names; the user's locale must not change how they read.
TEST(FixedLayoutReaders, IgnoreALocaleWithDotsInTimes)
{
    const FormatSettings finnish = FormatSettings::fromLocale(QLocale(QStringLiteral("fi_FI")));
    // The test proves nothing unless the locale really has a dot here, so it stops if Qt's locale
    // data says otherwise.
    ASSERT_EQ(finnish.TimeSeparator, QStringLiteral("."));
    // Makes these the settings for calls that are given none, such as the two readers below and
    // the StrToDateTimeFmt call at the end.
    FormatSettings::setCurrent(finnish);

    // The text has colons while the current separator is a dot; a reader that used the current
    // settings would fail at the first colon.
    EXPECT_EQ(
        DecodeDateTime(ServerDateTimeToLocal(QStringLiteral("2006-03-04 17:08:29"), 0)), dateTime(2006, 3, 4, 17, 8));
    EXPECT_EQ(
        DecodeDateTime(CTimeToDateTime(QStringLiteral("Sat Mar  4 17:08:29 2006"))), dateTime(2006, 3, 4, 17, 8, 29));
    // The user's own formats do use the locale's separator.
    EXPECT_EQ(DecodeDateTime(StrToDateTimeFmt(QStringLiteral("hh:nn"), QStringLiteral("17.08"))),
        dateTime(1899, 12, 30, 17, 8));
}

TEST(ServerTimeConversion, AddsAndRemovesTheDelta)
{
    const TDateTime server = EncodeDateTime(2006, 3, 4, 17, 8, 0, 0);
    const TDateTime delta = 2.0 / 24;
    // Adding and taking off a fraction of a day can change the last bits, so the comparison allows
    // a few units of rounding.
    EXPECT_DOUBLE_EQ(LocalToServerTime(server + delta, delta), server);
    // Two hours, 2.0 / 24, on top of 17:08 must give exactly 19:08; rounding to the minute absorbs
    // what the fraction loses.
    EXPECT_EQ(DecodeDateTime(AddRoundToMinute(server, delta)), dateTime(2006, 3, 4, 19, 8));
}

TEST(ServerTimeText, UsesTheShortFormats)
{
    const FormatSettings settings = testSettings();
    const TDateTime server = EncodeDateTime(2006, 3, 4, 17, 8, 0, 0);
    // A server time of 0 stands for no time and gives an empty text. The delta of a whole day
    // shows that the test for 0 comes before the delta is added.
    EXPECT_EQ(ServerTimeToLocalText(0, 1, settings), QString());
    EXPECT_EQ(ServerTimeToLocalText(server, 0, settings), QStringLiteral("04/03/2006 17:08"));
    // The time zone shift is applied before the text is made, so one hour turns 17:08 into 18:08.
    EXPECT_EQ(ServerTimeToLocalText(server, 1.0 / 24, settings), QStringLiteral("04/03/2006 18:08"));
    // Exactly midnight: the date alone.
    EXPECT_EQ(ServerTimeToLocalText(EncodeDateTime(2006, 3, 4, 0, 0, 0, 0), 0, settings), QStringLiteral("04/03/2006"));
}

TEST(DateTimeWriting, WritesEveryToken)
{
    const FormatSettings settings = testSettings();
    // Month, day, minute, second and millisecond all have one digit, so the short and the padded
    // form of each token give different texts.
    const TDateTime value = EncodeDateTime(2006, 3, 4, 17, 8, 9, 7);
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd d mmmm yy, ddd dd mmm yyyy"), value, settings),
        QStringLiteral("Saturday 4 March 06, Sat 04 Mar 2006"));
    // An "n" is a minute, and "m" a month. Milliseconds are padded to three digits by "zzz", so 7
    // becomes 007, while a single "z" writes 7.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h:n:s.z hh:nn:ss.zzz"), value, settings),
        QStringLiteral("17:8:9.7 17:08:09.007"));
    // A mark anywhere after the hour switches that hour to the 12-hour clock: 17 becomes 05 with
    // "hh" and 5 with "h". The bars are plain characters that keep the three parts apart.
    EXPECT_EQ(
        FormatDateTime(QStringLiteral("hh ampm|h a/p|h am/pm"), value, settings), QStringLiteral("05 PM|5 P|5 PM"));
    // The hour after midnight is written as 12 and not as 0.
    EXPECT_EQ(FormatDateTime(QStringLiteral("h ampm"), EncodeDateTime(2006, 3, 4, 0, 5, 0, 0), settings),
        QStringLiteral("12 AM"));
    // "c" stands for the short date and the long time, "t" for the short time and "tt" for the
    // long one. Quoted text is copied without its quotes, so the letters of "at" are not taken for
    // tokens.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c|\"at\" t|tt"), value, settings),
        QStringLiteral("04/03/2006 17:08:09|at 17:08|17:08:09"));
}

TEST(DateTimeWriting, StopsAtTheEndsOfTheCalendar)
{
    const FormatSettings settings = testSettings();
    const QString format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    // Day 2958465 is 31 December 9999. A double of this size cannot hold so small a distance from
    // the next day, so the value is already 2958466, one day past the calendar, and must be
    // written as the last second.
    EXPECT_EQ(FormatDateTime(format, 2958465.99999999999, settings), QStringLiteral("9999-12-31 23:59:59"));
    // Day -693593 is 1 January of year 1, so this value lies before the calendar and must give its
    // first moment.
    EXPECT_EQ(FormatDateTime(format, -693594.5, settings), QStringLiteral("0001-01-01 00:00:00"));
}

// A format in Qt's syntax and the same format in the token syntax that StrToDateTimeFmt and
// FormatDateTime read.
struct QtFormatCase : NamedCase
{
    QString qtFormat;
    QString expected;
};

class QtFormatConversion : public ::testing::TestWithParam<QtFormatCase>
{
};

// The texts must match exactly, quotes and blanks included.
TEST_P(QtFormatConversion, GivesTheTokenSyntax)
{
    EXPECT_EQ(FormatSettings::convertQtFormat(GetParam().qtFormat), GetParam().expected);
}

// Qt tells months from minutes by letter case, M and m, whereas here the case does not matter and
// minutes are "n". So "h:mm:ss AP t" becomes h":"nn":"ss ampm. Qt's H also turns into "h", since
// the 12-hour clock is chosen by the presence of an AM/PM token. Inside Qt's quotes a doubled
// single quote stands for one apostrophe.
INSTANTIATE_TEST_SUITE_P(LocaleFormats, QtFormatConversion,
    ::testing::Values(
        // en_US: "/" and ":" of Qt are plain characters, quoted because they are tokens here.
        QtFormatCase { "UsShortDate", "M/d/yy", "m\"/\"d\"/\"yy" },
        QtFormatCase { "UsLongDate", "dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy" },
        // The time zone has no token and goes, with the blank before it.
        QtFormatCase { "UsLongTime", "h:mm:ss AP t", "h\":\"nn\":\"ss ampm" },
        QtFormatCase { "ZoneFirst", "t HH:mm:ss", "hh\":\"nn\":\"ss" },
        QtFormatCase { "GermanShortDate", "dd.MM.yy", "dd.mm.yy" }, QtFormatCase { "FinnishTime", "H.mm", "h.nn" },
        QtFormatCase { "KoreanAmPmFirst", "AP h:mm", "ampm h\":\"nn" },
        // Literal letters: Qt's quoted text and characters that are no Qt token.
        QtFormatCase { "RussianQuotedLetter", "dddd, d MMMM yyyy 'г'.", "dddd, d mmmm yyyy \"г\"." },
        QtFormatCase { "JapaneseLetters", "yyyy年M月d日dddd", "yyyy\"年\"m\"月\"d\"日\"dddd" },
        QtFormatCase { "DoubledSingleQuote", "'o''clock' h", "\"o'clock\" h" },
        QtFormatCase { "Milliseconds", "HH:mm:ss.zzz", "hh\":\"nn\":\"ss.zzz" }),
    [](const auto& instance) { return std::string(instance.param.name); });

// A locale name with the two separators that fromLocale must find in its formats.
struct LocaleCase : NamedCase
{
    const char* locale;
    QString dateSeparator;
    QString timeSeparator;
};

class LocaleSettings : public ::testing::TestWithParam<LocaleCase>
{
};

// Qt writes a date and a time with the locale's short formats; the converted formats read them back and
// write the same text.
TEST_P(LocaleSettings, RoundTripTheShortFormats)
{
    const QLocale locale(QString::fromLatin1(GetParam().locale));
    const FormatSettings settings = FormatSettings::fromLocale(locale);
    EXPECT_EQ(settings.DateSeparator, GetParam().dateSeparator);
    EXPECT_EQ(settings.TimeSeparator, GetParam().timeSeparator);
    // An afternoon time, one with a one-digit hour, and half past midnight, which a 12-hour clock
    // writes as 12:30 AM and which must come back as hour 0.
    for (const QTime& time : { QTime(17, 8), QTime(9, 5), QTime(0, 30) }) {
        // Day and month are both below 13, so a swapped order would still be a valid date, but it
        // would be 3 July and fail the comparison.
        const QDate date(2024, 3, 7);
        const QString text = locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(time, QLocale::ShortFormat);
        // "ddddd" is the short date and "t" the short time; the blank between them matches the one
        // put into the text above.
        const TDateTime value = StrToDateTimeFmt(QStringLiteral("ddddd t"), text, settings);
        EXPECT_EQ(DecodeDateTime(value), dateTime(2024, 3, 7, time.hour(), time.minute())) << text.toStdString();
        // Writing with the same settings must restore Qt's text character by character, which also
        // checks padding and the quoted literals.
        EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd t"), value, settings), text);
    }
}

// The three differ in field order, year length, clock and separators. Finland is the hard one, as
// a dot separates the fields of both the date and the time.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleSettings,
    ::testing::Values(
        // Month first, two-digit year, 12-hour clock.
        LocaleCase { "UnitedStates", "en_US", "/", ":" }, LocaleCase { "Germany", "de_DE", ".", ":" },
        // Dots in dates and times.
        LocaleCase { "Finland", "fi_FI", ".", "." }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Random formats and texts, quotes and lone single quotes among them: every call returns or raises the
// conversion error, and none hangs.
TEST(DateTimeRobustness, RandomFormatsAndTextsNeverHangOrCrash)
{
    const FormatSettings settings = testSettings();
    // Tokens of every length are mixed with some that are too long, with letters that are no
    // tokens, and with single quote characters that leave a quoted text open.
    const QStringList formatPieces { "d", "dd", "ddd", "dddd", "ddddd", "dddddd", "m", "mm", "mmm", "mmmm", "mmmmm",
        "y", "yy", "yyy", "yyyy", "yyyyy", "h", "hh", "n", "nn", "s", "ss", "z", "zz", "zzz", "t", "tt", "c", "am/pm",
        "a/p", "ampm", "a", "/", ":", "\"", "'", "\"x\"", " ", ".", "-", ",", "X", "Q", "0", "9", "年" };
    const QString inputCharacters = QStringLiteral("0123456789 /:.-,APMapmXQ\"'年");
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so a
    // failing round comes back on the next run.
    std::mt19937 random(20240307);
    for (int round = 0; round < 20000; ++round) {
        QString format;
        // Gives zero to seven pieces. The empty format is included on purpose, since it stands for
        // the short date and the long time.
        for (int i = int(random() % 8); i > 0; --i)
            format += formatPieces.at(qsizetype(random() % formatPieces.size()));
        QString input;
        for (int i = int(random() % 24); i > 0; --i)
            input += inputCharacters.at(qsizetype(random() % inputCharacters.size()));
        // A conversion error is an accepted outcome for random text. Any other exception leaves
        // the loop and fails the test.
        try {
            StrToDateTimeFmt(format, input, settings);
        } catch (const EConvertError&) {
        }
        // Stands outside the try block because writing must not raise for any format, not even a
        // conversion error. The values run from 0 to about 81081 days, which is the year 2121, and
        // dividing by 37 gives them varied times of day.
        FormatDateTime(format, double(random() % 3000000) / 37.0, settings);
    }
}

} // namespace
