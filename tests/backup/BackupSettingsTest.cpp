/*
 * Checks how a backup job list is kept in an INI settings file, mostly by saving with one
 * TLxBackupList and loading with a fresh one, so that what is compared has passed through the
 * disk. Where the exact text matters, the tests write or read the file's bytes themselves. The
 * process-wide format settings and SettingsVersion influence or reflect how numbers and times are
 * read, so the fixture puts the format settings back after each test. The last group starts a
 * separate probe program and steers it through its standard input and output, to show what happens
 * when two processes save the same file.
 */
#include "backup/LxBackupDataClasses.h"
#include "backup/LxTaskTriggers.h"
#include "foundation/DateTime.h"
#include "foundation/FormatSettings.h"
#include "platform/ftp/FtpClient.h"
#include "platform/ini/IniFile.h"
#include "tests/backup/BackupFolder.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

using platform::ini::IniFile;

// Gives the permission bits of a file or folder, without the file type bits that st_mode also
// holds. A path that cannot be examined gives -1, which equals no mode, so a comparison with 0600
// or 0700 fails for a missing file too.
int modeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Builds one job section as a program might have left it. It has no trigger sections and leaves
// out many keys, so tests can see which defaults are read for them. Text in extra ends up inside
// this section, as does anything appended before the next header.
QByteArray jobSectionText(int position, const char* name, const char* extra = "")
{
    // The position fills %1 first. Name and extra then go in with one two-argument call, so a
    // percent sign followed by a digit in the name is not taken for a place marker. %2 occurs
    // twice and both places get the name.
    return QStringLiteral("[TLxBackup%1]\r\nBackupName=%2\r\nWorkPath=/tmp/\r\nBackupAutomation=1\r\n"
                          "BackupFileList.Count=1\r\nBackupFileList[0]=/home/u/%2\r\nUserName=user1\r\n"
                          "StoreLxPassword=0\r\nPassword=\r\nLastManualBackup=40000.5\r\n%3")
        .arg(position)
        .arg(QString::fromUtf8(name), QString::fromUtf8(extra))
        .toUtf8();
}

// The text of one section as the file holds it, header included, up to the next section.
QByteArray sectionBytes(const QByteArray& file, const QByteArray& name)
{
    // The closing bracket is part of the search text, so asking for TLxBackup1 finds neither
    // [TLxBackup10] nor [TLxBackup1.Full]. The trigger sections are therefore not part of the
    // bytes returned for a job.
    const QByteArray header = "[" + name + "]";
    const qsizetype start = file.indexOf(header);
    if (start < 0)
        return QByteArray();
    // Only a bracket at the start of a line ends the section; one inside a value does not.
    const qsizetype end = file.indexOf("\n[", start + 1);
    // The + 1 keeps the line feed that ends the section's last line. For the last section in the
    // file, -1 makes mid() take everything that is left.
    return file.mid(start, end < 0 ? -1 : end + 1 - start);
}

// The format settings are shared by the whole process. They are saved before each test and
// restored after it, even when an assertion ends the test early, so a changed separator or date
// format cannot leak into the next test.
class BackupSettings : public testsupport::BackupProgramTest
{
protected:
    void SetUp() override { m_savedSettings = FormatSettings::current(); }
    void TearDown() override { FormatSettings::setCurrent(m_savedSettings); }

    // Changes a copy of the current settings and sets it as a whole, so the other format fields
    // keep their values.
    static void setDecimalSeparator(const QString& separator)
    {
        FormatSettings settings = FormatSettings::current();
        settings.DecimalSeparator = separator;
        FormatSettings::setCurrent(settings);
    }

    // Makes a job with just a name and one path derived from it, for example "Docs" with
    // /home/u/Docs. Everything else is what the constructor sets. The caller owns the job until it
    // moves it into a list with Add.
    static std::unique_ptr<TLxBackup> job(const QString& name)
    {
        auto result = std::make_unique<TLxBackup>();
        result->BackupName = name;
        result->BackupFileList = QStringList { QStringLiteral("/home/u/") + name };
        return result;
    }

    // A list saved with the named jobs, then loaded afresh by the caller's list.
    static void saveJobs(const QStringList& names)
    {
        TLxBackupList list;
        for (const QString& name : names)
            list.Add(job(name));
        // A failed ASSERT returns from this helper but not from the test that called it. The test
        // is marked as failed and goes on with whatever file is there.
        ASSERT_TRUE(list.Save());
    }

