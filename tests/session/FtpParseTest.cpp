#include "session/ftp_parse.h"
#include "tests/support/TestPrinters.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

namespace {

// Read back independently of the parser, so a wrong day origin or fraction shows.
QDateTime moment(TDateTime time)
{
    const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    return origin.addMSecs(std::llround(time * 86400000.0));
}

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

const QDate Today(2024, 3, 15);

// A line and what the parser must make of it, written with designated initializers.
struct ParseRow
{
    QString line;
    int result;
    // The fields below are checked only when the line is understood.
    QString name = {};
    bool isDir = false;
    bool isFile = false;
    qint64 size = 0;
    std::optional<QDateTime> time = {};
    QString id = {};
    QDate today = Today;
};

struct ParseCase : NamedCase
{
    ParseRow row;
};

class FtpParseLines : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(FtpParseLines, ReadsLine)
{
    const ParseRow& c = GetParam().row;
    TFtpParse fp;
    ASSERT_EQ(ParseFtpListLine(fp, c.line, c.today), c.result);
    if (c.result == 0)
        return;
    EXPECT_EQ(fp.Name, c.name);
    EXPECT_EQ(fp.IsDir, c.isDir);
    EXPECT_EQ(fp.IsFile, c.isFile);
    EXPECT_EQ(fp.Size, c.size);
    if (c.time)
        EXPECT_EQ(moment(fp.Time), *c.time);
    else
        EXPECT_EQ(fp.Time, 0);
    EXPECT_EQ(fp.Id, c.id);
}

const std::vector<ParseCase> cases = {
    // EPLF: facts in any order, the name after the TAB.
    { "EplfFile",
        { .line = QStringLiteral("+i8388621.48594,m825718503,r,s280,\tdjb.html"),
            .result = 1,
            .name = QStringLiteral("djb.html"),
            .isFile = true,
            .size = 280,
            .time = at(1996, 3, 1, 22, 15, 3),
            .id = QStringLiteral("8388621.48594") } },
    // Everything after the TAB is the name, a leading blank included.
    { "EplfLeadingBlank",
        { .line = QStringLiteral("+r,s3,\t lead.txt"),
            .result = 1,
            .name = QStringLiteral(" lead.txt"),
            .isFile = true,
            .size = 3 } },
    // Without the TAB there is no name, so the line is not an entry.
    { "EplfWithoutTab", { .line = QStringLiteral("+i8388621.48594,m825718503,r,s280,djb.html"), .result = 0 } },
    // The folder fact; no size fact leaves the size 0.
    { "EplfFolder",
        { .line = QStringLiteral("+i9872342.32142,m825718503,/,\tpub"),
            .result = 1,
            .name = QStringLiteral("pub"),
            .isDir = true,
            .time = at(1996, 3, 1, 22, 15, 3),
            .id = QStringLiteral("9872342.32142") } },
    // Sizes beyond 32 bits must not wrap.
    { "EplfSizeAbove4GiB",
        { .line = QStringLiteral("+r,s5368709120,\tdisk.img"),
            .result = 1,
            .name = QStringLiteral("disk.img"),
            .isFile = true,
            .size = 5368709120 } },
    // A size beyond 64 bits is unknown, not a wrapped number.
    { "EplfSizeOverflow",
        { .line = QStringLiteral("+r,s99999999999999999999,\tdisk.img"),
            .result = 1,
            .name = QStringLiteral("disk.img"),
            .isFile = true,
            .size = -1 } },
    // An unreadable time is no time, not a moment just before 1970.
    { "EplfBadTime",
        { .line = QStringLiteral("+mnever,r,\tnote.txt"),
            .result = 1,
            .name = QStringLiteral("note.txt"),
            .isFile = true } },
    // A time past the year 9999 is no time.
    { "EplfTimeBeyondRange",
        { .line = QStringLiteral("+m999999999999,r,\tnote.txt"),
            .result = 1,
            .name = QStringLiteral("note.txt"),
            .isFile = true } },
    // The name ends at a CR left on the line.
    { "EplfNameEndsAtCr",
        { .line = QStringLiteral("+r,\tnote.txt\r"),
            .result = 1,
            .name = QStringLiteral("note.txt"),
            .isFile = true } },
    // A TAB with nothing after it names nothing.
    { "EplfEmptyName", { .line = QStringLiteral("+r,s10,\t"), .result = 0 } },

    // UNIX: a recent file, whose year is the current one.
    { "UnixRecentFile",
        { .line = QStringLiteral("-rw-r--r--   1 owner    group        531 Jan 29 03:26 README"),
            .result = 1,
            .name = QStringLiteral("README"),
            .isFile = true,
            .size = 531,
            .time = at(2024, 1, 29, 3, 26) } },
    // A month after the current one without a year lies in the last year.
    { "UnixMonthAfterCurrent",
        { .line = QStringLiteral("-rw-r--r--   1 owner    group        531 Dec 29 03:26 README"),
            .result = 1,
            .name = QStringLiteral("README"),
            .isFile = true,
            .size = 531,
            .time = at(2023, 12, 29, 3, 26) } },
    // Just after New Year: yesterday's entry belongs to last year, today's to this one.
    { "UnixAcrossNewYearLastMonth",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 5 Dec 31 23:59 old.txt"),
            .result = 1,
            .name = QStringLiteral("old.txt"),
            .isFile = true,
            .size = 5,
            .time = at(2023, 12, 31, 23, 59),
            .today = QDate(2024, 1, 1) } },
    { "UnixAcrossNewYearThisMonth",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 5 Jan  1 00:05 new.txt"),
            .result = 1,
            .name = QStringLiteral("new.txt"),
            .isFile = true,
            .size = 5,
            .time = at(2024, 1, 1, 0, 5),
            .today = QDate(2024, 1, 1) } },
    // On the first of a month, the last day of the month before is this year's; so is a later day of the
    // current month (a server clock ahead of ours), as only a later month moves the year back.
    { "UnixAcrossMonthEnd",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 5 Apr 30 23:59 april.txt"),
            .result = 1,
            .name = QStringLiteral("april.txt"),
            .isFile = true,
            .size = 5,
            .time = at(2024, 4, 30, 23, 59),
            .today = QDate(2024, 5, 1) } },
    { "UnixLaterDayOfCurrentMonth",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 5 May  2 00:01 ahead.txt"),
            .result = 1,
            .name = QStringLiteral("ahead.txt"),
            .isFile = true,
            .size = 5,
            .time = at(2024, 5, 2, 0, 1),
            .today = QDate(2024, 5, 1) } },
    { "UnixNextMonthIsLastYear",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 5 Jun  1 00:01 june.txt"),
            .result = 1,
            .name = QStringLiteral("june.txt"),
            .isFile = true,
            .size = 5,
            .time = at(2023, 6, 1, 0, 1),
            .today = QDate(2024, 5, 31) } },
    // The short time form h:mm.
    { "UnixShortHour",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Mar  2  9:05 early.txt"),
            .result = 1,
            .name = QStringLiteral("early.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2024, 3, 2, 9, 5) } },
    // No group field: the size stands where the group would, and the year comes from the line.
    { "UnixFolderWithoutGroup",
        { .line = QStringLiteral("drwxr-xr-x  2 owner 512 May 14  1998 bin"),
            .result = 1,
            .name = QStringLiteral("bin"),
            .isDir = true,
            .size = 512,
            .time = at(1998, 5, 14) } },
    // A link may lead to a file or a folder; the name keeps its target.
    { "UnixLink",
        { .line = QStringLiteral("lrwxrwxrwx   1 root     root           11 Nov  5  2019 lib -> usr/lib"),
            .result = 1,
            .name = QStringLiteral("lib -> usr/lib"),
            .isDir = true,
            .isFile = true,
            .size = 11,
            .time = at(2019, 11, 5) } },
    // The name starts after the one blank that ends the time or year; further blanks belong to it.
    { "UnixOneLeadingBlank",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Mar  2 20:05  lead.txt"),
            .result = 1,
            .name = QStringLiteral(" lead.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2024, 3, 2, 20, 5) } },
    { "UnixTwoLeadingBlanksAfterYear",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Mar  2  2021   lead.txt"),
            .result = 1,
            .name = QStringLiteral("  lead.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2021, 3, 2) } },
    { "UnixBlanksOnlyName",
        { .line = QStringLiteral("drwxr-xr-x 2 owner group 512 Mar  2  9:05    "),
            .result = 1,
            .name = QStringLiteral("   "),
            .isDir = true,
            .size = 512,
            .time = at(2024, 3, 2, 9, 5) } },
    // NetWare lines (rights in brackets) pad the name column: the blanks before the name are padding, unlike
    // the ls -l lines above.
    { "NetWarePaddedFolder",
        { .line = QStringLiteral("d [R----F--] supervisor            512       Jan 16 18:53    login"),
            .result = 1,
            .name = QStringLiteral("login"),
            .isDir = true,
            .size = 512,
            .time = at(2024, 1, 16, 18, 53) } },
    { "NetWarePaddedFileAfterYearInnerBlanks",
        { .line = QStringLiteral("- [RWCEAFMS] rhesus             214059       Oct 20  2003    my  cx.exe"),
            .result = 1,
            .name = QStringLiteral("my  cx.exe"),
            .isFile = true,
            .size = 214059,
            .time = at(2003, 10, 20) } },
    // Padding and no name: nothing to list.
    { "NetWareBlanksOnlyName", { .line = QStringLiteral("d [R----F--] owner 512 Jan 16 18:53     "), .result = 0 } },
    // Inner blanks, doubled ones included, belong to the name.
    { "UnixNameWithBlanks",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Mar  2 10:00 my  holiday photo.jpg"),
            .result = 1,
            .name = QStringLiteral("my  holiday photo.jpg"),
            .isFile = true,
            .size = 10,
            .time = at(2024, 3, 2, 10, 0) } },
    { "UnixSizeAbove4GiB",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 5368709120 Mar  3  2021 disk.img"),
            .result = 1,
            .name = QStringLiteral("disk.img"),
            .isFile = true,
            .size = 5368709120,
            .time = at(2021, 3, 3) } },
    // Without a group the size is read by the first size reader, which must not wrap either.
    { "UnixSizeAbove4GiBWithoutGroup",
        { .line = QStringLiteral("-rw-r--r-- 1 owner 5368709120 Mar  3  2021 disk.img"),
            .result = 1,
            .name = QStringLiteral("disk.img"),
            .isFile = true,
            .size = 5368709120,
            .time = at(2021, 3, 3) } },
    { "UnixSizeOverflow",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 99999999999999999999 Mar  3  2021 x"),
            .result = 1,
            .name = QStringLiteral("x"),
            .isFile = true,
            .size = -1,
            .time = at(2021, 3, 3) } },
    // A size the parser cannot read is unknown; the entry still counts.
    { "UnixUnreadableSize",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 1,234 Mar  3  2021 x"),
            .result = 1,
            .name = QStringLiteral("x"),
            .isFile = true,
            .size = -1,
            .time = at(2021, 3, 3) } },
    // ACL and extended-attribute marks in the permissions change nothing.
    { "UnixAclPlus",
        { .line = QStringLiteral("-rw-r--r--+ 1 owner group 10 Mar  3  2021 acl.txt"),
            .result = 1,
            .name = QStringLiteral("acl.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2021, 3, 3) } },
    { "UnixAclAt",
        { .line = QStringLiteral("drwxr-xr-x@ 5 owner staff 160 Mar  3  2021 Mac Folder"),
            .result = 1,
            .name = QStringLiteral("Mac Folder"),
            .isDir = true,
            .size = 160,
            .time = at(2021, 3, 3) } },
    // A six-letter word where the link count belongs, followed by no owner.
    { "UnixFolderWord",
        { .line = QStringLiteral("drwxr-xr-x folder 0 Mar  3  2021 shared"),
            .result = 1,
            .name = QStringLiteral("shared"),
            .isDir = true,
            .time = at(2021, 3, 3) } },
    // Device and pipe entries are neither file nor folder.
    { "UnixPipe",
        { .line = QStringLiteral("prw-r--r-- 1 owner group 0 Mar  3  2021 fifo"),
            .result = 1,
            .name = QStringLiteral("fifo"),
            .time = at(2021, 3, 3) } },
    // An impossible date is no time; the entry still counts.
    { "UnixImpossibleDate",
        { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Feb 30  2021 x"),
            .result = 1,
            .name = QStringLiteral("x"),
            .isFile = true,
            .size = 10 } },
    // A time field that is neither h:mm, hh:mm nor a year.
    { "UnixUnknownTimeForm", { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Mar  3 10h00 x"), .result = 0 } },
    // The line ends before the name.
    { "UnixNoName", { .line = QStringLiteral("-rw-r--r-- 1 owner group 10 Mar  3  2021 "), .result = 0 } },
    // The header of a UNIX listing is no entry.
    { "UnixTotalHeader", { .line = QStringLiteral("total 24"), .result = 0 } },

    // MS-DOS: a folder with a two-digit year 00, at 9 PM.
    { "MsDosFolder",
        { .line = QStringLiteral("04-27-00  09:09PM       <DIR>          licensed"),
            .result = 1,
            .name = QStringLiteral("licensed"),
            .isDir = true,
            .time = at(2000, 4, 27, 21, 9) } },
    { "MsDosFileLastCentury",
        { .line = QStringLiteral("04-27-99  09:09PM                  589 readme.htm"),
            .result = 1,
            .name = QStringLiteral("readme.htm"),
            .isFile = true,
            .size = 589,
            .time = at(1999, 4, 27, 21, 9) } },
    // 12 AM is just after midnight, 12 PM just after noon.
    { "MsDosMidnight",
        { .line = QStringLiteral("01-02-03  12:15AM                   10 night.txt"),
            .result = 1,
            .name = QStringLiteral("night.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2003, 1, 2, 0, 15) } },
    { "MsDosNoon",
        { .line = QStringLiteral("01-02-03  12:15PM                   10 noon.txt"),
            .result = 1,
            .name = QStringLiteral("noon.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2003, 1, 2, 12, 15) } },
    // A four-digit year as written, a size beyond 32 bits and blanks inside the name.
    { "MsDosFourDigitYearBigFile",
        { .line = QStringLiteral("04-27-2021  09:09AM           5368709120 big disk.iso"),
            .result = 1,
            .name = QStringLiteral("big disk.iso"),
            .isFile = true,
            .size = 5368709120,
            .time = at(2021, 4, 27, 9, 9) } },
    // Three digits count from 1900, like two; a one-digit year below 80 lies after 2000.
    { "MsDosThreeDigitYear",
        { .line = QStringLiteral("04-23-103  10:57AM  123 file"),
            .result = 1,
            .name = QStringLiteral("file"),
            .isFile = true,
            .size = 123,
            .time = at(2003, 4, 23, 10, 57) } },
    { "MsDosOneDigitYear",
        { .line = QStringLiteral("04-23-7  10:57AM  123 file"),
            .result = 1,
            .name = QStringLiteral("file"),
            .isFile = true,
            .size = 123,
            .time = at(2007, 4, 23, 10, 57) } },
    // A 24-hour time without AM or PM is taken as it stands.
    { "MsDosTwentyFourHours",
        { .line = QStringLiteral("04-27-21  21:09       <DIR>          logs"),
            .result = 1,
            .name = QStringLiteral("logs"),
            .isDir = true,
            .time = at(2021, 4, 27, 21, 9) } },
    // MS-DOS columns are padded, so blanks before the name are padding, never part of it.
    { "MsDosBlanksBeforeName",
        { .line = QStringLiteral("04-27-21  09:09AM                   10   lead.txt"),
            .result = 1,
            .name = QStringLiteral("lead.txt"),
            .isFile = true,
            .size = 10,
            .time = at(2021, 4, 27, 9, 9) } },
    // A "0" or "1" not followed by a digit and "-" is no MS-DOS line, and no other style either.
    { "MsDosNotADate", { .line = QStringLiteral("1a-27-00  09:09PM  <DIR>  x"), .result = 0 } },
    // Blanks after the size but no name.
    { "MsDosNoName", { .line = QStringLiteral("04-27-00  09:09PM                  589   "), .result = 0 } },

    // VMS: a folder is named by the text before its first dot.
    { "VmsFolder",
        { .line = QStringLiteral("CORE.DIR;1          1  8-SEP-1996 16:09:46 [SYSTEM] (RWE,RWE,RE,RE)"),
            .result = 1,
            .name = QStringLiteral("CORE"),
            .isDir = true,
            .time = at(1996, 9, 8, 16, 9) } },
    // A file keeps its full name; VMS sizes are blocks and not read.
    { "VmsFile",
        { .line = QStringLiteral("README.TXT;3        2 14-Jan-2004 09:30:00 [X] (RWED)"),
            .result = 1,
            .name = QStringLiteral("README.TXT"),
            .isFile = true,
            .time = at(2004, 1, 14, 9, 30) } },
    // A ";" that ends the line leaves nothing to read.
    { "VmsSemicolonLast", { .line = QStringLiteral("README.TXT;"), .result = 0 } },

    // Too short to be anything.
    { "OneCharacter", { .line = QStringLiteral("-"), .result = 0 } },
    { "Empty", { .line = QString(), .result = 0 } },

};

INSTANTIATE_TEST_SUITE_P(Styles, FtpParseLines, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<ParseCase>& instance) { return std::string(instance.param.name); });

TEST(FtpParse, ResetsRecordBeforeEachLine)
{
    TFtpParse fp;
    ASSERT_EQ(ParseFtpListLine(fp, u"+i42,m825718503,/,s280,\tpub", Today), 1);
    EXPECT_EQ(ParseFtpListLine(fp, u"x", Today), 0);
    EXPECT_TRUE(fp.Name.isEmpty());
    EXPECT_TRUE(fp.Id.isEmpty());
    EXPECT_FALSE(fp.IsDir);
    EXPECT_FALSE(fp.IsFile);
    EXPECT_EQ(fp.Size, 0);
    EXPECT_EQ(fp.Time, 0);
}

TEST(FtpParse, TakesMissingYearFromClock)
{
    // January never lies after the current month, so the entry is of this year.
    TFtpParse fp;
    ASSERT_EQ(ParseFtpListLine(fp, u"-rw-r--r-- 1 owner group 5 Jan  1 00:05 new.txt"), 1);
    EXPECT_EQ(moment(fp.Time), at(QDate::currentDate().year(), 1, 1, 0, 5));
}

// Whatever a line holds, the parser must not read outside it, and what it reports must be consistent.
void expectSane(const QString& line)
{
    TFtpParse fp;
    const int result = ParseFtpListLine(fp, line, Today);
    ASSERT_TRUE(result == 0 || result == 1) << line.toStdString();
    EXPECT_GE(fp.Size, -1) << line.toStdString();
    EXPECT_TRUE(fp.Time == 0 || (fp.Time > -693594 && fp.Time < 2958466)) << line.toStdString();
    if (result == 1) {
        EXPECT_FALSE(fp.Name.isEmpty()) << line.toStdString();
        EXPECT_TRUE(line.contains(fp.Name)) << line.toStdString();
    }
}

TEST(FtpParse, SurvivesTruncatedAndSpacedLines)
{
    for (const ParseCase& c : cases) {
        for (qsizetype n = 0; n <= c.row.line.size(); ++n) {
            expectSane(c.row.line.first(n));
            QString spaced = c.row.line;
            expectSane(spaced.insert(n, QLatin1Char(' ')));
        }
    }
}

TEST(FtpParse, SurvivesRandomLines)
{
    // Characters that steer the readers, so random lines reach deep into every style.
    const QString alphabet = QStringLiteral("+-dlbcps01239:;,.<>/\t\r PAMJanDIR ir\u00e9\u20ac");
    std::mt19937 random(20240315);
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    for (int i = 0; i < 50000; ++i) {
        QString line;
        for (int n = length(random); n > 0; --n)
            line += alphabet[pick(random)];
        expectSane(line);
    }
}

} // namespace
