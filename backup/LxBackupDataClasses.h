#pragma once

#include "foundation/DateTime.h"
#include "platform/clock/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ftp {
class FtpClient;
}
namespace platform::ini {
class IniFile;
}
namespace platform::zip {
class ZipWriter;
struct ZipFileInfo;
} // namespace platform::zip
namespace backup {
class CredentialsDialog;
class RunAlert;
class RunDialog;
class RunTrayIcon;
} // namespace backup

class TLxBackupList;
class TLxLogFile;
class TLxQuotaHandler;
class TLxTaskTrigger;

enum TLxBackupType : quint8 { btFull = 0, btIncremental = 1 };

enum TLxBackupAutomation : quint8 {
    baDisabled = 0, // the job's tasks are disabled or absent
    baDefault = 1, // weekly/daily schedule kept by the program
    baAdvanced = 2, // the user edits the tasks in the task scheduler
};

// The "Version" value read by the last TLxBackupList::Load of the process; 0 before the first load.
extern double SettingsVersion;

namespace backup {
// The files of the backup programs in DataFolder(); empty when there is no data folder.
QString settingsFileName(); // "OrvanBackup.ini"
QString legacySettingsFileName(); // "OrvanBackup.dat", read only while the ini file does not exist
QString logFileName(); // "OrvanBackup.log"

// The folder in the account that holds one folder per job.
inline QString backupFolderName()
{
    return QStringLiteral("_mybackups_");
}
// Appended to an archive's name, locally and on the server, for as long as it is not a complete, verified backup.
inline QString temporarySuffix()
{
    return QStringLiteral(".part");
}
} // namespace backup

// The job-name test of the job editor. A name may hold letters and digits that the service's code page
// (Windows-1252) can carry, blanks and "#&()+,-._"; the empty name passes (the editor asks for a name apart). "."
// and ".." are refused: as the job's folder on the server they would name the backup folder itself or the one
// above it.
bool IsValidBackupNameChar(QChar Ch);
bool IsValidBackupName(const QString& Name);

// The user name in the task names and as the tasks' creator and account: the login name of the process's user
// (its number when the user has no account entry). Defined with the task names (LxTasks).
QString WindowsUserName();

// "major.minor.release" of the running program's version record, for the log; "Unable to retrieve version info."
// when it has none.
QString GetVersionText();