    static QStringList names(const TLxBackupList& list)
    {
        QStringList result;
        for (int i = 0; i < list.Count(); ++i)
            result.append(list.Items(i)->BackupName);
        return result;
    }

    FormatSettings m_savedSettings;
};

// Count decides how many jobs are read: with Count=2 the third section, "Stale", is complete but
// must not show up.
TEST_F(BackupSettings, LoadsCountJobsInOrderAndIgnoresFurtherSections)
{
    writeFile(backup::settingsFileName(),
        "[TLxBackupList]\r\nCount=2\r\nVersion=4.1\r\n" + jobSectionText(0, "Docs") + jobSectionText(1, "Mail")
            + jobSectionText(2, "Stale"));
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(names(list), (QStringList { QStringLiteral("Docs"), QStringLiteral("Mail") }));
    EXPECT_DOUBLE_EQ(SettingsVersion, 4.1);
    TLxBackup& docs = *list.Items(0);
    EXPECT_EQ(docs.Owner, &list);
    EXPECT_FALSE(docs.Modified);
    EXPECT_EQ(docs.BackupAutomation, baDefault);
    EXPECT_EQ(docs.BackupFileList, QStringList { QStringLiteral("/home/u/Docs") });
    EXPECT_EQ(docs.GetUserName(), QStringLiteral("user1"));
    EXPECT_DOUBLE_EQ(docs.LastManualBackup, 40000.5);
    // Keys the section lacks read as their defaults, the triggers too.
    EXPECT_DOUBLE_EQ(docs.LastScheduledBackup, 0);
    EXPECT_EQ(docs.FullTrigger->GetTriggerSize(), 48);
    // A newly made job has trigger type 2, so the 0 shows that a job loaded without trigger
    // sections does not keep the constructor's trigger type.
    EXPECT_EQ(docs.FullTrigger->GetTriggerType(), 0u);

    EXPECT_EQ(list.FindByName(QStringLiteral("Mail")), list.Items(1));
    // The lookup distinguishes upper and lower case and gives a null pointer when no name matches.
    EXPECT_EQ(list.FindByName(QStringLiteral("mail")), nullptr);
}

// The first list lives in its own block and is gone before the second one loads, so the values
// checked below can only come from the file.
TEST_F(BackupSettings, AJobRoundTripsThroughTheFile)
{
    {
        TLxBackupList list;
        auto docs = job(QStringLiteral("Docs"));
        docs->WorkPath = QStringLiteral("/var/tmp/work/");
        docs->BackupAutomation = baAdvanced;
        docs->BackupFileList = QStringList { QStringLiteral("/home/u/Docs"), QStringLiteral("/home/u/Bilder ä") };
        docs->DependsOnBackups = QStringList { QStringLiteral("Sunday.zip"), QStringLiteral("Monday.zip") };
        docs->SetUserName(QStringLiteral("user1"));
        docs->SetPassword(QStringLiteral("secret"));
        docs->StoreLxPassword = true;
        docs->IncludeHiddenFiles = true;
        docs->CloseOutlook = true;
        docs->LastManualBackup = 46000.25;
        docs->LastScheduledBackup = 46001.123456789;
        docs->FullTrigger->SetStartMinute(45);
        list.Add(std::move(docs));
        ASSERT_TRUE(list.Save());
        // A successful Save clears the flag, so the job is not written again until something marks
        // it.
        EXPECT_FALSE(list.Items(0)->Modified);
    }
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.Count(), 1);
    const TLxBackup& docs = *list.Items(0);
    EXPECT_EQ(docs.WorkPath, QStringLiteral("/var/tmp/work/"));
    EXPECT_EQ(docs.BackupAutomation, baAdvanced);
    EXPECT_EQ(
        docs.BackupFileList, (QStringList { QStringLiteral("/home/u/Docs"), QStringLiteral("/home/u/Bilder ä") }));
    EXPECT_EQ(docs.DependsOnBackups, (QStringList { QStringLiteral("Sunday.zip"), QStringLiteral("Monday.zip") }));
    EXPECT_EQ(docs.GetPassword(), QStringLiteral("secret"));
    EXPECT_TRUE(docs.StoreLxPassword && docs.IncludeHiddenFiles && docs.CloseOutlook);
    EXPECT_DOUBLE_EQ(docs.LastManualBackup, 46000.25);
    // This value has no exact binary form and goes through decimal text, hence a tolerance.
    // Neighbouring doubles near 46001 are about 7e-12 apart, so 1e-9 allows for rounding in the
    // text but not for a visibly shortened number.
    EXPECT_NEAR(docs.LastScheduledBackup, 46001.123456789, 1e-9);
    // Of the two last-run times, 46000.25 and 46001.12, the result is the scheduled one, which is
    // the later.
    EXPECT_DOUBLE_EQ(docs.GetLastBackupTime(), docs.LastScheduledBackup);
    EXPECT_EQ(docs.FullTrigger->GetStartMinute(), 45);
    // Only the start minute was changed above, so the type data of both triggers must still be
    // what a new job gets.
    EXPECT_EQ(docs.FullTrigger->GetTypeUnion(), (TLxTaskTrigger::TypeUnion { 1, 1, 0 }));
    EXPECT_EQ(docs.IncTrigger->GetTypeUnion(), (TLxTaskTrigger::TypeUnion { 1, 126, 0 }));

    // The file holds a password and is the user's alone, in a folder that is the user's alone.
    EXPECT_EQ(modeOf(backup::settingsFileName()), 0600);
    EXPECT_EQ(modeOf(DataFolder()), 0700);
}

