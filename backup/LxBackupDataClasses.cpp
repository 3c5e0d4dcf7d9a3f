/*
 * Holds the backup jobs in memory and keeps them in step with an ini file that several programs
 * share. Load builds one job from each numbered section; Save reads the file again under a lock
 * and merges the modified jobs into it. Three marks steer that merge: a job's Modified and
 * FStoredName, and the list's FMembershipChanged, which chooses between writing by position and
 * writing by stored name. A timer compares the file's stamp with the remembered one and raises
 * OnChanged, so Load and Save both renew that stamp.
 */
#include "backup/LxBackupDataClasses.h"

#include "backup/LxLogFiles.h"
#include "backup/LxQuotaHandlers.h"
#include "backup/LxTaskTriggers.h"
#include "foundation/Exception.h"
#include "foundation/FormatSettings.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxPaths.h"
#include "platform/ftp/FtpClient.h"
#include "platform/ini/IniFile.h"
#include "platform/tasks/TaskTrigger.h"
#include "platform/zip/ZipWriter.h"
#include "text/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLockFile>

#include <cmath>
#include <sys/stat.h>

using platform::ini::IniFile;

// Shared by all jobs of the process: Load sets it before it reads the first job, because
// LoadFromIni picks the format of the run times by it.
double SettingsVersion = 0;

namespace {

const QString listSection = QStringLiteral("TLxBackupList");
// The position follows directly, as in "TLxBackup0", so a job section can never take the name of
// the list's own section.
const QString jobSectionPrefix = QStringLiteral("TLxBackup");
constexpr double formatVersion = 4.1;
// More sections than anyone keeps jobs; a larger "Count" is a damaged file, not a reason to read for ever.
constexpr int maxJobCount = 10000;
// Used for writing and for reading; another value would turn the passwords in existing files into
// different text.
constexpr char passwordKey = 0x5E;
// How long a save waits for another program's save to finish.
constexpr int saveLockWaitMs = 10000;

QString jobSection(int position)
{
    return jobSectionPrefix + QString::number(position);
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

std::optional<qint64> parseInteger(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // The whole trimmed text must be a decimal number: "12x" or an empty text gives no value, and
    // readInteger then falls back to its default.
    const qint64 value = text->trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

qint64 readInteger(const IniFile& ini, const QString& section, const QString& name, qint64 defaultValue)
{
    return parseInteger(ini.value(section, name)).value_or(defaultValue);
}

bool readBool(const IniFile& ini, const QString& section, const char* name)
{
    return readInteger(ini, section, key(name), 0) != 0;
}

// Numbers are written with the decimal separator of the locale of the moment; a file written under another
// locale must still read, so both "." and "," are taken.
double readNumber(const IniFile& ini, const QString& section, const QString& name, double defaultValue)
{
    const std::optional<QString> text = ini.value(section, name);
    if (!text)
        return defaultValue;
    QString normalised = text->trimmed();
    // "4,1" becomes "4.1". Digit grouping is not understood: "1,234.5" becomes "1.234.5", fails to
    // parse and gives the default.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normalised, &ok);
    // A text that parses to infinity or NaN is refused too, so later comparisons and date
    // conversions get a finite number.
    return ok && std::isfinite(value) ? value : defaultValue;
}

QString numberText(double value)
{
    // Fifteen significant digits leave a date value such as 45123.5 room for ten decimals. The
    // result may hold a comma, which readNumber accepts.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), FormatSettings::current().DecimalSeparator);
    return text;
}

TDateTime readDateTimeText(const IniFile& ini, const QString& section, const char* name)
{
    const QString text = ini.value(section, key(name), QString());
    if (text.isEmpty())
        return 0;
    try {
        return StrToDateTimeFmt(QString(), text);
    } catch (const Exception&) {
        // An unreadable date counts like a missing one: 0, the value of a job that never ran. One
        // damaged text does not stop the load.
        return 0;
    }
}

// XOR with a fixed value undoes itself, so the same function serves saving and loading. The array
// is taken by value, and the caller's bytes stay as they were.
QByteArray scramble(QByteArray bytes)
{
    for (char& byte : bytes)
        byte = char(byte ^ passwordKey);
    return bytes;
}

// The scrambled bytes of an ordinary password are printable characters and go into "Password" as they are;
// others (a byte that would become a line break or another control character, or a character beyond ASCII)
// go hex-encoded into "PasswordHex".
bool printable(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        // Bytes from 0x80 up are refused whether char is signed (they are negative, below 0x20) or
        // unsigned (above 0x7E). Example: "a" scrambles to "?" and passes, while "A" scrambles to
        // 0x1F and sends the whole password to the hex form. An empty array passes.
        if (byte < 0x20 || byte > 0x7E)
            return false;
    }
    return true;
}

QString readPassword(const IniFile& ini, const QString& section)
{
    // The hex form wins whenever it is present and intact, so a save that uses the plain form has
    // to remove this key.
    const QString hex = ini.value(section, key("PasswordHex"), QString());
    if (!hex.isEmpty()) {
        const QByteArray hexBytes = hex.trimmed().toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hexBytes);
        // fromHex skips characters that are not hex digits, so the bytes are encoded again and
        // compared: "3Fxx" decodes to one byte, gives "3f" and does not match. Damaged hex then
        // falls through to "Password".
        if (bytes.toHex() == hexBytes.toLower())
            return text::decodeUtf8OrWindows1252(scramble(bytes));
    }
    // A file written by the Windows programs holds the scrambled code-page bytes.
    const QString stored = ini.value(section, key("Password"), QString());
    // The ini text is turned back into the code-page bytes it stood for before the XOR is undone.
    // Text the code page cannot carry is taken as UTF-8 bytes instead.
    const text::Windows1252Text encoded = text::encodeWindows1252(stored);
    return text::decodeUtf8OrWindows1252(scramble(encoded.ok() ? encoded.bytes : stored.toUtf8()));
}

void writeList(IniFile& ini, const QString& section, const QString& name, const QStringList& list)
{
    // A list named "BackupFileList" with two entries becomes "BackupFileList.Count" = 2,
    // "BackupFileList[0]" and "BackupFileList[1]". If five entries were stored before, the second
    // loop removes [2] to [4] and stops at the first index that is absent.
    ini.setValue(section, name + QStringLiteral(".Count"), QString::number(list.size()));
    for (int i = 0; i < list.size(); ++i)
        ini.setValue(section, name + QStringLiteral("[%1]").arg(i), list.at(i));
    // Entries of a longer list written before would otherwise stay behind in the section.
    for (int i = int(list.size()); ini.valueExists(section, name + QStringLiteral("[%1]").arg(i)); ++i)
        ini.removeKey(section, name + QStringLiteral("[%1]").arg(i));
}

QStringList readList(const IniFile& ini, const QString& section, const QString& name)
{
    // The upper limit bounds the loop when the count is damaged; a negative count gives an empty
    // list. An entry missing below the count is read as an empty string, so the others keep their
    // positions.
    const qint64 count = std::min<qint64>(readInteger(ini, section, name + QStringLiteral(".Count"), 0), 1000000);
    QStringList list;
    for (qint64 i = 0; i < count; ++i)
        list.append(ini.value(section, name + QStringLiteral("[%1]").arg(i), QString()));
    return list;
}

// A LF cannot be in the file; a bare CR can, and a job loaded with one saves it back.
bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n'));
}

