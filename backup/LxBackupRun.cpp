// The backup run of a job: TLxBackup::Run and its steps, the account check and the version text of the log.
#include "backup/LxBackupDataClasses.h"

#include "backup/LxDate.h"
#include "backup/LxLogFiles.h"
#include "backup/LxQuotaHandlers.h"
#include "backup/RunViews.h"
#include "foundation/Exception.h"
#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "foundation/VersInfo.h"
#include "platform/ftp/FtpClient.h"
#include "platform/zip/ZipOutput.h"
#include "platform/zip/ZipWriter.h"
#include "text/Windows1252.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bounds both the first logon of a run and the new logon after zipping. A reply that
// isRefusedLogon recognizes ends either loop earlier.
constexpr int maxLogonTries = 5;
// A turn that fails to get a session counts as an attempt too, so a dead line cannot keep the run
// going.
constexpr int maxUploadAttempts = 5;
constexpr int alertDurationMs = 6000;
// Between two turns of the event loop while zipping, so that the run dialog and the alert stay alive.
constexpr qint64 eventSliceMs = 20;

// The FTP client connects to this host, not to the service itself; StartLocalProxy has to succeed
// first.
const QString proxyHost = QStringLiteral("localhost");
// Searched for in the reply to the password; CheckAccount tells two kinds of successful logon
// apart by it.
const QString secondaryLoginReply = QStringLiteral("kompis logged in");

// The port of the local proxy as text: "1501" until the first start, then whatever the last start returned. All
// jobs of the process share it.
QString& proxyPortText()
{
    // Returned by reference, so StartLocalProxy writes the port through it and UseLocalProxy reads
    // the same text.
    static QString port = QStringLiteral("1501");
    return port;
}

// The titles that an archive of any job can have (day and month names in any language), followed by ".zip" and
// the temporary suffix. No "/" or "\": a name read from a listing must not lead out of the job's folder.
const QString temporaryArchivePattern
    = QStringLiteral("(Unscheduled Full Backup \\([^/\\\\]*\\)|Weekday-[^/\\\\]+, (?:Full Backup|Changes Only)"
                     "|Custom-(?:Full|Incremental) \\([^/\\\\]*\\))\\.zip\\.part");

bool isRefusedLogon(int code)
{
    // The service refuses the account itself: repeating the password may lock it.
    return code >= 530 && code <= 533;
}

QString agentHeader()
{
    return Format(_("%s Backup Agent"), { VendorInfo().AppName });
}

// Held by a run of a job while no other run of the same job is alive. A flock() ends with its process, also with
// one that was killed, so a lock is never left behind; the file is removed under the lock, and a run that locked a
// file removed meanwhile takes the new one.
class JobRunLock
{
public:
    // Leaves m_fd at -1 when the file cannot be opened or another run holds the lock; callers must
    // ask held(). The constructor never waits.
    explicit JobRunLock(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        for (int tries = 0; tries < 3 && m_fd < 0; ++tries) {
            // O_CLOEXEC matters for the lock: a child process that inherited the descriptor would
            // keep the flock alive after this run. O_NOFOLLOW makes the open fail if the name is a
            // symbolic link.
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                return;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                return;
            }
            // Between open and flock the previous holder may have unlinked the file. The lock
            // would then sit on a file without a name, while another run creates and locks a new
            // one. Equal device and inode numbers prove that the path still leads to the locked
            // file; otherwise the next turn opens the new one.
            struct stat opened = {};
            struct stat named = {};
            if (::fstat(fd, &opened) == 0 && ::stat(m_path.constData(), &named) == 0 && opened.st_dev == named.st_dev
                && opened.st_ino == named.st_ino)
                m_fd = fd;
            else
                ::close(fd);
        }
    }
    ~JobRunLock()
    {
        // The name goes before the descriptor is closed. The other way round, another run could
        // lock the file in between and lose its name to this unlink.
        if (m_fd < 0)
            return;
        ::unlink(m_path.constData());
        ::close(m_fd);
    }
    // A copy would unlink the file and close the same descriptor a second time.
    JobRunLock(const JobRunLock&) = delete;
    JobRunLock& operator=(const JobRunLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    QByteArray m_path;
    int m_fd = -1;
};

// The zip writer's events, handed to the job, with turns of the event loop in between.
class ZipEventsOfJob : public platform::zip::ZipEvents
{
public:
    // Keeps a reference, so the job must outlive this object; CreateZip holds it as a local
    // variable of the job's own method.
    explicit ZipEventsOfJob(TLxBackup& job)
        : m_job(job)
    {
        // The timer has to run before the first event, since elapsed() has no meaning on a timer
        // that was never started.
        m_sinceEvents.start();
    }

    void startFile(const platform::zip::ZipFileInfo& file, bool& skip) override
    {
        m_job.ZipStartFile(file, skip);
        pumpEvents();
    }
    void totalPercentDone(int percent) override
    {
        m_job.ZipTotalPercentDone(percent);
        pumpEvents();
    }
    void message(int code, const QString& text, const QString& fileName) override
    {
        m_job.ZipMessage(code, text, fileName);
        pumpEvents();
    }
    void skippingFile(const QString& reason, const QString& fileName) override
    {
        m_job.ZipSkippingFile(reason, fileName);
        pumpEvents();
    }
    void folderLoop(const QString& linkName, const QString& folderName) override
    {
        m_job.ZipFolderLoop(linkName, folderName);
        pumpEvents();
    }

private:
    // Handlers run first and the event loop afterwards, so a stop requested during such a turn
    // takes effect at a later event that calls stopHere.
    void pumpEvents()
    {
        if (m_sinceEvents.elapsed() < eventSliceMs || !QCoreApplication::instance())
            return;
        QCoreApplication::processEvents();
        // Restarted after the events were processed, so the time they took is not counted towards
        // the next slice and zipping gets its full 20 ms.
        m_sinceEvents.restart();
    }