// Every password comes back; ordinary ones keep the stored form of the scrambled bytes, the rest (bytes that would
// turn into line breaks or other control characters, and characters beyond ASCII) go hex-encoded.
TEST_F(BackupSettings, PasswordsRoundTripInTheirStoredForm)
{
    // Each row gives a password and the two values expected in the file; at most one of them is
    // not empty. The last hex row has three byte pairs for two characters, because ä takes two
    // bytes in UTF-8. The stored form " 15" begins with a space, which must survive writing and
    // reading.
    const struct
    {
        QString password;
        QString stored; // "Password"
        QString hex; // "PasswordHex", empty: none
    } cases[] = {
        { QStringLiteral("abc"), QStringLiteral("?<="), {} },
        { QStringLiteral("~ok"), QStringLiteral(" 15"), {} },
        { QStringLiteral("S"), {}, QStringLiteral("0d") }, // would be a CR
        { QStringLiteral("T"), {}, QStringLiteral("0a") }, // would be a LF
        { QStringLiteral("^a"), {}, QStringLiteral("003f") }, // would be a NUL
        { QStringLiteral("pä"), {}, QStringLiteral("2e9dfa") },
        { QString(), {}, {} },
    };
    TLxBackupList list;
    for (const auto& c : cases) {
        // The job is named after its future index, which keeps the names distinct and in step with
        // the section numbers used below.
        auto entry = job(QStringLiteral("Job ") + QString::number(list.Count()));
        entry->SetPassword(c.password);
        entry->StoreLxPassword = true;
        list.Add(std::move(entry));
    }
    // Not stored: the value is written empty.
    auto unstored = job(QStringLiteral("Unstored"));
    // StoreLxPassword is left at its initial value here, unlike in the loop above. The password
    // exists in memory and must still not reach the file.
    unstored->SetPassword(QStringLiteral("secret"));
    list.Add(std::move(unstored));
    ASSERT_TRUE(list.Save());

    IniFile ini;
    ASSERT_EQ(ini.load(backup::settingsFileName()), IniFile::LoadResult::Read);
    TLxBackupList loaded;
    ASSERT_TRUE(loaded.Load());
    // Counts along with the cases, because row n was added as job n and is therefore in section
    // TLxBackup plus n.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        const QString section = QStringLiteral("TLxBackup") + QString::number(n);
        // The default "missing" tells an absent key from an empty one: rows stored as hex must
        // still have a Password key, with an empty value.
        EXPECT_EQ(ini.value(section, QStringLiteral("Password"), QStringLiteral("missing")), c.stored);
        EXPECT_EQ(ini.value(section, QStringLiteral("PasswordHex"), QString()), c.hex);
        EXPECT_EQ(loaded.Items(n)->GetPassword(), c.password);
        ++n;
    }
    // After the loop n is the number of cases, which is the index of the unstored job added behind
    // them.
    EXPECT_EQ(ini.value(QStringLiteral("TLxBackup") + QString::number(n), QStringLiteral("Password"),
                  QStringLiteral("missing")),
        QString());
    EXPECT_EQ(loaded.Items(n)->GetPassword(), QString());
}