// One backup job: its settings as the settings file holds them and, while a backup runs, the state of that run.
// Created, used and freed on the main thread; a TLxBackupList owns the jobs it holds.
class TLxBackup
{
public:
    // A new job: no name, no account, nothing to back up, disabled, weekly default triggers (full on Sunday,
    // incremental Monday to Saturday, at the next whole hour of Clock), modified. Clock also gives a run's start time.
    explicit TLxBackup(std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~TLxBackup();
    TLxBackup(const TLxBackup&) = delete;
    TLxBackup& operator=(const TLxBackup&) = delete;

    // Copies the settings and the run values, not the owned helpers (FTP client, log, quota handler), and marks
    // the job modified. The job editor works on a copy made this way.
    void Assign(const TLxBackup& Source);
    // Writes the job's keys into Section and its triggers into Section + ".Inc" and + ".Full"; clears Modified.
    // False, with Ini untouched and the job still modified, when a text holds a line break, which the file cannot
    // hold.
    bool SaveToIni(platform::ini::IniFile& Ini, const QString& Section);
    // Reads every key (a missing one gives its default) and both triggers; clears Modified.
    void LoadFromIni(const platform::ini::IniFile& Ini, const QString& Section);

    QString GetBackupName() const { return BackupName; }
    void SetBackupName(const QString& Value);
    QString GetUserName() const;
    void SetUserName(const QString& Value);
    QString GetPassword() const;
    void SetPassword(const QString& Value);
    QStringList& GetBackupFileList() { return BackupFileList; }
    // The later of the two last-run times.
    TDateTime GetLastBackupTime() const;
    // FullTaskName or IncrementalTaskName of BackupName for UserName; defined with the task names.
    QString GetTaskName(TLxBackupType Type, const QString& UserName = WindowsUserName()) const;

    // --- the backup run
    // One backup of the job from start to end, on the calling (main) thread, which keeps processing events
    // meanwhile: collect, log in through the local proxy, zip, check the space, upload, verify and log every step.
    // ManualRun runs are always full and report to dlgBackupRun; scheduled runs (the agent) hand in the desktop
    // alert and the tray icon, both used only during the run. True only when the archive is on the server under
    // its final name with its size verified; every other outcome is false and logged, and leaves no archive that
    // could pass for a backup, locally or on the server. LastManualBackup, LastScheduledBackup and
    // DependsOnBackups change only after success; the caller saves the job list afterwards.
    bool Run(bool ManualRun, TLxBackupType RunType, backup::RunAlert* AlertView, backup::RunTrayIcon* TrayIconView);
    // Asks a run in progress to stop as the user's Cancel stops it: at the run's next point where a Cancel is
    // seen (while zipping, before and during the upload), with the same log line, the partial upload removed and
    // false returned. A run past its upload completes. Called from an event handler during the run (the agent's
    // end signals); the request holds for every later run of this job object.
    void requestStop() { FStopRequested = true; }
    // The job editor's account check, with the job's user name and password: 0 logged in, 2 logged in with the
    // account's secondary password, 3 refused with 533, 1 any other failure. The session is closed afterwards.
    int CheckAccount();
    // The agent's desktop alert with Text, for 6 s, waiting until it has gone when Wait is set; nothing without an
    // alert.
    void ShowAlert(const QString& Text, bool Wait);
    // The archive's name on the server: its title and ".zip".
    QString GetRemoteFileName() const;
    // The clock the job was made with, for the objects that work on it (the job editor).
    const std::shared_ptr<platform::Clock>& GetClock() const { return FClock; }

    // The steps of Run, in their order.
    void BeginRun(bool ManualRun, TLxBackupType RunType);
    void MakeZipName();
    bool CollectFiles();
    bool StartLocalProxy();
    void UseLocalProxy();
    bool Logon();
    bool ChangeToBackupFolder();
    bool CheckDependencies();
    bool DeleteZipFile();
    bool CreateZip();
    // Raises EOSError when the archive cannot be looked at.
    qint64 GetZipCreatedFileSize() const;
    bool IsConnected();
    bool CheckQuota();
    bool UploadZip();
    bool EndSession(bool Silent);
    void FinishSuccess();

    // The zip writer's events and the upload's progress.
    void ZipStartFile(const platform::zip::ZipFileInfo& File, bool& Skip);
    void ZipTotalPercentDone(int Percent);
    void ZipMessage(int Code, const QString& Message, const QString& FileName);
    void ZipSkippingFile(const QString& Reason, const QString& FileName);
    void ZipFolderLoop(const QString& LinkName, const QString& FolderName);
    void FtpProgress(qint64 Count, bool& Abort);
    void ShowUploadProgressHint();

    TLxBackupList* Owner = nullptr;
    QString WorkPath; // folder of the temporary archive, with a trailing "/"
    // Holds the user name and password; host and port of the local proxy.
    std::unique_ptr<platform::ftp::FtpClient> Ftp;
    QString BackupName;
    TDateTime LastManualBackup = 0;
    TDateTime LastScheduledBackup = 0;
    QStringList BackupFileList;
    bool StoreLxPassword = false;
    bool IncludeHiddenFiles = false;
    TLxBackupAutomation BackupAutomation = baDisabled;
    std::unique_ptr<TLxTaskTrigger> IncTrigger;
    std::unique_ptr<TLxTaskTrigger> FullTrigger;
    QStringList DependsOnBackups;
    bool CloseOutlook = false;
    // The job differs from its section in the settings file and is written by the next TLxBackupList::Save.
    bool Modified = true;
    std::unique_ptr<TLxLogFile> LogFile;

    // Run state, reset at the start of every run.
    TLxBackupType BackupType = btFull;
    TDateTime StartTime = 0;
    bool Aborted = false;
    int ZipPercent = 0;
    qint64 ZipSize = 0;
    bool Manual = false;
    int UploadPercent = 0;
    int SkippedCount = 0;
    std::unique_ptr<TLxQuotaHandler> QuotaHandler;
    QString LogonError;
    int LogonReplyCode = 0;
    QString ZipError;
    QStringList MissingItems;
    // The archive's final local name (WorkPath, BackupName, "-", title, ".zip"). While the file exists it carries
    // backup::temporarySuffix(): it is never a backup on the local disk.
    QString ZipFileName;
    std::unique_ptr<platform::zip::ZipWriter> FZip;

    // What the run reports through; none is owned, each may be null. The backup program sets the two dialogs,
    // Run sets the alert and the tray icon for the time of the run.
    backup::RunDialog* dlgBackupRun = nullptr;
    backup::CredentialsDialog* dlgCredentials = nullptr;
    backup::RunAlert* Alert = nullptr;
    backup::RunTrayIcon* TrayIcon = nullptr;

private:
    friend class TLxBackupList;

    std::shared_ptr<platform::Clock> FClock;

    bool runSteps();
    bool logonWithRetries();
    bool changeToJobFolder();
    void removeLeftovers();
    bool renameUpload(const QString& From, const QString& To);
    void discardUpload();
    bool status(int Percent, const QString& Text, bool Finished = false);
    // Whether the run stops here: the user pressed Cancel in the run dialog that now shows Text, or a stop was
    // requested; either sets Aborted.
    bool stopHere(int Percent, const QString& Text);
    bool stopRequestedNow();
    void finalStatus(const QString& Text);
    void log(const QString& Text);
    QString zipWorkFileName() const;
    QString replyText() const;

    // Set by the run that holds the job's run lock: no other run of this job is alive, so temporary archives of
    // this job are leftovers of an interrupted one.
    bool FOnlyRunOfJob = false;
    bool FLeftoversReported = false;
    bool FCredentialsEntered = false;
    bool FStopRequested = false;
    QString FUploadReply; // the reply that failed the last upload attempt
    int FLastHintPercent = -1;
    QStringList FZipRoots; // the folders and files CollectFiles found
    // An incremental run packs the files whose content or status changed at or after this time (nanoseconds since
    // the epoch); a full run packs all.
    std::optional<qint64> FChangedSinceNs;
    // The name under which the settings file holds this job, when it was read from or written to it: the key
    // by which a save that did not add or remove jobs finds the job's section.
    std::optional<QString> FStoredName;
};

// All backup jobs of the user, kept in the settings file DataFolder() + "OrvanBackup.ini", which the
// configuration program and the agents share and may save at the same moment.
//
// A save re-reads the file under a lock file, writes only the modified jobs into it and replaces it atomically, so
// that jobs another program saved meanwhile stay. A list that added or removed jobs since its Load writes them
// by position and sets "Count"; one that did not (the agent) writes each job into the section that holds its name
// in the file just read, and keeps that file's "Count", so that it overwrites nothing another program moved.
//
// Owns its jobs. Main thread only; the poll timer fires there.
class TLxBackupList : public QObject
{
    Q_OBJECT

public:
    // The jobs Load makes read the time from Clock.
    explicit TLxBackupList(
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system(), QObject* parent = nullptr);
    ~TLxBackupList() override;