    TLxBackup& m_job;
    QElapsedTimer m_sinceEvents;
};

} // namespace

QString GetVersionText()
{
    try {
        TSMVersionInfo info;
        info.SetFileName(QCoreApplication::applicationFilePath());
        // A negative major version means that none was found; control then falls through to the
        // fixed text at the end, as it does after an exception.
        if (info.MajorVersion() >= 0)
            return Format(QStringLiteral("%d.%d.%d"), { info.MajorVersion(), info.MinorVersion(), info.Release() });
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("GetVersionText: ") + QString::fromUtf8(error.what()));
    }
    return QStringLiteral("Unable to retrieve version info.");
}

// --- run

bool TLxBackup::Run(
    bool ManualRun, TLxBackupType RunType, backup::RunAlert* AlertView, backup::RunTrayIcon* TrayIconView)
{
    // The views are borrowed for this run and reset to null at its end. They are set before
    // BeginRun, so that the steps can use them from the start.
    Alert = AlertView;
    TrayIcon = TrayIconView;
    BeginRun(ManualRun, RunType);
    MakeZipName();
    bool result = false;
    {
        // The inner block makes the lock outlast the removal of the local archive. A run that does
        // not get the lock goes on all the same; it merely skips removeLeftovers.
        const JobRunLock lock(WorkPath + BackupName + QStringLiteral(".run.lock"));
        FOnlyRunOfJob = lock.held();
        if (!FOnlyRunOfJob)
            DebugTrace(QStringLiteral("TLxBackup.Run: another run of \"%1\" is alive; no clean-up").arg(BackupName));
        result = runSteps();
        // Whatever happened, the local archive is no backup: the upload either made it one on the server or failed.
        if (!DeleteZipFile())
            DebugTrace(QStringLiteral("TLxBackup.Run: cannot remove ") + zipWorkFileName());
    }
    // The progress handler captures this job, so it must not stay behind in the FTP client.
    Ftp->OnProgress64 = nullptr;
    Alert = nullptr;
    TrayIcon = nullptr;
    return result;
}