// Save writes only jobs marked as modified into the file as it is at that moment. The list still
// holds the old values of the first job, and writing them would undo what the other program
// changed.
TEST_F(BackupSettings, AnUntouchedJobSectionStaysByteForByte)
{
    saveJobs({ QStringLiteral("Docs"), QStringLiteral("Mail") });
    TLxBackupList list;
    ASSERT_TRUE(list.Load());

    // Another program rewrites the first job meanwhile, in its own way.
    QByteArray file = readFile(backup::settingsFileName());
    const QByteArray docs = sectionBytes(file, "TLxBackup0");
    QByteArray changedDocs = docs;
    // The trailing space is a difference that parsing and rewriting the value could lose, so the
    // later byte comparison also shows that the section was not merely written again with the same
    // meaning.
    changedDocs.replace("CloseOutlook=0", "CloseOutlook=1 ");
    // Makes sure the key was found in the expected form. Without a replacement the test would
    // compare the section with its old self and prove nothing.
    ASSERT_NE(changedDocs, docs);
    file.replace(docs, changedDocs);
    writeFile(backup::settingsFileName(), file);

    list.Items(1)->LastManualBackup = 46100;
    // The flag is what makes Save write the job, so the test sets it together with the field.
    list.Items(1)->Modified = true;
    ASSERT_TRUE(list.Save());
    const QByteArray saved = readFile(backup::settingsFileName());
    EXPECT_EQ(sectionBytes(saved, "TLxBackup0"), changedDocs);
    EXPECT_EQ(
        IniFile::fromBytes(saved).value(QStringLiteral("TLxBackup1"), QStringLiteral("LastManualBackup"), QString()),
        QStringLiteral("46100"));
}

// Sections are numbered by position. Removing B takes C from index 2 to 1, so C has to be written
// again under its new number, while A keeps its section and stays unmodified.
TEST_F(BackupSettings, RemovingAJobMovesTheOnesBehindIt)
{
    saveJobs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    const QByteArray before = readFile(backup::settingsFileName());
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    // Remove hands the job over to the caller and clears its Owner. Keeping the result in a
    // variable lets the test look at the job after it has left the list.
    const std::unique_ptr<TLxBackup> removed = list.Remove(list.Items(1));
    ASSERT_EQ(removed->BackupName, QStringLiteral("B"));
    EXPECT_EQ(removed->Owner, nullptr);
    EXPECT_FALSE(list.Items(0)->Modified);
    EXPECT_TRUE(list.Items(1)->Modified);
    ASSERT_TRUE(list.Save());

    const QByteArray after = readFile(backup::settingsFileName());
    EXPECT_EQ(sectionBytes(after, "TLxBackup0"), sectionBytes(before, "TLxBackup0"));
    EXPECT_EQ(IniFile::fromBytes(after).value(QStringLiteral("TLxBackup1"), QStringLiteral("BackupName"), QString()),
        QStringLiteral("C"));
    // The last section stays, unread.
    EXPECT_EQ(sectionBytes(after, "TLxBackup2"), sectionBytes(before, "TLxBackup2"));
    TLxBackupList loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(names(loaded), (QStringList { QStringLiteral("A"), QStringLiteral("C") }));
}

TEST_F(BackupSettings, TheLegacyFileIsReadAndReplacedByTheNewOne)
{
    // Without a "Version" of 1 or more the last-run times are date-time texts of the locale.
    FormatSettings settings = FormatSettings::invariant();
    // The slash in the pattern stands for the date separator, which is set to a point below.
    // "05.01.2009 14:03:22" is therefore 5 January, not 1 May.
    settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    settings.DateSeparator = QStringLiteral(".");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    FormatSettings::setCurrent(settings);
    const QByteArray legacy = "[TLxBackupList]\r\nCount=2\r\n" + jobSectionText(0, "Docs")
        + "LastScheduledBackup=05.01.2009 14:03:22\r\n" + jobSectionText(1, "Mail");
    // Replaces the value in both job sections. A text that is no date must read as 0 and must not
    // make the load fail.
    writeFile(backup::legacySettingsFileName(),
        QByteArray(legacy).replace("LastManualBackup=40000.5", "LastManualBackup=no date"));

    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.FileName, backup::legacySettingsFileName());
    EXPECT_EQ(SettingsVersion, 0);
    ASSERT_EQ(names(list), (QStringList { QStringLiteral("Docs"), QStringLiteral("Mail") }));
    EXPECT_DOUBLE_EQ(list.Items(0)->LastScheduledBackup, EncodeDateTime(2009, 1, 5, 14, 3, 22, 0));
    EXPECT_DOUBLE_EQ(list.Items(0)->LastManualBackup, 0);
    // Nothing of these jobs is in the new file yet, so loading the legacy one marks them all;
    // otherwise the next Save would leave them out and then remove their only copy.
    EXPECT_TRUE(list.Items(0)->Modified && list.Items(1)->Modified);

    ASSERT_TRUE(list.Save());
    EXPECT_FALSE(QFile::exists(backup::legacySettingsFileName()));
    TLxBackupList loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.FileName, backup::settingsFileName());
    EXPECT_EQ(names(loaded), (QStringList { QStringLiteral("Docs"), QStringLiteral("Mail") }));
    // The time was read as a locale text and has since been written by Save in the current form;
    // it must still be the same moment.
    EXPECT_DOUBLE_EQ(loaded.Items(0)->LastScheduledBackup, EncodeDateTime(2009, 1, 5, 14, 3, 22, 0));
}