void setDefaultTrigger(TLxTaskTrigger& trigger, quint16 startHour, quint16 dayMask)
{
    // Replaces the whole trigger, so it has to come before the setters below, whose values it
    // would otherwise wipe out.
    trigger.SetTaskTrigger(platform::tasks::TaskTrigger {});
    trigger.SetTriggerSize(48);
    trigger.SetTriggerType(quint32(platform::tasks::TriggerType::Weekly));
    trigger.SetTypeUnion({ 1, dayMask, 0 });
    trigger.SetStartHour(startHour);
    trigger.SetStartMinute(0);
}

} // namespace

namespace backup {

// No data folder (a user without one) gives no file names at all, never names relative to the current folder.
static QString dataFile(const QString& name)
{
    return DataFolder().isEmpty() ? QString() : DataFolder() + name;
}

QString settingsFileName()
{
    return dataFile(QStringLiteral("OrvanBackup.ini"));
}

QString legacySettingsFileName()
{
    return dataFile(QStringLiteral("OrvanBackup.dat"));
}

QString logFileName()
{
    return dataFile(QStringLiteral("OrvanBackup.log"));
}

} // namespace backup

bool IsValidBackupNameChar(QChar Ch)
{
    static const QString punctuation = QStringLiteral(" #&()+,-._");
    if (punctuation.contains(Ch))
        return true;
    // The name travels to the server in the code page: a character it cannot carry would fail every backup.
    return text::encodeWindows1252(QString(Ch)).ok() && (Ch.isLetter() || Ch.isDigit());
}