// Each step returns false after it has logged its failure and shown it as final status. True is
// returned only when the archive is on the server under its final name and the job's dates are
// updated. Returns that do not remove the local archive rely on Run to do so.
bool TLxBackup::runSteps()
{
    // A single missing item ends the run before any connection is made; an incomplete backup would
    // look like a good one.
    if (!CollectFiles()) {
        const QString text
            = Format(QStringLiteral("Error: %d item(s) specified to be backed up in backup job could not be found!"),
                { int(MissingItems.size()) });
        log(text);
        finalStatus(Format(_("Error: %d item(s) specified to be backed up in backup job could not be found!"),
            { int(MissingItems.size()) }));
        return false;
    }

    // CloseOutlook is kept as the settings file has it, but there is no Outlook here to close.

    if (!StartLocalProxy()) {
        log(QStringLiteral("Error - Could not start crypto client!"));
        finalStatus(_("Could not start crypto client!"));
        return false;
    }

    FCredentialsEntered = false;
    // One missing half is enough to ask, and the dialog starts with whatever is known. The job's
    // own values change only after a confirmed answer with both fields filled.
    if (GetUserName().isEmpty() || GetPassword().isEmpty()) {
        QString userName = GetUserName();
        QString password = GetPassword();
        bool store = StoreLxPassword;
        const QString appName = VendorInfo().AppName;
        // Without a dialog (no display) nobody can answer: the run ends at once instead of waiting.
        const bool confirmed = dlgCredentials
            && dlgCredentials->Execute(Format(_("%s Backup - %s"), { appName, BackupName }),
                Format(_("%s Backup needs your %s username and password in order to upload your backups.  If you "
                         "haven't signed up yet, please follow the link below to create a new %s account."),
                    { appName, appName, appName }),
                VendorInfo().UrlSignUp, userName, password, store)
            && !userName.isEmpty() && !password.isEmpty();
        if (!confirmed) {
            log(QStringLiteral("Aborting: User did not provide username and password."));
            finalStatus(_("Aborting: User did not provide username and password."));
            return false;
        }
        SetUserName(userName);
        SetPassword(password);
        StoreLxPassword = store;
        FCredentialsEntered = true;
    }

    // LogonError still holds the first line of the last failed reply here, for the log and the
    // dialog.
    if (!logonWithRetries()) {
        log(Format(QStringLiteral("Error - Could not connect and logon! (%s)"), { LogonError }));
        finalStatus(Format(_("Could not connect and logon! (%s)"), { LogonError }));
        return false;
    }
    // Newly entered credentials are saved only after the server has accepted them, so a mistyped
    // password does not reach the settings.
    if (FCredentialsEntered) {
        Modified = true;
        if (Owner)
            Owner->Save();
    }

    if (!ChangeToBackupFolder()) {
        log(Format(
            QStringLiteral("Error - Could not find or create the directory %s"), { backup::loggedName(BackupName) }));
        finalStatus(Format(_("Could not find or create the directory %s"), { BackupName }));
        EndSession(true);
        return false;
    }
    // Needs the job's folder as current directory on the server, since it lists and deletes there
    // without a path.
    removeLeftovers();

    // The changed type steers two later steps: CreateZip sets no time limit and takes every file,
    // and FinishSuccess starts a new chain instead of adding to one that has gaps.
    if (!CheckDependencies()) {
        BackupType = btFull;
        log(QStringLiteral("Warning - Old backup(s) not found on server. Creating a full backup!"));
        status(0, _("Old backup(s) not found on server. Creating a full backup!"));
    }

    if (GetLastBackupTime() == 0) {
        log(QStringLiteral("Making a full backup since this is the first time this backup is run."));
        status(0, _("Making a full backup since this is the first time this backup is run."));
    }

    // The path must be free before the zip output opens it; an archive that cannot be removed ends
    // the run.
    if (!DeleteZipFile()) {
        const QString text = Format(QStringLiteral("Could not remove old backup file: %s "), { zipWorkFileName() });
        finalStatus(Format(_("Could not remove old backup file: %s "), { zipWorkFileName() }));
        log(text);
        return false;
    }

    if (!CreateZip()) {
        // CreateZip returns false for a stop as well as for an error. Aborted tells them apart,
        // and ZipError is filled only for the error.
        if (Aborted) {
            log(QStringLiteral("Stopped - Backup manually aborted."));
            finalStatus(_("Backup Aborted!"));
        } else {
            log(Format(QStringLiteral("Error - Could not create backup! (%s)"), { ZipError }));
            finalStatus(Format(_("Backup Aborted - Could not create backup! (%s)"), { ZipError }));
        }
        DeleteZipFile();
        EndSession(true);
        return false;
    }

    // Zipping may take long enough for the server to drop the idle session, so it is tested before
    // the quota query and the upload.
    if (!IsConnected()) {
        log(QStringLiteral("Connection lost during zip creation, trying to log in again."));
        bool again = false;
        for (int tries = 0; tries < maxLogonTries && !again; ++tries) {
            // Both parts are needed, because a new session starts outside the job's folder. If
            // only the folder change fails, LogonReplyCode is still 0 from Logon and the loop
            // tries again; a 530 ends it at once.
            again = Logon() && ChangeToBackupFolder();
            if (!again && isRefusedLogon(LogonReplyCode))
                break;
        }
        if (!again) {
            log(QStringLiteral("Error - Could not connect and upload backup to server!"));
            finalStatus(_("Could not connect and upload backup to server"));
            return false;
        }
        log(QStringLiteral("Success - able to log in again."));
    }

    // False also covers a quota query that failed, so without an answer nothing is uploaded.
    if (!CheckQuota()) {
        finalStatus(_("Unable to upload backup! Not enough free space on account!"));
        log(QStringLiteral("Unable to upload backup! Not enough free space on account!"));
        DeleteZipFile();
        return false;
    }

    int attempts = 0;
    bool uploaded = false;
    // The stop is checked before each attempt, including the first, so a stop during the quota
    // alert prevents the upload.
    while (!uploaded && !stopRequestedNow() && attempts < maxUploadAttempts) {
        ++attempts;
        FUploadReply.clear();
        // A live session is reused. After a new logon the folder has to be entered again, or the
        // archive would land in the home directory.
        const bool session = IsConnected() || (Logon() && ChangeToBackupFolder());
        if (!session) {
            // LogonError is empty when the logon worked but the folder change failed; the last
            // reply then names the reason.
            FUploadReply = LogonError.isEmpty() ? replyText() : LogonError;
            if (isRefusedLogon(LogonReplyCode))
                break;
            continue;
        }
        uploaded = UploadZip();
    }

    if (!uploaded) {
        // Comes first, while a session may still be open: the partial upload can be deleted only
        // before EndSession.
        discardUpload();
        if (Aborted) {
            log(QStringLiteral("Stopped - Upload to server manually aborted."));
            finalStatus(_("Backup Aborted!"));
        } else {
            log(Format(QStringLiteral("Error - Could not upload backup to server! (%s)"), { FUploadReply }));
            log(Format(QStringLiteral("%d attempts were made."), { attempts }));
            finalStatus(_("Backup Aborted - Could not upload backup to server!"));
            EndSession(true);
        }
        DeleteZipFile();
        return false;
    }

    // The archive is already on the server, so a leftover local file is merely logged and does not
    // make the run fail. Run tries the removal once more.
    if (!DeleteZipFile())
        log(Format(QStringLiteral("Could not remove temporary backup file: %s "), { zipWorkFileName() }));
    EndSession(false);
    // FinishSuccess changes the backup dates and the chain, which belong to the job's settings;
    // this flag marks them as not yet saved.
    Modified = true;
    FinishSuccess();
    return true;
}