// The legacy file may go only after the new one has been written. The blocking folder is made
// after Load, and because the jobs stay modified, a later Save can still write them.
TEST_F(BackupSettings, TheLegacyFileStaysWhenTheNewOneCannotBeWritten)
{
    writeFile(backup::legacySettingsFileName(), "[TLxBackupList]\r\nCount=1\r\n" + jobSectionText(0, "Docs"));
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    // A folder where the new file should go.
    ASSERT_TRUE(QDir().mkpath(backup::settingsFileName()));
    EXPECT_FALSE(list.Save());
    EXPECT_TRUE(QFile::exists(backup::legacySettingsFileName()));
    EXPECT_TRUE(list.Items(0)->Modified);
}

// The separator in force decides how numbers are written, including the version: 4.1 becomes
// "4,1". Loading must accept that text after the setting has changed, as when two programs run
// under different locales.
TEST_F(BackupSettings, NumbersAreWrittenWithTheLocaleSeparatorAndReadWithEither)
{
    setDecimalSeparator(QStringLiteral(","));
    {
        TLxBackupList list;
        auto docs = job(QStringLiteral("Docs"));
        docs->LastManualBackup = 46000.5;
        list.Add(std::move(docs));
        ASSERT_TRUE(list.Save());
    }
    const IniFile written = IniFile::fromBytes(readFile(backup::settingsFileName()));
    EXPECT_EQ(
        written.value(QStringLiteral("TLxBackupList"), QStringLiteral("Version"), QString()), QStringLiteral("4,1"));
    EXPECT_EQ(written.value(QStringLiteral("TLxBackup0"), QStringLiteral("LastManualBackup"), QString()),
        QStringLiteral("46000,5"));

    // Under a point the comma still reads, so the last-run times are not lost.
    for (const QString& separator : { QStringLiteral("."), QStringLiteral(",") }) {
        setDecimalSeparator(separator);
        TLxBackupList list;
        ASSERT_TRUE(list.Load());
        EXPECT_DOUBLE_EQ(SettingsVersion, 4.1);
        EXPECT_DOUBLE_EQ(list.Items(0)->LastManualBackup, 46000.5);
    }
}

TEST_F(BackupSettings, ValuesThatAreNoNumbersReadAsTheirDefaults)
{
    // The value 2 is the highest one with a meaning of its own. Numbers outside the range and
    // plain text all give baDisabled, so a damaged value cannot switch a job on.
    const struct
    {
        const char* automation;
        TLxBackupAutomation expected;
    } cases[] = {
        { "2", baAdvanced },
        { "3", baDisabled },
        { "-1", baDisabled },
        { "x", baDisabled },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.automation);
        writeFile(backup::settingsFileName(),
            QByteArray("[TLxBackupList]\r\nCount=1\r\nVersion=4.1\r\n[TLxBackup0]\r\nBackupName=Docs\r\n"
                       "StoreLxPassword=yes\r\nIncludeHiddenFiles=7\r\nLastManualBackup=soon\r\nBackupAutomation=")
                + c.automation + "\r\n");
        TLxBackupList list;
        ASSERT_TRUE(list.Load());
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->BackupAutomation, c.expected);
        // For switches, a text such as "yes" reads as off, while a number other than 0, here 7,
        // reads as on.
        EXPECT_FALSE(list.Items(0)->StoreLxPassword);
        EXPECT_TRUE(list.Items(0)->IncludeHiddenFiles);
        EXPECT_DOUBLE_EQ(list.Items(0)->LastManualBackup, 0);
    }

    // A Count that is no number reads as 0, so the complete section behind it is not loaded, yet
    // Load still succeeds.
    writeFile(backup::settingsFileName(), "[TLxBackupList]\r\nCount=two\r\n" + jobSectionText(0, "Docs"));
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.Count(), 0);
}