bool IsValidBackupName(const QString& Name)
{
    // Only names of one or two dots are caught here; "..." and ".a" go on to the character test.
    // all_of is true for an empty range, which is why the empty name passes.
    if (!Name.isEmpty() && Name.count(QLatin1Char('.')) == Name.size() && Name.size() <= 2)
        return false;
    return std::all_of(Name.cbegin(), Name.cend(), IsValidBackupNameChar);
}

// --- TLxBackup

TLxBackup::TLxBackup(std::shared_ptr<platform::Clock> Clock)
    : WorkPath(DataFolder())
    , Ftp(std::make_unique<platform::ftp::FtpClient>())
    , IncTrigger(std::make_unique<TLxTaskTrigger>())
    , FullTrigger(std::make_unique<TLxTaskTrigger>())
    , LogFile(std::make_unique<TLxLogFile>(backup::logFileName(), true))
    , QuotaHandler(std::make_unique<TLxQuotaHandler>(Ftp.get()))
    , FZip(std::make_unique<platform::zip::ZipWriter>())
    , FClock(std::move(Clock))
{
    Ftp->SetHostName(QStringLiteral("localhost"));
    Ftp->SetPort(QStringLiteral("1501"));
    Ftp->SetPassive(true);
    // FClock is read because the parameter Clock has already been moved from. The hour wraps at
    // midnight: at 23:10 the result is (23 + 1) % 24 = 0.
    const quint16 startHour = quint16((FClock->now().time().hour() + 1) % 24);
    setDefaultTrigger(*FullTrigger, startHour, platform::tasks::DayBit::Sunday);
    // The two day masks do not overlap, so by default no day has both a full and an incremental
    // start.
    setDefaultTrigger(*IncTrigger, startHour, platform::tasks::DayBit::AllDays & ~platform::tasks::DayBit::Sunday);
}

// Defined here, where the helper types are complete: the header only declares them, and unique_ptr
// needs the full type to delete. QuotaHandler is declared after Ftp and is therefore destroyed
// before the client it was given.
TLxBackup::~TLxBackup() = default;

// Owner and FStoredName stay those of the target. When an edited copy is assigned back to a job in
// the list, the next Save can still find its section under the old name, even if BackupName
// changed.
void TLxBackup::Assign(const TLxBackup& Source)
{
    WorkPath = Source.WorkPath;
    // User name and password live in the FTP client, which is not copied as an object, so they go
    // across through the accessors.
    SetUserName(Source.GetUserName());
    SetPassword(Source.GetPassword());
    BackupName = Source.BackupName;
    LastManualBackup = Source.LastManualBackup;
    LastScheduledBackup = Source.LastScheduledBackup;
    BackupFileList = Source.BackupFileList;
    StoreLxPassword = Source.StoreLxPassword;
    IncludeHiddenFiles = Source.IncludeHiddenFiles;
    BackupAutomation = Source.BackupAutomation;
    // Each job owns its trigger objects, so their contents are assigned and the pointers are not
    // shared.
    IncTrigger->Assign(*Source.IncTrigger);
    FullTrigger->Assign(*Source.FullTrigger);
    DependsOnBackups = Source.DependsOnBackups;
    CloseOutlook = Source.CloseOutlook;
    BackupType = Source.BackupType;
    StartTime = Source.StartTime;
    Aborted = Source.Aborted;
    ZipPercent = Source.ZipPercent;
    ZipSize = Source.ZipSize;
    Manual = Source.Manual;
    Modified = true;
}