// Resets what an earlier run of the same job object left behind. It must come before MakeZipName,
// which builds the name from StartTime, Manual and BackupType.
void TLxBackup::BeginRun(bool ManualRun, TLxBackupType RunType)
{
    // Read once and used for both the archive name and the recorded backup time, so the two agree
    // however long the run takes.
    StartTime = QDateTimeToDateTime(FClock->now());
    Aborted = false;
    Manual = ManualRun;
    BackupType = RunType;
    SkippedCount = 0;
    ZipPercent = 0;
    UploadPercent = 0;
    ZipSize = 0;
    ZipError.clear();
    LogonError.clear();
    LogonReplyCode = 0;
    MissingItems.clear();
    FLeftoversReported = false;
    FCredentialsEntered = false;
    FUploadReply.clear();
    // No real percentage is -1, so even the first hint at 0% is shown.
    FLastHintPercent = -1;
    log(Format(QStringLiteral("Backup Software Version: %s"), { GetVersionText() }));
    log(Format(QStringLiteral("Backup of %s started"), { backup::loggedName(BackupName) }));
    log(Format(QStringLiteral("Backup type: %s"), { BackupType == btFull ? _("Full") : _("Incremental") }));
    if (Manual && dlgBackupRun)
        dlgBackupRun->Start(BackupName, _("Note: This backup is totally independent of any scheduled backups."));
}

// A manual run, or a job without automation, gets the unscheduled title whatever its type. The
// titles must keep matching temporaryArchivePattern, or removeLeftovers no longer finds
// interrupted archives.
void TLxBackup::MakeZipName()
{
    const DecodedDateTime time = DecodeDateTime(StartTime);
    // Two digits each, parted by dots: 9:05:07 becomes "09.05.07".
    const QString clock = Format(QStringLiteral("%.2d.%.2d.%.2d"), { time.Hour, time.Minute, time.Second });
    const QString date = Format(QStringLiteral("(%s %s %s, %s, %s)"),
        { ShortDayName(StartTime), ShortMonthName(StartTime), DayOfMonth(StartTime), YearText(StartTime), clock });
    QString title;
    if (Manual || BackupAutomation == baDisabled)
        title = Format(QStringLiteral("Unscheduled Full Backup %s"), { date });
    else if (BackupAutomation == baDefault)
        title = Format(BackupType == btFull ? QStringLiteral("Weekday-%s, Full Backup")
                                            : QStringLiteral("Weekday-%s, Changes Only"),
            { LongDayName(StartTime) });
    else
        title
            = Format(BackupType == btFull ? QStringLiteral("Custom-Full %s") : QStringLiteral("Custom-Incremental %s"),
                { date });
    // Locally the job name is put in front, because the jobs' archives may share the work folder;
    // on the server each job has its own folder.
    ZipFileName = Format(QStringLiteral("%s%s-%s.zip"), { WorkPath, BackupName, title });
}

// Strips folder and job name: for the job "Docs", "Docs-Unscheduled Full Backup (x).zip" becomes
// "Unscheduled Full Backup (x).zip". The whole job name is matched, so hyphens within it do no
// harm. A name without the prefix is returned unchanged.
QString TLxBackup::GetRemoteFileName() const
{
    const QString name = QFileInfo(ZipFileName).fileName();
    const QString prefix = BackupName + QLatin1Char('-');
    const qsizetype found = name.indexOf(prefix);
    return found < 0 ? name : name.mid(found + prefix.size());
}

// Goes on after a missing item, so that the log names all of them and MissingItems.size() gives
// the full count. A link whose target is gone counts as missing, since exists() follows links.
bool TLxBackup::CollectFiles()
{
    MissingItems.clear();
    FZipRoots.clear();
    for (const QString& entry : BackupFileList) {
        const QFileInfo item(entry);
        if (item.exists()) {
            FZipRoots.append(entry);
        } else {
            log(Format(QStringLiteral("Error: \"%s\" not found"), { backup::loggedName(entry) }));
            MissingItems.append(entry);
        }
    }
    return MissingItems.isEmpty();
}

bool TLxBackup::StartLocalProxy()
{
    QString server;
    QString configuredPort;
    TLxConfig().GetServerAndPort(server, configuredPort);
    // A result of 0 or less means that the client did not start; the FTP client is then not
    // pointed at the port.
    const int port = StartCryptoClient(server, -1, true);
    proxyPortText() = QString::number(port);
    if (port <= 0)
        return false;
    UseLocalProxy();
    return true;
}

void TLxBackup::UseLocalProxy()
{
    Ftp->SetHostName(proxyHost);
    Ftp->SetPort(proxyPortText());
}

bool TLxBackup::Logon()
{
    LogonError.clear();
    // Cleared before the attempt, so that callers testing for a refused logon never judge the code
    // of an earlier one.
    LogonReplyCode = 0;
    // A session that is still open but failed its last command (the check after zipping) starts afresh.
    if (Ftp->Connected())
        Ftp->Abort();
    // The chain stops at the first command that fails, which leaves the reply of that command to
    // be read below.
    if (Ftp->Open() && Ftp->User() && Ftp->Pass() && Ftp->TypeSet())
        return true;
    // Text and code are taken before Quit, whose own reply would replace them. Of a reply with
    // several lines only the first is kept.
    LogonError = replyText().section(QStringLiteral("\r\n"), 0, 0);
    LogonReplyCode = Ftp->StatusCode();
    if (!Ftp->Quit())
        Ftp->Abort();
    return false;
}

// Goes on after failures such as a lost connection, but not after a refused account. The reason
// stays in LogonError and LogonReplyCode.
bool TLxBackup::logonWithRetries()
{
    for (int tries = 0; tries < maxLogonTries; ++tries) {
        if (Logon())
            return true;
        if (isRefusedLogon(LogonReplyCode))
            return false;
    }
    return false;
}