// Section 1 does not exist and Count is far too high. Load skips the gaps instead of filling them
// with empty jobs, which puts Mail from section 2 at index 1.
TEST_F(BackupSettings, ACountBeyondTheSectionsMakesNoEmptyJobs)
{
    writeFile(backup::settingsFileName(),
        "[TLxBackupList]\r\nCount=99999\r\nVersion=4.1\r\n" + jobSectionText(0, "Docs") + jobSectionText(2, "Mail"));
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(names(list), (QStringList { QStringLiteral("Docs"), QStringLiteral("Mail") }));

    // Mail moved forward and keeps its place when a new job is saved behind it.
    list.Add(job(QStringLiteral("New")));
    // The new job gets index 2 and thus the section Mail was read from. Mail must be written to
    // section 1 in the same Save, though the test never marks it, or it would be lost.
    ASSERT_TRUE(list.Save());
    TLxBackupList loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(names(loaded), (QStringList { QStringLiteral("Docs"), QStringLiteral("Mail"), QStringLiteral("New") }));
}

// A line feed inside a value would start a new line in the file and split the path. Save refuses
// the whole operation, leaves the file as it was and keeps the job marked.
TEST_F(BackupSettings, AJobWithALineBreakInATextIsNotSaved)
{
    saveJobs({ QStringLiteral("Docs") });
    const QByteArray before = readFile(backup::settingsFileName());
    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    list.Items(0)->BackupFileList.append(QStringLiteral("/home/u/two\nlines"));
    list.Items(0)->Modified = true;
    EXPECT_FALSE(list.Save());
    EXPECT_TRUE(list.Items(0)->Modified);
    EXPECT_EQ(readFile(backup::settingsFileName()), before);
}

// A bare CR in a value, as another program may write it: loaded, and saved back as it was, at every later save.
TEST_F(BackupSettings, AValueWithABareCarriageReturnSavesAgain)
{
    saveJobs({ QStringLiteral("Docs") });
    QByteArray file = readFile(backup::settingsFileName());
    const qsizetype start = file.indexOf("UserName=");
    ASSERT_GE(start, 0);
    qsizetype end = file.indexOf('\n', start);
    // Steps back in front of a CR that belongs to the line end, so the inserted CR is followed by
    // x and is part of the value rather than of the line break.
    if (file.at(end - 1) == '\r')
        --end;
    file.insert(end, "\rx");
    writeFile(backup::settingsFileName(), file);

    // The second round loads what the first one saved, which shows that the value is neither cut
    // nor changed by being written.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TLxBackupList list;
        ASSERT_TRUE(list.Load());
        EXPECT_TRUE(list.Items(0)->GetUserName().endsWith(QStringLiteral("\rx")));
        list.Items(0)->LastManualBackup = 46000 + round;
        list.Items(0)->Modified = true;
        EXPECT_TRUE(list.Save());
        EXPECT_FALSE(list.Items(0)->Modified);
        TLxBackupList reloaded;
        ASSERT_TRUE(reloaded.Load());
        EXPECT_EQ(reloaded.Items(0)->GetUserName(), list.Items(0)->GetUserName());
        EXPECT_EQ(reloaded.Items(0)->LastManualBackup, 46000 + round);
    }
}

// The start hour is the current one plus 1, wrapping at midnight: 10:15 gives 11 and 23:30 gives
// 0. An exact hour moves on as well, so 0:00 gives 1. The clock is passed to the constructor to
// make this repeatable.
TEST_F(BackupSettings, ANewJobHasWeeklyTriggersAtTheNextWholeHour)
{
    const struct
    {
        QTime now;
        quint16 startHour;
    } cases[] = { { QTime(10, 15), 11 }, { QTime(23, 30), 0 }, { QTime(0, 0), 1 } };
    for (const auto& c : cases) {
        const TLxBackup job(std::make_shared<testsupport::TestClock>(QDateTime(QDate(2026, 12, 12), c.now)));
        for (const TLxTaskTrigger* trigger : { job.FullTrigger.get(), job.IncTrigger.get() }) {
            EXPECT_EQ(trigger->GetTriggerSize(), 48);
            EXPECT_EQ(trigger->GetTriggerType(), 2u);
            EXPECT_EQ(trigger->GetStartHour(), c.startHour);
            EXPECT_EQ(trigger->GetStartMinute(), 0);
            EXPECT_EQ(trigger->GetBeginYear(), 0);
        }
        EXPECT_EQ(job.FullTrigger->GetTypeUnion(), (TLxTaskTrigger::TypeUnion { 1, 1, 0 }));
        EXPECT_EQ(job.IncTrigger->GetTypeUnion(), (TLxTaskTrigger::TypeUnion { 1, 126, 0 }));
        // A new job counts as modified from the start, since no file holds it yet.
        EXPECT_TRUE(job.Modified);
        EXPECT_EQ(job.BackupAutomation, baDisabled);
        EXPECT_EQ(job.WorkPath, DataFolder());
    }
}