bool TLxBackup::SaveToIni(IniFile& Ini, const QString& Section)
{
    // All texts are checked before the first setValue, which is what leaves Ini untouched on
    // refusal. The password needs no check: a line feed in it scrambles to "T", and a scrambled
    // byte that is itself a control character goes out as hex.
    const QStringList texts = QStringList { BackupName, WorkPath, GetUserName() } + DependsOnBackups + BackupFileList;
    for (const QString& text : texts) {
        if (holdsLineBreak(text))
            return false;
    }
    Ini.setValue(Section, key("BackupName"), BackupName);
    Ini.setValue(Section, key("WorkPath"), WorkPath);
    Ini.setValue(Section, key("BackupAutomation"), QString::number(int(BackupAutomation)));
    writeList(Ini, Section, key("DependsOnBackups"), DependsOnBackups);
    writeList(Ini, Section, key("BackupFileList"), BackupFileList);
    Ini.setValue(Section, key("UserName"), GetUserName());
    Ini.setValue(Section, key("StoreLxPassword"), StoreLxPassword ? key("1") : key("0"));
    // With storing switched off the array is empty and counts as printable, so the branch below
    // blanks "Password" and removes "PasswordHex": a password saved earlier leaves the section.
    const QByteArray scrambled = StoreLxPassword ? scramble(GetPassword().toUtf8()) : QByteArray();
    if (printable(scrambled)) {
        Ini.setValue(Section, key("Password"), QString::fromLatin1(scrambled));
        Ini.removeKey(Section, key("PasswordHex"));
    } else {
        // Blanked so that the plain text of an earlier password does not remain beside the hex
        // form as readPassword's fallback.
        Ini.setValue(Section, key("Password"), QString());
        Ini.setValue(Section, key("PasswordHex"), QString::fromLatin1(scrambled.toHex()));
    }
    Ini.setValue(Section, key("LastManualBackup"), numberText(LastManualBackup));
    Ini.setValue(Section, key("LastScheduledBackup"), numberText(LastScheduledBackup));
    Ini.setValue(Section, key("IncludeHiddenFiles"), IncludeHiddenFiles ? key("1") : key("0"));
    Ini.setValue(Section, key("CloseOutlook"), CloseOutlook ? key("1") : key("0"));
    IncTrigger->SaveToIni(Ini, Section + QStringLiteral(".Inc"));
    FullTrigger->SaveToIni(Ini, Section + QStringLiteral(".Full"));
    // From here on the section carries the current name, so a later save by name has to search for
    // this one and not for the name before a rename.
    FStoredName = BackupName;
    Modified = false;
    return true;
}

void TLxBackup::LoadFromIni(const IniFile& Ini, const QString& Section)
{
    BackupName = Ini.value(Section, key("BackupName"), QString());
    WorkPath = Ini.value(Section, key("WorkPath"), QString());
    const qint64 automation = readInteger(Ini, Section, key("BackupAutomation"), baDisabled);
    // The range is tested on the 64-bit number before the cast: the enum has 8 bits, and 257 would
    // otherwise wrap to 1, baDefault. A value outside the range disables the automation.
    BackupAutomation
        = automation >= baDisabled && automation <= baAdvanced ? TLxBackupAutomation(automation) : baDisabled;
    DependsOnBackups = readList(Ini, Section, key("DependsOnBackups"));
    BackupFileList = readList(Ini, Section, key("BackupFileList"));
    SetUserName(Ini.value(Section, key("UserName"), QString()));
    StoreLxPassword = readBool(Ini, Section, "StoreLxPassword");
    SetPassword(readPassword(Ini, Section));
    // Files with a version below 1, or without one, hold the run times as date text; later ones
    // hold them as numbers. The version is the file's, as set by TLxBackupList::Load.
    if (SettingsVersion >= 1) {
        LastManualBackup = readNumber(Ini, Section, key("LastManualBackup"), 0);
        LastScheduledBackup = readNumber(Ini, Section, key("LastScheduledBackup"), 0);
    } else {
        LastManualBackup = readDateTimeText(Ini, Section, "LastManualBackup");
        LastScheduledBackup = readDateTimeText(Ini, Section, "LastScheduledBackup");
    }
    IncludeHiddenFiles = readBool(Ini, Section, "IncludeHiddenFiles");
    CloseOutlook = readBool(Ini, Section, "CloseOutlook");
    IncTrigger->LoadFromIni(Ini, Section + QStringLiteral(".Inc"));
    FullTrigger->LoadFromIni(Ini, Section + QStringLiteral(".Full"));
    FStoredName = BackupName;
    Modified = false;
}

// Like the setters below, this does not touch Modified. Code that changes a listed job has to set
// the flag itself, or Save passes the job over.
void TLxBackup::SetBackupName(const QString& Value)
{
    if (BackupName != Value)
        BackupName = Value;
}

QString TLxBackup::GetUserName() const
{
    return Ftp->UserName();
}

void TLxBackup::SetUserName(const QString& Value)
{
    if (Ftp->UserName() != Value)
        Ftp->SetUserName(Value);
}