bool TLxBackup::ChangeToBackupFolder()
{
    // Starts from the home directory, so that a second call in the same session does not create
    // the backup folder inside the job's folder.
    Ftp->SetHostDirName(QStringLiteral("~"));
    Ftp->Cwd();
    Ftp->SetHostFileName(backup::backupFolderName());
    if (!(Ftp->Size() && Ftp->SizeResult() > 0))
        Ftp->Mkd(); // a folder that is there but answers SIZE with 0 refuses MKD; CWD decides
    Ftp->SetHostDirName(backup::backupFolderName());
    bool result = Ftp->Cwd();
    if (result) {
        Ftp->Pwd();
        result = changeToJobFolder();
    }
    // These names are shared state of the FTP client. Later listings expect an empty host file
    // name, so none may stay set after the folder change, whether it worked or not.
    Ftp->SetHostDirName(QString());
    Ftp->SetHostFileName(QString());
    Ftp->SetLocalFileName(QString());
    return result;
}

bool TLxBackup::changeToJobFolder()
{
    // Such a name would put the archives beside or above the other jobs' folders.
    if (BackupName.isEmpty() || BackupName == QStringLiteral(".") || BackupName == QStringLiteral("..")
        || BackupName.contains(QLatin1Char('/')))
        return false;
    Ftp->SetHostFileName(BackupName);
    // As with the folder above, a refused MKD is ignored and the CWD decides whether the folder is
    // usable.
    if (!(Ftp->Size() && Ftp->SizeResult() > 0))
        Ftp->Mkd();
    Ftp->SetHostDirName(BackupName);
    if (!Ftp->Cwd())
        return false;
    Ftp->Pwd();
    return true;
}

void TLxBackup::removeLeftovers()
{
    // Without the lock, the temporary files may be those of the other run that is still writing
    // them.
    if (!FOnlyRunOfJob)
        return;
    int removed = 0;
    static const QRegularExpression localName(QRegularExpression::anchoredPattern(temporaryArchivePattern));
    const QString prefix = BackupName + QLatin1Char('-');
    const QDir work(WorkPath);
    for (const QString& name : work.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The rest after the prefix must match as a whole. For the job "Docs", the file
        // "Docs-Old-Weekday-Monday, Full Backup.zip.part" stays: its rest starts with "Old-",
        // which is no title, so it belongs to the job "Docs-Old".
        if (!name.startsWith(prefix) || !localName.match(name.mid(prefix.size())).hasMatch())
            continue;
        if (QFile::remove(work.filePath(name)))
            ++removed;
        else
            DebugTrace(QStringLiteral("TLxBackup: cannot remove the leftover ") + work.filePath(name));
    }

    // Every name in the job's folder belongs to this job.
    static const QRegularExpression listedName(
        QStringLiteral("(?:^|\\s)") + temporaryArchivePattern + QLatin1Char('$'));
    QBuffer listing;
    listing.open(QIODevice::ReadWrite);
    Ftp->SetHostFileName(QString());
    Ftp->SetLocalStream(&listing);
    const bool listed = Ftp->Dir();
    // The buffer is a local variable; the client must not keep a pointer to it.
    Ftp->SetLocalStream(nullptr);
    if (listed) {
        const QStringList lines = text::decodeWindows1252(listing.data()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // The name is looked for at the end of the line, after white space or at the start.
            // That way both long listings, with rights and dates in front, and bare names are
            // understood.
            const QRegularExpressionMatch match = listedName.match(line);
            if (!match.hasMatch())
                continue;
            // The captured title lacks the endings, so they are put back. The pattern spells out
            // ".part", so temporarySuffix() has to stay the same as that.
            Ftp->SetHostFileName(match.captured(1) + QStringLiteral(".zip") + backup::temporarySuffix());
            if (Ftp->Dele())
                ++removed;
            else
                DebugTrace(QStringLiteral("TLxBackup: cannot remove the leftover ") + Ftp->HostFileName()
                    + QStringLiteral(": ") + replyText());
        }
    }
    Ftp->SetHostFileName(QString());

    // Local and remote leftovers count together and give one warning per run; BeginRun resets the
    // flag.
    if (removed > 0 && !FLeftoversReported) {
        FLeftoversReported = true;
        log(QStringLiteral(
            "Warning - The previous backup of this job was interrupted; its leftover files were removed."));
    }
}

// False means that an incremental archive would be useless, and the caller then makes a full
// backup. A full backup depends on nothing and passes without asking the server.
bool TLxBackup::CheckDependencies()
{
    if (BackupType != btIncremental)
        return true;
    // This archive would replace a link of its own chain, which would then miss its changes.
    if (DependsOnBackups.contains(GetRemoteFileName()))
        return false;
    for (const QString& name : DependsOnBackups) {
        Ftp->SetHostFileName(name);
        const bool answered = Ftp->Size();
        log(replyText());
        // SIZE serves as the test for existence, so an archive of 0 bytes still counts as found.
        // The first missing link settles the answer.
        if (!answered || Ftp->SizeResult() < 0) {
            Ftp->SetHostFileName(QString());
            return false;
        }
    }
    Ftp->SetHostFileName(QString());
    return true;
}

QString TLxBackup::zipWorkFileName() const
{
    return ZipFileName + backup::temporarySuffix();
}

// Returns true when the file is gone afterwards, also when it never existed, so it can be called
// repeatedly. lstat looks at the link itself, so a link with a missing target is found and removed
// too.
bool TLxBackup::DeleteZipFile()
{
    const QString name = zipWorkFileName();
    struct stat status = {};
    if (::lstat(QFile::encodeName(name).constData(), &status) != 0)
        return errno == ENOENT;
    return QFile::remove(name);
}