TEST_F(BackupSettings, AssignCopiesTheSettingsButKeepsTheHelpers)
{
    TLxBackup source;
    source.BackupName = QStringLiteral("Docs");
    source.SetUserName(QStringLiteral("user1"));
    source.SetPassword(QStringLiteral("pw"));
    source.BackupFileList = QStringList { QStringLiteral("/a") };
    source.FullTrigger->SetStartHour(7);
    source.ZipSize = 99;
    TLxBackup target;
    // A new job starts out modified; clearing the flag lets the check below show that Assign sets
    // it.
    target.Modified = false;
    platform::ftp::FtpClient* ownClient = target.Ftp.get();
    target.Assign(source);
    EXPECT_EQ(target.BackupName, QStringLiteral("Docs"));
    EXPECT_EQ(target.GetUserName(), QStringLiteral("user1"));
    EXPECT_EQ(target.GetPassword(), QStringLiteral("pw"));
    EXPECT_EQ(target.BackupFileList, source.BackupFileList);
    EXPECT_EQ(target.FullTrigger->GetStartHour(), 7);
    EXPECT_EQ(target.ZipSize, 99);
    EXPECT_TRUE(target.Modified);
    // The target keeps the very client object it was made with; only settings are taken over.
    EXPECT_EQ(target.Ftp.get(), ownClient);
}

TEST_F(BackupSettings, ThePollReportsEachExternalChangeOnce)
{
    saveJobs({ QStringLiteral("Docs") });
    TLxBackupList list;
    // The timer is stopped and its check called by hand, so the number of polls does not depend on
    // how long the test takes.
    list.Timer.stop();
    int reports = 0;
    list.OnChanged = [&reports](TLxBackupList&) { ++reports; };

    // Nothing before the first Load.
    list.TimerCheckFile();
    ASSERT_TRUE(list.Load());
    list.TimerCheckFile();
    EXPECT_EQ(reports, 0);

    // Our own save is no change.
    list.Items(0)->Modified = true;
    ASSERT_TRUE(list.Save());
    list.TimerCheckFile();
    EXPECT_EQ(reports, 0);

    TLxBackupList other;
    ASSERT_TRUE(other.Load());
    for (int change = 1; change <= 2; ++change) {
        other.Items(0)->LastManualBackup = change;
        other.Items(0)->Modified = true;
        ASSERT_TRUE(other.Save());
        // The first poll after a foreign save reports it and remembers the new state; the second
        // finds nothing new. After two changes there are two reports from four polls.
        list.TimerCheckFile();
        list.TimerCheckFile();
        EXPECT_EQ(reports, change);
    }
}

TEST_F(BackupSettings, ThePollReportsAFileCreatedAfterALoadThatFoundNone)
{
    TLxBackupList list;
    list.Timer.stop();
    int reports = 0;
    list.OnChanged = [&reports](TLxBackupList&) { ++reports; };
    // A missing file is no error: Load succeeds with no jobs. It also counts as a known state, so
    // a file that appears later is a change.
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.Count(), 0);
    list.TimerCheckFile();
    EXPECT_EQ(reports, 0);

    saveJobs({ QStringLiteral("Docs") });
    list.TimerCheckFile();
    list.TimerCheckFile();
    EXPECT_EQ(reports, 1);
}

// --- two programs at once

class TwoPrograms : public BackupSettings
{
protected:
    // Starts the probe and sends its error output on to that of the test, while its standard
    // output stays readable for expectLine.
    static void startProbe(QProcess& probe, const QStringList& arguments)
    {
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(ORVAN_BACKUP_PROBE), arguments);
        ASSERT_TRUE(probe.waitForStarted(10000));
    }

    static void expectLine(QProcess& probe, const QByteArray& line)
    {
        // Output can arrive in pieces, so it waits until a whole line is there. Each wait lasts at
        // most 30 seconds, and a timeout or an ended probe fails the check instead of blocking the
        // test.
        while (!probe.canReadLine())
            ASSERT_TRUE(probe.waitForReadyRead(30000)) << "waiting for " << line.toStdString();
        EXPECT_EQ(probe.readLine().trimmed(), line);
    }

    static void expectSuccess(QProcess& probe)
    {
        // waitForFinished returns false for a process that has already ended, so it is called only
        // while the probe still runs.
        if (probe.state() != QProcess::NotRunning) {
            ASSERT_TRUE(probe.waitForFinished(60000));
        }
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0);
    }
};