QString TLxBackup::GetPassword() const
{
    return Ftp->PassWord();
}

void TLxBackup::SetPassword(const QString& Value)
{
    if (Ftp->PassWord() != Value)
        Ftp->SetPassWord(Value);
}

TDateTime TLxBackup::GetLastBackupTime() const
{
    return std::max(LastManualBackup, LastScheduledBackup);
}

// --- TLxBackupList

TLxBackupList::TLxBackupList(std::shared_ptr<platform::Clock> Clock, QObject* parent)
    : QObject(parent)
    , FileTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))
    , FClock(std::move(Clock))
{
    Timer.setInterval(5000);
    connect(&Timer, &QTimer::timeout, this, &TLxBackupList::TimerCheckFile);
    // The timer runs from creation, but TimerCheckFile does nothing until a Load or Save has
    // remembered a file.
    Timer.start();
}

TLxBackupList::~TLxBackupList()
{
    Clear();
}

// Destroys the jobs, so pointers obtained from Items or FindByName become invalid. Unlike Add and
// Remove it leaves FMembershipChanged alone: it empties the memory, not the file.
void TLxBackupList::Clear()
{
    FItems.clear();
}

// Job must not be null. A newly made job is Modified from the start, so together with the flag set
// here the next Save writes it at its position.
int TLxBackupList::Add(std::unique_ptr<TLxBackup> Job)
{
    Job->Owner = this;
    FItems.push_back(std::move(Job));
    FMembershipChanged = true;
    return Count() - 1;
}