bool TLxBackup::CreateZip()
{
    ZipError.clear();
    FZip->setIncludeHiddenFiles(IncludeHiddenFiles);
    FChangedSinceNs.reset();
    if (BackupType == btIncremental) {
        constexpr qint64 nsPerMs = 1000000;
        const QDateTime since = DateTimeToQDateTime(LastScheduledBackup);
        // An invalid date becomes the earliest possible time, so every file counts as changed and
        // nothing is left out by mistake.
        const qint64 ms = since.isValid() ? since.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        // Clamped before the multiplication, because signed overflow is undefined. 5 ms gives
        // 5000000 ns; anything above 9223372036854 ms is cut to that limit, whose product still
        // fits into 64 bits.
        FChangedSinceNs
            = std::clamp(ms, std::numeric_limits<qint64>::min() / nsPerMs, std::numeric_limits<qint64>::max() / nsPerMs)
            * nsPerMs;
    }
    ZipEventsOfJob events(*this);
    FZip->setEvents(&events);
    platform::zip::FileZipOutput output(zipWorkFileName());
    const platform::zip::ZipWriter::Result result = FZip->zip(FZipRoots, output);
    // The events object dies with this method, so the writer must let go of it on every path,
    // before the outcome is looked at.
    FZip->setEvents(nullptr);

    switch (result.outcome) {
    case platform::zip::ZipWriter::Outcome::Cancelled:
        return false;
    case platform::zip::ZipWriter::Outcome::Failed:
        log(QStringLiteral("Exception in TLxBackup.CreateZip (FZip.Zip):"));
        log(QStringLiteral("Exception Message: ") + result.error);
        ZipError = result.error;
        return false;
    case platform::zip::ZipWriter::Outcome::Ok:
        break;
    }
    // Catches a stop requested after the writer's last event, when the writer itself still reports
    // Ok.
    if (stopRequestedNow())
        return false;
    try {
        // ZipSize is what the quota check, the upload percentage and the comparison with the
        // uploaded file work with, so an unknown size fails the step.
        ZipSize = GetZipCreatedFileSize();
    } catch (const Exception& error) {
        log(QStringLiteral("Exception in TLxBackup.CreateZip (GetZipCreatedFileSize):"));
        log(QStringLiteral("Exception Message: ") + error.Message());
        ZipError = error.Message();
        return false;
    }
    return true;
}

qint64 TLxBackup::GetZipCreatedFileSize() const
{
    struct stat status = {};
    if (::stat(QFile::encodeName(zipWorkFileName()).constData(), &status) != 0)
        throw EOSError(QString::fromLocal8Bit(std::strerror(errno)));
    return qint64(status.st_size);
}

void TLxBackup::ZipStartFile(const platform::zip::ZipFileInfo& File, bool& Skip)
{
    // Once per file of a tree that may hold many thousands: texts only for those who show them.
    QString zipping;
    if (TrayIcon || (Manual && dlgBackupRun)) {
        zipping = Format(_("Zipping file \"%s\"..."), { File.path });
        if (TrayIcon)
            TrayIcon->SetHint(Format(QStringLiteral("%s: %s"), { agentHeader(), zipping }));
    }
    // Cancelling does not leave this method; the skip decision and its log line still follow for
    // the current file.
    if (stopHere(ZipPercent, zipping))
        FZip->cancel();
    // The later of the two times decides. A file moved in with an old modification time but a new
    // status change is thus still added: with a limit of 1000, times 400 and 1200 add it, 400 and
    // 900 skip it. A time equal to the limit is added. A full backup has no limit and skips
    // nothing here.
    Skip = FChangedSinceNs && std::max(File.modifiedNs, File.statusChangedNs) < *FChangedSinceNs;
    if (Skip)
        log(Format(QStringLiteral("Not adding %s to backup. (File date-stamp is older than last backup time.)"),
            { backup::loggedName(File.path) }));
    else
        log(Format(QStringLiteral("Adding %s to backup."), { backup::loggedName(File.path) }));
}

void TLxBackup::ZipTotalPercentDone(int Percent)
{
    // Just remembered; the other zip events pass it on to the dialog along with their text.
    ZipPercent = Percent;
}

void TLxBackup::ZipMessage(int Code, const QString& Message, const QString& FileName)
{
    QString text = Format(QStringLiteral("%d %s %s"), { Code, Message, backup::loggedName(FileName) });
    log(text);
    // Of the messages, this code alone raises the count shown at the end; others are logged. The
    // dialog then gets the short text with the bare file name, while the log has the full path as
    // well.
    if (Code == platform::zip::ZipWriter::kUnreadableFile) {
        ++SkippedCount;
        text = Format(_("Unable to read %s, skipping..."), { backup::loggedName(QFileInfo(FileName).fileName()) });
        log(text);
    }
    if (stopHere(ZipPercent, text))
        FZip->cancel();
}

void TLxBackup::ZipSkippingFile(const QString& Reason, const QString& FileName)
{
    DebugTrace(QStringLiteral("TLxBackup.ZipSkippingFile: ") + FileName + QStringLiteral(": ") + Reason);
    // Counted together with the unreadable files for the closing text. Files left out as unchanged
    // do not count.
    ++SkippedCount;
    const QString text = Format(_("Unable to add %s to backup, skipping..."), { backup::loggedName(FileName) });
    log(text);
    if (stopHere(ZipPercent, text))
        FZip->cancel();
}