// Each probe saves its own job 40 times while the other does the same. Both jobs must end at 40; a
// save that wrote back an outdated copy of the other job would leave that one lower.
TEST_F(TwoPrograms, SavesOfDifferentJobsAtOnceBothSurvive)
{
    saveJobs({ QStringLiteral("Docs"), QStringLiteral("Mail") });
    constexpr int rounds = 40;
    QProcess docs;
    QProcess mail;
    startProbe(docs, { QStringLiteral("bump"), QStringLiteral("Docs"), QString::number(rounds) });
    startProbe(mail, { QStringLiteral("bump"), QStringLiteral("Mail"), QString::number(rounds) });

    // Meanwhile every read sees a whole file.
    int reads = 0;
    while (docs.state() != QProcess::NotRunning || mail.state() != QProcess::NotRunning) {
        const IniFile ini = IniFile::fromBytes(readFile(backup::settingsFileName()));
        // An absent key reads as an empty string and fails the comparison, so a file caught empty
        // or without the second job's trigger section ends the test.
        ASSERT_EQ(ini.value(QStringLiteral("TLxBackupList"), QStringLiteral("Count"), QString()), QStringLiteral("2"));
        ASSERT_EQ(ini.value(QStringLiteral("TLxBackup1.Full"), QStringLiteral("RandomMinutesInterval"), QString()),
            QStringLiteral("0"));
        ++reads;
        // No event loop runs here, so these short waits are also what lets state() notice that a
        // probe has ended.
        docs.waitForFinished(5);
        mail.waitForFinished(5);
    }
    expectSuccess(docs);
    expectSuccess(mail);
    EXPECT_GT(reads, 0);

    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(names(list), (QStringList { QStringLiteral("Docs"), QStringLiteral("Mail") }));
    EXPECT_DOUBLE_EQ(list.Items(0)->LastManualBackup, rounds);
    EXPECT_DOUBLE_EQ(list.Items(1)->LastManualBackup, rounds);
}

// The agent loads while C is at index 2, and the deletion moves C to 1. Its save has to find the
// job's present place: under the old number the time would land in a section that is no longer
// read.
TEST_F(TwoPrograms, TheAgentSavesItsJobWhereItIsNowAfterTheProgramDeletedAnother)
{
    saveJobs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") });
    QProcess agent;
    startProbe(agent, { QStringLiteral("agent"), QStringLiteral("C") });
    // This line shows that the agent holds its copy. Only then may the file change, or the agent
    // would load the new order and the case would not arise.
    expectLine(agent, "loaded");

    // The configuration program deletes A: B and C move forward.
    TLxBackupList program;
    ASSERT_TRUE(program.Load());
    program.Remove(program.Items(0));
    ASSERT_TRUE(program.Save());

    agent.write("go\n");
    expectLine(agent, "saved");
    expectSuccess(agent);

    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(names(list), (QStringList { QStringLiteral("B"), QStringLiteral("C") }));
    EXPECT_DOUBLE_EQ(list.Items(0)->LastScheduledBackup, 0);
    EXPECT_DOUBLE_EQ(list.Items(1)->LastScheduledBackup, 12345);
}

// B has moved to index 0, where the agent still believes A to be. Its save must neither put A's
// time into B nor bring A back, so B keeps 0 and Count stays 1.
TEST_F(TwoPrograms, TheAgentSkipsAJobDeletedMeanwhile)
{
    saveJobs({ QStringLiteral("A"), QStringLiteral("B") });
    QProcess agent;
    startProbe(agent, { QStringLiteral("agent"), QStringLiteral("A") });
    expectLine(agent, "loaded");
    TLxBackupList program;
    ASSERT_TRUE(program.Load());
    program.Remove(program.Items(0));
    ASSERT_TRUE(program.Save());

    agent.write("go\n");
    expectLine(agent, "saved");
    expectSuccess(agent);

    TLxBackupList list;
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(names(list), QStringList { QStringLiteral("B") });
    EXPECT_DOUBLE_EQ(list.Items(0)->LastScheduledBackup, 0);
    const IniFile ini = IniFile::fromBytes(readFile(backup::settingsFileName()));
    EXPECT_EQ(ini.value(QStringLiteral("TLxBackupList"), QStringLiteral("Count"), QString()), QStringLiteral("1"));
}

} // namespace