std::unique_ptr<TLxBackup> TLxBackupList::Remove(TLxBackup* Job)
{
    const auto found = std::find_if(
        FItems.begin(), FItems.end(), [Job](const std::unique_ptr<TLxBackup>& item) { return item.get() == Job; });
    if (found == FItems.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the job along with its slot.
    std::unique_ptr<TLxBackup> removed = std::move(*found);
    const auto next = FItems.erase(found);
    // Removing position 1 of four moves jobs 2 and 3 into sections 1 and 2. Their contents did not
    // change, but the sections still hold the old neighbours and must be rewritten.
    for (auto behind = next; behind != FItems.end(); ++behind)
        (*behind)->Modified = true;
    removed->Owner = nullptr;
    FMembershipChanged = true;
    return removed;
}

TLxBackup* TLxBackupList::FindByName(const QString& Name) const
{
    for (const std::unique_ptr<TLxBackup>& job : FItems) {
        if (job->BackupName == Name)
            return job.get();
    }
    return nullptr;
}

bool TLxBackupList::Load()
{
    FileName = backup::settingsFileName();
    const bool legacy = !QFile::exists(FileName) && QFile::exists(backup::legacySettingsFileName());
    if (legacy)
        FileName = backup::legacySettingsFileName();
    // Measured before reading: a change made while we read is then reported by the poll.
    const std::optional<FileStamp> stamp = stampOf(FileName);
    IniFile ini;
    // Returning before remember and Clear keeps the jobs in memory and the remembered stamp. A
    // file that does not exist is not a failure and goes on as an empty list.
    if (ini.load(FileName) == IniFile::LoadResult::Failed)
        return false;
    remember(stamp);
    Clear();
    // Clamped while still 64 bits wide, so the conversion to int cannot overflow; a negative count
    // becomes 0.
    const int count = int(std::clamp<qint64>(readInteger(ini, listSection, key("Count"), 0), 0, maxJobCount));
    SettingsVersion = readNumber(ini, listSection, key("Version"), 0);
    // Becomes true at the first gap. With "Count" 3 and sections 0 and 2 only, job 0 stays
    // unmodified, while the job of section 2 gets position 1 and is marked for writing.
    bool moved = false;
    for (int n = 0; n < count; ++n) {
        // A position without a section holds no job; a damaged "Count" must not make thousands of empty ones.
        if (!ini.sectionExists(jobSection(n))) {
            moved = true;
            continue;
        }
        auto job = std::make_unique<TLxBackup>(FClock);
        job->LoadFromIni(ini, jobSection(n));
        if (legacy) {
            // The new file has none of these jobs yet: all of them go there by position.
            job->FStoredName.reset();
        }
        // Jobs behind a gap now sit at a smaller position, where the next save must put them.
        job->Modified = legacy || moved;
        Add(std::move(job));
    }
    // Set after the loop because every Add has turned the flag on. An ordinary load must end with
    // it off, or the next Save would write by position and could overwrite jobs that another
    // program moved.
    FMembershipChanged = legacy || moved;
    return true;
}

bool TLxBackupList::Save()
{
    const QString fileName = backup::settingsFileName();
    if (fileName.isEmpty())
        return false;
    QDir().mkpath(DataFolder());
    QFile::setPermissions(DataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Held until the function returns, when the destructor releases it. It has to cover reading,
    // merging and replacing; otherwise two programs could read the same state and the later save
    // would drop the earlier one's jobs.
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.tryLock(saveLockWaitMs))
        return false;

    IniFile ini;
    // An existing file that cannot be read ends the save, since writing from an empty ini would
    // lose whatever jobs other programs keep in it.
    if (ini.load(fileName) == IniFile::LoadResult::Failed)
        return false;
    bool result = true;
    if (FMembershipChanged) {
        // Sections at or beyond the new count may stay in the file; Load does not look at them.
        ini.setValue(listSection, key("Count"), QString::number(Count()));
        ini.setValue(listSection, key("Version"), numberText(formatVersion));
        for (int n = 0; n < Count(); ++n) {
            TLxBackup& job = *FItems[size_t(n)];
            // A refused job makes the result false but does not hold back the others: the loop
            // goes on and the file is still written.
            if (job.Modified && !job.SaveToIni(ini, jobSection(n)))
                result = false;
        }
    } else {
        // Jobs were only changed: each goes where the file holds it now, which another program may have moved.
        const int count = int(std::clamp<qint64>(readInteger(ini, listSection, key("Count"), 0), 0, maxJobCount));
        ini.setValue(listSection, key("Count"), QString::number(count));
        ini.setValue(listSection, key("Version"), numberText(formatVersion));
        for (const std::unique_ptr<TLxBackup>& job : FItems) {
            if (!job->Modified || !job->FStoredName)
                continue;
            for (int n = 0; n < count; ++n) {
                // Compared with the stored name, not the current one, so a renamed job finds its
                // old section. The first match is used. When no section has the name any more,
                // nothing is written, and a job that another program removed does not come back.
                if (ini.value(jobSection(n), key("BackupName"), QString()) == *job->FStoredName) {
                    if (!job->SaveToIni(ini, jobSection(n)))
                        result = false;
                    break;
                }
            }
        }
    }

    if (!ini.save(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    FMembershipChanged = false;
    // After a load from the legacy file this switches the poll to the new file.
    FileName = fileName;
    // Takes the stamp of the file just written, while the lock is still held, so that the poll
    // does not report this program's own save as a change.
    RememberFileTime();
    // Only now that the jobs are in the new file.
    if (result)
        QFile::remove(backup::legacySettingsFileName());
    return result;
}

std::optional<TLxBackupList::FileStamp> TLxBackupList::stampOf(const QString& fileName)
{
    struct stat info;
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return std::nullopt;
    // Time in whole nanoseconds: 5 s and 7 ns give 5000000007. Inode, device and size are kept
    // beside it, and a difference in any one of them makes the stamps unequal.
    return FileStamp { qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, quint64(info.st_ino),
        quint64(info.st_dev), qint64(info.st_size) };
}

void TLxBackupList::remember(const std::optional<FileStamp>& stamp)
{
    FWatching = true;
    FStamp = stamp;
    // Without a file FStamp is emptied but FileTime keeps its last value, as there is no time to
    // show.
    if (stamp)
        FileTime = QDateTime::fromMSecsSinceEpoch(stamp->mtimeNs / 1000000);
}

void TLxBackupList::RememberFileTime()
{
    // When the file cannot be looked at, the old stamp stays. Load differs: it also remembers that
    // there was no file, so the poll can report one that appears later.
    if (const std::optional<FileStamp> stamp = stampOf(FileName))
        remember(stamp);
}

void TLxBackupList::TimerCheckFile()
{
    if (!FWatching)
        return;
    const std::optional<FileStamp> stamp = stampOf(FileName);
    // A file removed is no change to report; one created after a Load that found none is. Every save replaces
    // the file, so its identity changes even when the clock gives two saves the same time.
    if (!stamp || stamp == FStamp)
        return;
    // Remembered before the handler is called, so each change is raised once, even if the handler
    // runs an event loop in which the timer fires again. Without a handler the change still counts
    // as seen.
    remember(stamp);
    if (OnChanged)
        OnChanged(*this);
}