void TLxBackup::ZipFolderLoop(const QString& LinkName, const QString& FolderName)
{
    // Nothing is lost (the folder is in the archive once), so nothing counts as skipped; the line tells the user
    // where to find it.
    log(Format(QStringLiteral("Not following the folder link %s: it leads to %s, which is in the backup already."),
        { backup::loggedName(LinkName), backup::loggedName(FolderName) }));
}

// An open socket does not prove that the server still answers, so a listing is requested and its
// content thrown away. It replaces the client's last reply, so texts needed later must be read
// before.
bool TLxBackup::IsConnected()
{
    if (!Ftp->Connected())
        return false;
    QBuffer listing;
    listing.open(QIODevice::ReadWrite);
    Ftp->SetHostFileName(QString());
    Ftp->SetLocalStream(&listing);
    const bool listed = Ftp->Dir();
    Ftp->SetLocalStream(nullptr);
    return listed;
}

bool TLxBackup::CheckQuota()
{
    log(Format(QStringLiteral("Size of created backup: %s"), { FormatByteSize(ZipSize) }));
    const QString remote = GetRemoteFileName();
    // A failed query returns before any alert, since there are no figures to show.
    if (!QuotaHandler->Query(remote))
        return false;
    ShowAlert(QuotaHandler->GetUsageText(), true);
    log(Format(QStringLiteral("Space avaialbe on server for backup %s: %s"),
        { remote, FormatByteSize(QuotaHandler->Available) }));
    // An archive that fits exactly is accepted: 1000 bytes available are enough for 1000.
    return QuotaHandler->Available >= ZipSize;
}

// Uploads under the temporary name, compares the sizes and renames last. Until then an earlier
// archive of the same name stays untouched, so a broken upload cannot cost the user the old
// backup.
bool TLxBackup::UploadZip()
{
    const QString remote = GetRemoteFileName();
    const QString temporary = remote + backup::temporarySuffix();
    log(Format(QStringLiteral("Starting upload of %s"), { remote }));
    Ftp->SetLocalFileName(zipWorkFileName());
    Ftp->SetHostFileName(temporary);
    // Set for this one transfer. A stop reaches the client through the abort flag, which makes Put
    // fail with Aborted already set.
    Ftp->OnProgress64 = [this](platform::ftp::FtpClient&, qint64 count, bool& abort) { FtpProgress(count, abort); };
    const bool stored = Ftp->Put();
    Ftp->OnProgress64 = nullptr;
    Ftp->SetLocalFileName(QString());
    if (!stored) {
        FUploadReply = replyText();
        if (!Aborted)
            log(Format(QStringLiteral("Upload command failed with statuscode %d"), { Ftp->StatusCode() }));
        return false;
    }
    log(Format(QStringLiteral("Upload command completed with statuscode %d"), { Ftp->StatusCode() }));
    log(QStringLiteral("Checking size of uploaded file..."));
    // A stop may arrive although the transfer still completed. FUploadReply stays empty then, as
    // runSteps reports the stop and not a reply.
    if (Aborted)
        return false;

    Ftp->SetHostFileName(temporary);
    if (!Ftp->Size()) {
        FUploadReply = replyText();
        log(Format(QStringLiteral("Size command failed with statuscode %d"), { Ftp->StatusCode() }));
        return false;
    }
    const qint64 uploadedSize = Ftp->SizeResult();
    log(Format(QStringLiteral("Size command completed with statuscode %d"), { Ftp->StatusCode() }));
    log(Format(QStringLiteral("Size of local file is %d bytes (%s)."), { ZipSize, FormatByteSize(ZipSize) }));
    log(Format(
        QStringLiteral("Size of uploaded file is %d bytes (%s)."), { uploadedSize, FormatByteSize(uploadedSize) }));
    // Put may succeed although the file arrived short or altered in length; such a file never gets
    // the final name, and the next attempt uploads it again.
    if (uploadedSize != ZipSize) {
        FUploadReply = replyText();
        log(QStringLiteral("Error: File sizes do not match!"));
        return false;
    }
    log(QStringLiteral("File sizes match."));

    if (!renameUpload(temporary, remote)) {
        FUploadReply = replyText();
        log(Format(QStringLiteral("Rename command failed with statuscode %d"), { Ftp->StatusCode() }));
        return false;
    }
    return !Aborted;
}

bool TLxBackup::renameUpload(const QString& From, const QString& To)
{
    const auto renameOnce = [&] {
        // A rename takes two commands: 350 says that the server waits for the new name, and a 2xx
        // reply such as 250 that it is done. RNTO is not sent without the 350.
        return Ftp->Quote(QStringLiteral("RNFR ") + From) && Ftp->StatusCode() == 350
            && Ftp->Quote(QStringLiteral("RNTO ") + To) && Ftp->StatusCode() / 100 == 2;
    };
    if (renameOnce())
        return true;
    // Some servers never replace a file by a rename: the last archive goes only now that the new one is complete.
    const int refusal = Ftp->StatusCode();
    Ftp->SetHostFileName(To);
    // The old archive is deleted only after a permanent refusal (550 / 100 is 5) and if it exists.
    // After a temporary one such as 450 it stays, and the upload loop may try again. The refusal
    // was saved beforehand because SIZE and DELE replace the status code.
    const bool replaceable = refusal / 100 == 5 && Ftp->Size() && Ftp->SizeResult() >= 0 && Ftp->Dele();
    Ftp->SetHostFileName(QString());
    return replaceable && renameOnce();
}