    int Count() const { return int(FItems.size()); }
    TLxBackup* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    void Clear();
    // Appends the job and sets its Owner; returns its position.
    int Add(std::unique_ptr<TLxBackup> Job);
    // Takes the job out of the list and marks every job behind it modified (their sections move); none when
    // the job is not in the list.
    std::unique_ptr<TLxBackup> Remove(TLxBackup* Job);
    // The first job of exactly that name (case-sensitive); none when there is none.
    TLxBackup* FindByName(const QString& Name) const;

    // Reads the settings file (the legacy file when only that exists; none gives an empty list). False when it
    // exists but cannot be read: the jobs in memory then stay.
    bool Load();
    // Writes the modified jobs; false when the file could not be written or a job could not be stored (that
    // job stays modified).
    bool Save();
    // Remembers the settings file as it is now, so that the poll reports only later changes.
    void RememberFileTime();
    // The poll: raises OnChanged once when the settings file changed since it was last remembered.
    void TimerCheckFile();

    // The file that the last Load read and the poll watches.
    QString FileName;
    // The last-write time of FileName as remembered; the largest date-time before the first Load or Save.
    QDateTime FileTime;
    std::function<void(TLxBackupList& Sender)> OnChanged;
    QTimer Timer; // 5000 ms, started at creation

private:
    struct FileStamp
    {
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        qint64 size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stampOf(const QString& fileName);
    void remember(const std::optional<FileStamp>& stamp);

    std::shared_ptr<platform::Clock> FClock;
    std::vector<std::unique_ptr<TLxBackup>> FItems;
    // Jobs were added or removed since the last Load or Save: the next Save writes by position.
    bool FMembershipChanged = false;
    // Load or Save has run, so the poll has something to compare with.
    bool FWatching = false;
    std::optional<FileStamp> FStamp; // none: the file did not exist
};