// Does its best and reports no result. Without a connection the file stays, and removeLeftovers of
// a later run can find it by its suffix.
void TLxBackup::discardUpload()
{
    if (!Ftp->Connected())
        return;
    Ftp->SetHostFileName(GetRemoteFileName() + backup::temporarySuffix());
    if (!Ftp->Dele())
        DebugTrace(QStringLiteral("TLxBackup: cannot remove the unfinished upload: ") + replyText());
    Ftp->SetHostFileName(QString());
}

void TLxBackup::FtpProgress(qint64 Count, bool& Abort)
{
    // The count is held between 0 and the archive size, so the result stays within 0 to 100: 335
    // of 1000 bytes is 33.5 and rounds to 34. An empty archive gives 0 instead of a division by
    // zero.
    UploadPercent
        = ZipSize > 0 ? int(std::lround(double(std::clamp<qint64>(Count, 0, ZipSize)) * 100 / double(ZipSize))) : 0;
    ShowUploadProgressHint();
    if (stopHere(UploadPercent, _("Uploading backup to server...")))
        Abort = true;
}

void TLxBackup::ShowUploadProgressHint()
{
    // Progress comes far more often than the percentage changes, so the hint is rebuilt only for a
    // new value.
    if (!TrayIcon || UploadPercent == FLastHintPercent)
        return;
    FLastHintPercent = UploadPercent;
    TrayIcon->SetHint(Format(QStringLiteral("%s: %s (%s)"),
        { agentHeader(), _("Uploading backup to server..."), Format(QStringLiteral("%d%%"), { UploadPercent }) }));
}

bool TLxBackup::EndSession(bool Silent)
{
    const bool result = Ftp->Quit();
    // The reply to QUIT is logged after a successful run; the failure paths have logged their own
    // reason already.
    if (!Silent)
        log(replyText());
    return result;
}

// Called once the archive has its final name. Only here do the dates and the chain move on, so a
// failed run leaves the next incremental backup with its old starting point.
void TLxBackup::FinishSuccess()
{
    QString text = _("Backup successfully created and uploaded to server.");
    if (SkippedCount > 0)
        text += QLatin1Char(' ') + Format(QStringLiteral("(%d files skipped.)"), { SkippedCount });
    log(text);
    status(100, text, true);
    if (Manual) {
        // A manual run leaves the scheduled time and the chain alone, so the next incremental
        // backup still covers everything since the last scheduled one.
        LastManualBackup = StartTime;
    } else {
        // The start and not the end is stored: a file changed while this run was zipping is later
        // than that and gets into the next incremental backup.
        LastScheduledBackup = StartTime;
        // A full backup begins a new chain with itself as the first link, and an incremental one
        // is added to the end. A full and two incremental runs give three names; the next full one
        // leaves one.
        if (BackupType == btFull)
            DependsOnBackups.clear();
        DependsOnBackups.append(GetRemoteFileName());
    }
}

// --- account check, alert and the run's little helpers

int TLxBackup::CheckAccount()
{
    StartLocalProxy();
    // 1 stands for every failure without a case of its own. 0 is a plain logon, 2 one whose reply
    // contains secondaryLoginReply, and 3 a refusal with 533.
    int result = 1;
    if (Ftp->Open() && Ftp->User() && Ftp->Pass() && Ftp->StatusCode() == 230)
        result = Ftp->LastResponse().contains(secondaryLoginReply) ? 2 : 0;
    else if (Ftp->StatusCode() == 533)
        result = 3;
    // The check keeps no session, whatever the result; if QUIT fails, the connection is cut.
    if (!Ftp->Quit())
        Ftp->Abort();
    return result;
}

void TLxBackup::ShowAlert(const QString& Text, bool Wait)
{
    if (!Alert)
        return;
    if (Wait)
        Alert->ShowAlertAndWait(agentHeader(), Text, alertDurationMs);
    else
        Alert->ShowAlert(agentHeader(), Text, alertDurationMs);
}

// Returns true when the dialog reports that the user wants to stop; without a dialog it is false,
// so nothing stops the run from this side.
bool TLxBackup::status(int Percent, const QString& Text, bool Finished)
{
    return dlgBackupRun && dlgBackupRun->UpdateStatus(Percent, Text, Finished);
}

// Asks the dialog only in a manual run. A scheduled run can be stopped through FStopRequested
// alone.
bool TLxBackup::stopHere(int Percent, const QString& Text)
{
    if (Manual && status(Percent, Text))
        Aborted = true;
    return stopRequestedNow();
}

// Turns a request into Aborted, which then stays set until BeginRun, so later steps see the stop
// even if they do not ask again.
bool TLxBackup::stopRequestedNow()
{
    if (FStopRequested)
        Aborted = true;
    return Aborted;
}

void TLxBackup::finalStatus(const QString& Text)
{
    // The answer of the dialog no longer matters, as the run is ending anyway.
    status(0, Text, true);
}

void TLxBackup::log(const QString& Text)
{
    LogFile->Add(Text);
}

// The server's reply to the last command, or what failed when there was none (a refused connection).
QString TLxBackup::replyText() const
{
    const QString reply = Ftp->LastResponse();
    return reply.isEmpty() ? Ftp->ErrorMessage() : reply;
}
