#include "backup/LxBackupDataClasses.h"
#include "backup/LxQuotaHandlers.h"
#include "foundation/DateTime.h"
#include "foundation/LxStrUtils.h"
#include "platform/zip/ZipWriter.h"
#include "tests/backup/BackupRunFixture.h"
#include "tests/platform/zip/ZipReadBack.h"
#include "tests/support/SmallDisk.h"

#include <QJsonArray>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testsupport::FtpFixtureServer;

const QString manualTitle = QStringLiteral("Unscheduled Full Backup (Tue Dec 15, 2026, 10.20.30).zip");
const QString fullTitle = QStringLiteral("Weekday-Tuesday, Full Backup.zip");
const QString changesTitle = QStringLiteral("Weekday-Tuesday, Changes Only.zip");
const QString leftoverWarning
    = QStringLiteral("Warning - The previous backup of this job was interrupted; its leftover files were removed.");

QJsonObject rule(const QString& command, const QString& arg, const QString& reply)
{
    QJsonObject object { { QStringLiteral("command"), command }, { QStringLiteral("reply"), reply } };
    if (!arg.isEmpty())
        object.insert(QStringLiteral("arg"), arg);
    return object;
}

// The lines of list that start with prefix.
QStringList startingWith(const QStringList& list, const QString& prefix)
{
    QStringList found;
    for (const QString& line : list) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

// Starts the other program on the job "Docs" (the probe's "run") and waits for the first line it says, which it
// says where it holds the run; the line, trimmed, or what came before the probe ended or a minute passed.
QByteArray startHeldRun(QProcess& probe, const QString& type, const QString& holdAt)
{
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(ORVAN_BACKUP_PROBE), { QStringLiteral("run"), QStringLiteral("Docs"), type, holdAt });
    QByteArray said;
    while (!said.contains('\n') && probe.waitForReadyRead(60000))
        said += probe.readAllStandardOutput();
    return said.trimmed();
}

class BackupRun : public testsupport::BackupRunFixture
{
protected:
    // The lines of the log between the first three of every run and the end.
    static QStringList stepLines() { return logLines().mid(3); }
    QStringList commands() const { return m_server->commandLines(); }
};

// The whole road of a manual run: every step in the log, every command on the server, what the run dialog shows, and
// an archive that other tools read back, with a file that could not be read left out and counted.
TEST_F(BackupRun, AManualRunUploadsAVerifiedArchiveUnderItsFinalName)
{
    startServer();
    writeSource("Docs/unreadable.txt", "secret");
    TLxBackup& job = addJob();
    job.dlgBackupRun = &m_views;
    job.LastScheduledBackup = 40000;
    job.DependsOnBackups = QStringList { fullTitle };
    const QByteArray unreadable = QFile::encodeName(sourcePath("Docs/unreadable.txt"));
    job.FZip->setFileOpener([unreadable](const QByteArray& path) {
        if (path == unreadable) {
            errno = EACCES;
            return -1;
        }
        return platform::zip::ZipWriter::openForReading(path);
    });

    ASSERT_TRUE(job.Run(true, btFull, nullptr, nullptr));

    ASSERT_EQ(remoteFiles(), QStringList { manualTitle });
    const QString archive = remoteFolder() + QLatin1Char('/') + manualTitle;
    const qint64 size = QFileInfo(archive).size();
    const QString sizeText = FormatByteSize(size);
    const QString path = QLatin1Char('/') + storedName("Docs");
    EXPECT_EQ(logLines(),
        QStringList({
            QStringLiteral("Backup Software Version: " ORVAN_TEST_VERSION),
            QStringLiteral("Backup of Docs started"),
            QStringLiteral("Backup type: Full"),
            QStringLiteral("Adding %1/a.txt to backup.").arg(path),
            QStringLiteral("Adding %1/sub/b.txt to backup.").arg(path),
            QStringLiteral("Adding %1/unreadable.txt to backup.").arg(path),
            QStringLiteral("208 Permission denied %1/unreadable.txt").arg(path),
            QStringLiteral("Unable to read unreadable.txt, skipping..."),
            QStringLiteral("Size of created backup: ") + sizeText,
            QStringLiteral("Space avaialbe on server for backup %1: %2")
                .arg(manualTitle, FormatByteSize(1048576LL * 1024)),
            QStringLiteral("Starting upload of ") + manualTitle,
            QStringLiteral("Upload command completed with statuscode 226"),
            QStringLiteral("Checking size of uploaded file..."),
            QStringLiteral("Size command completed with statuscode 213"),
            QStringLiteral("Size of local file is %1 bytes (%2).").arg(size).arg(sizeText),
            QStringLiteral("Size of uploaded file is %1 bytes (%2).").arg(size).arg(sizeText),
            QStringLiteral("File sizes match."),
            QStringLiteral("221 Goodbye."),
            QStringLiteral("Backup successfully created and uploaded to server. (1 files skipped.)"),
        }));
    const QString temporary = manualTitle + QStringLiteral(".part");
    EXPECT_EQ(commands(),
        QStringList({
            QStringLiteral("USER alice"),
            QStringLiteral("PASS ***"),
            QStringLiteral("TYPE I"),
            QStringLiteral("CWD ~"),
            QStringLiteral("SIZE _mybackups_"),
            QStringLiteral("MKD _mybackups_"),
            QStringLiteral("CWD _mybackups_"),
            QStringLiteral("PWD"),
            QStringLiteral("SIZE Docs"),
            QStringLiteral("MKD Docs"),
            QStringLiteral("CWD Docs"),
            QStringLiteral("PWD"),
            QStringLiteral("PASV"),
            QStringLiteral("LIST"),
            QStringLiteral("PASV"),
            QStringLiteral("LIST"),
            QStringLiteral("SITE getsp"),
            QStringLiteral("SIZE ") + manualTitle,
            QStringLiteral("PASV"),
            QStringLiteral("LIST"),
            QStringLiteral("PASV"),
            QStringLiteral("STOR ") + temporary,
            QStringLiteral("SIZE ") + temporary,
            QStringLiteral("RNFR ") + temporary,
            QStringLiteral("RNTO ") + manualTitle,
            QStringLiteral("QUIT"),
        }));

    // The run's bookkeeping: a manual run leaves the scheduled chain alone.
    EXPECT_EQ(job.LastManualBackup, QDateTimeToDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30))));
    EXPECT_EQ(job.LastScheduledBackup, 40000);
    EXPECT_EQ(job.DependsOnBackups, QStringList { fullTitle });
    EXPECT_TRUE(job.Modified);
    EXPECT_EQ(job.SkippedCount, 1);
    EXPECT_TRUE(workFiles(job).isEmpty()) << workFiles(job).join(QLatin1Char(' ')).toStdString();

    const QStringList shown = m_views.calls;
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(
        shown.first(), QStringLiteral("Start|Docs|Note: This backup is totally independent of any scheduled backups."));
    EXPECT_TRUE(shown.contains(QStringLiteral("Status|0|Zipping file \"%1/a.txt\"...|0").arg(path)));
    EXPECT_TRUE(shown.contains(QStringLiteral("Status|100|Uploading backup to server...|0")));
    EXPECT_EQ(shown.last(),
        QStringLiteral("Status|100|Backup successfully created and uploaded to server. (1 files skipped.)|1"));
    EXPECT_TRUE(m_views.callsOf(QStringLiteral("Hint")).isEmpty());

    QString unzipOutput;
    EXPECT_TRUE(ziptest::testWithUnzip(archive, &unzipOutput)) << unzipOutput.toStdString();
    const ziptest::ReadBack read = ziptest::readWithZipfile(archive);
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    EXPECT_EQ(read.entries.keys(),
        QStringList({ storedName("Docs") + QLatin1Char('/'), storedName("Docs/a.txt"),
            storedName("Docs/sub") + QLatin1Char('/'), storedName("Docs/sub/b.txt") }));
    EXPECT_EQ(read.entries.value(storedName("Docs/sub/b.txt")).content, QByteArray("beta"));
}

// What a user finds on the day of the restore: every readable file whole, a folder reached through a link once, and
// for each thing left out a line in the log and a count in the summary, with a name that holds a line feed unable to
// forge a line. The uploaded archive is unpacked by zipfile and by bsdtar and compared with the tree.
TEST_F(BackupRun, TheArchiveRestoresEveryReadableFileWholeAndTheLogNamesWhatIsLeftOut)
{
    startServer();
    const QByteArray text = QByteArray("a line of the report that deflates well\n").repeated(15000);
    writeSource("Docs/a.txt", "alpha");
    writeSource("Docs/report.txt", text);
    writeSource("Docs/fails.txt", text); // its reading fails after its entry has begun
    writeSource("Docs/photo.jpg", randomBytes(400 * 1024));
    writeSource("Docs/two\nlines.txt", "forged?");
    writeSource("Outside/c.txt", "gamma");
    ASSERT_TRUE(QFile::link(sourcePath("Outside"), sourcePath("Docs/linked")));
    ASSERT_TRUE(QDir().mkpath(sourcePath("Docs/sub")));
    ASSERT_TRUE(QFile::link(sourcePath("Docs"), sourcePath("Docs/sub/loop")));
    ASSERT_TRUE(QFile::link(sourcePath("Docs/gone"), sourcePath("Docs/dangling")));
    TLxBackup& job = addJob();
    const QByteArray failing = QFile::encodeName(sourcePath("Docs/fails.txt"));
    int failingFd = -1;
    qint64 failingRead = 0;
    job.FZip->setFileOpener([&](const QByteArray& path) {
        const int fd = platform::zip::ZipWriter::openForReading(path);
        if (path == failing)
            failingFd = fd;
        return fd;
    });
    job.FZip->setFileReader([&](int fd, char* data, qint64 size) -> qint64 {
        if (fd == failingFd && failingRead >= 300 * 1024) {
            failingFd = -1; // the next file may get the same descriptor
            errno = EIO;
            return -1;
        }
        const ssize_t got = ::read(fd, data, size_t(size));
        if (fd == failingFd)
            failingRead += got;
        return got;
    });

    ASSERT_TRUE(job.Run(false, btFull, nullptr, nullptr));

    const QString docs = QLatin1Char('/') + storedName("Docs");
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    const QStringList lines = logLines();
    for (const QString& expected : {
             QStringLiteral("Adding %1/two\\nlines.txt to backup.").arg(docs),
             QStringLiteral("208 %1 %2/fails.txt").arg(ioError, docs),
             QStringLiteral("Unable to read fails.txt, skipping..."),
             QStringLiteral("208 %1 %2/dangling").arg(QString::fromLocal8Bit(std::strerror(ENOENT)), docs),
             QStringLiteral("Unable to read dangling, skipping..."),
             QStringLiteral("Not following the folder link %1/sub/loop: it leads to %1, which is in the backup "
                            "already.")
                 .arg(docs),
         })
        EXPECT_EQ(lines.count(expected), 1) << expected.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("lines.txt to backup.")));
    EXPECT_EQ(lines.last(), QStringLiteral("Backup successfully created and uploaded to server. (2 files skipped.)"));
    EXPECT_EQ(job.SkippedCount, 2) << lines.join(QLatin1Char('\n')).toStdString();

    for (const char* leftOut : { "Docs/fails.txt", "Docs/dangling", "Docs/sub/loop" })
        ASSERT_TRUE(QFile::remove(sourcePath(leftOut)));
    ziptest::Tree expected = ziptest::readTree(sourcePath("Docs"), storedName("Docs"));
    expected.insert(storedName("Docs") + QLatin1Char('/'), QByteArray());
    ASSERT_EQ(expected.value(storedName("Docs/linked/c.txt")), "gamma");
    const QString archive = remoteFolder() + QLatin1Char('/') + remoteFiles().value(0);
    for (const ziptest::Extractor tool : { ziptest::Extractor::Zipfile, ziptest::Extractor::Bsdtar }) {
        SCOPED_TRACE(tool == ziptest::Extractor::Zipfile ? "zipfile" : "bsdtar");
        QString problem;
        ziptest::Tree restored = ziptest::extractWith(tool, archive, sourcePath("restored"), &problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        restored.removeIf(
            [&](const auto& entry) { return !entry.key().startsWith(storedName("Docs") + QLatin1Char('/')); });
        EXPECT_EQ(restored.keys(), expected.keys());
        EXPECT_TRUE(restored == expected);
    }
}

// A scheduled full run of the default schedule: the weekday title, the alert with the account's space, the tray
// icon's hints, and the chain of archives starting afresh.
TEST_F(BackupRun, AScheduledFullRunStartsTheChainOfArchives)
{
    startServer({ { QStringLiteral("free_kb"), 500000 }, { QStringLiteral("quota_kb"), 2000000 } });
    TLxBackup& job = addJob();
    job.DependsOnBackups = QStringList { QStringLiteral("Weekday-Sunday, Full Backup.zip"), changesTitle };
    job.CloseOutlook = true;

    ASSERT_TRUE(job.Run(false, btFull, &m_views, &m_views));

    // No Outlook here: the option is kept, but the run neither tries nor says that it closes anything.
    EXPECT_EQ(stepLines().mid(0, 1),
        QStringList({ QStringLiteral("Making a full backup since this is the first time this backup is run.") }));
    EXPECT_TRUE(job.CloseOutlook);

    EXPECT_EQ(remoteFiles(), QStringList { fullTitle });
    EXPECT_EQ(job.LastScheduledBackup, QDateTimeToDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30))));
    EXPECT_EQ(job.LastManualBackup, 0);
    EXPECT_EQ(job.DependsOnBackups, QStringList { fullTitle });
    const QString header = QStringLiteral("Orvan Backup Agent");
    EXPECT_EQ(m_views.callsOf(QStringLiteral("Alert")),
        QStringList { QStringLiteral("AlertAndWait|%1|%2|6000")
                          .arg(header,
                              QStringLiteral("alice: %1 of %2 used (%3 available)")
                                  .arg(FormatByteSize(1500000LL * 1024), FormatByteSize(2000000LL * 1024),
                                      FormatByteSize(500000LL * 1024))) });
    const QStringList hints = m_views.callsOf(QStringLiteral("Hint|"));
    EXPECT_TRUE(
        hints.contains(QStringLiteral("Hint|%1: Zipping file \"/%2\"...").arg(header, storedName("Docs/sub/b.txt"))));
    EXPECT_EQ(hints.last(), QStringLiteral("Hint|%1: Uploading backup to server... (100%)").arg(header));
    EXPECT_TRUE(m_views.callsOf(QStringLiteral("Status")).isEmpty()) << "no run dialog in a scheduled run";
    EXPECT_EQ(stepLines().last(), QStringLiteral("Backup successfully created and uploaded to server."));
}

// An incremental run packs what changed at or after the last scheduled run, judged by the later of the content's
// and the status's change to the nanosecond, so a file moved in with an old date is not missed.
TEST_F(BackupRun, AnIncrementalRunPacksWhatChangedSinceTheLastScheduledRun)
{
    startServer();
    TLxBackup& job = addJob();
    job.DependsOnBackups = QStringList { fullTitle };
    putRemote(fullTitle, "the full archive");
    writeSource("Docs/old.txt", "old");
    // Before the last run: old.txt. Exactly at it: equal.txt, whose content was dated ahead. After it: moved.txt,
    // dated in 2001 but moved in later, and new.txt.
    const qint64 lastRunMs = QDateTime::currentMSecsSinceEpoch() + 1500;
    job.LastScheduledBackup = QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(lastRunMs));
    writeSource("Docs/equal.txt", "equal");
    const struct timespec atLastRun[2]
        = { { lastRunMs / 1000, (lastRunMs % 1000) * 1000000 }, { lastRunMs / 1000, (lastRunMs % 1000) * 1000000 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sourcePath("Docs/equal.txt")).constData(), atLastRun, 0), 0);
    while (QDateTime::currentMSecsSinceEpoch() <= lastRunMs + 10)
        QThread::msleep(20);
    writeSource("Docs/moved.txt", "moved");
    const struct timespec in2001[2] = { { 978307200, 0 }, { 978307200, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sourcePath("Docs/moved.txt")).constData(), in2001, 0), 0);
    writeSource("Docs/new.txt", "new");

    ASSERT_TRUE(job.Run(false, btIncremental, nullptr, nullptr));

    const QString path = QLatin1Char('/') + storedName("Docs");
    const QStringList lines = stepLines();
    EXPECT_EQ(lines.mid(0, 1), QStringList { QStringLiteral("213 16") }) << "the dependency's SIZE reply";
    EXPECT_EQ(startingWith(lines, QStringLiteral("Adding ")) + startingWith(lines, QStringLiteral("Not adding ")),
        QStringList({
            QStringLiteral("Adding %1/equal.txt to backup.").arg(path),
            QStringLiteral("Adding %1/moved.txt to backup.").arg(path),
            QStringLiteral("Adding %1/new.txt to backup.").arg(path),
            QStringLiteral("Not adding %1/a.txt to backup. (File date-stamp is older than last backup time.)")
                .arg(path),
            QStringLiteral("Not adding %1/old.txt to backup. (File date-stamp is older than last backup time.)")
                .arg(path),
            QStringLiteral("Not adding %1/sub/b.txt to backup. (File date-stamp is older than last backup time.)")
                .arg(path),
        }));
    EXPECT_EQ(remoteFiles(), QStringList({ changesTitle, fullTitle }));
    EXPECT_EQ(remoteContent(fullTitle), QByteArray("the full archive"));
    const ziptest::ReadBack read = ziptest::readWithZipfile(remoteFolder() + QLatin1Char('/') + changesTitle);
    ASSERT_TRUE(read.ok) << read.problem.toStdString();
    EXPECT_TRUE(read.entries.contains(storedName("Docs/moved.txt")));
    EXPECT_FALSE(read.entries.contains(storedName("Docs/old.txt")));
    EXPECT_EQ(job.DependsOnBackups, QStringList({ fullTitle, changesTitle }));
    EXPECT_EQ(job.BackupType, btIncremental);
}

// An incremental run whose chain is broken makes a full archive under its own title and starts the chain afresh:
// a dependency the server does not have, and the chain's own archive of this weekday coming round again.
TEST_F(BackupRun, AnIncrementalRunWithoutItsChainBecomesFull)
{
    struct Case
    {
        const char* name;
        QStringList dependsOn;
        QStringList dependencyLines; // the SIZE replies logged
    };
    const Case cases[] = {
        { "a dependency is missing", { fullTitle }, { QStringLiteral("213 -1") } },
        { "this weekday's archive is in the chain", { QStringLiteral("Weekday-Sunday, Full Backup.zip"), changesTitle },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer();
        m_list.Clear();
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.log"));
        TLxBackup& job = addJob();
        job.DependsOnBackups = c.dependsOn;
        job.LastScheduledBackup = QDateTimeToDateTime(QDateTime::currentDateTime().addDays(1));
        putRemote(QStringLiteral("Weekday-Sunday, Full Backup.zip"), "sunday");
        putRemote(changesTitle, "last week");

        ASSERT_TRUE(job.Run(false, btIncremental, nullptr, nullptr));

        const QStringList lines = stepLines();
        const qsizetype warning
            = lines.indexOf(QStringLiteral("Warning - Old backup(s) not found on server. Creating a full backup!"));
        ASSERT_GE(warning, 0);
        EXPECT_EQ(lines.mid(0, warning), c.dependencyLines);
        EXPECT_TRUE(startingWith(lines, QStringLiteral("Not adding ")).isEmpty());
        EXPECT_EQ(startingWith(lines, QStringLiteral("Adding ")).size(), 2);
        EXPECT_EQ(job.BackupType, btFull);
        EXPECT_EQ(job.DependsOnBackups, QStringList { changesTitle });
        EXPECT_NE(remoteContent(changesTitle), QByteArray("last week"));
    }
}

// A folder of the job that is gone stops the run before anything is sent.
TEST_F(BackupRun, AMissingFolderStopsTheRunBeforeItSendsAnything)
{
    startServer();
    TLxBackup& job = addJob();
    job.dlgBackupRun = &m_views;
    const QString gone = sourcePath("Gone");
    job.BackupFileList = QStringList { sourcePath("Docs"), gone };

    EXPECT_FALSE(job.Run(true, btFull, nullptr, nullptr));

    EXPECT_EQ(stepLines(),
        QStringList({ QStringLiteral("Error: \"%1\" not found").arg(gone),
            QStringLiteral("Error: 1 item(s) specified to be backed up in backup job could not be found!") }));
    EXPECT_EQ(m_views.calls.last(),
        QStringLiteral("Status|0|Error: 1 item(s) specified to be backed up in backup job could not be found!|1"));
    EXPECT_EQ(job.MissingItems, QStringList { gone });
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(job.LastManualBackup, 0);
    EXPECT_FALSE(QDir(remoteFolder()).exists());
}

// A job without a stored password asks for one; without a dialog (no display) it ends at once, asking nobody.
TEST_F(BackupRun, MissingCredentialsAreAskedForAndKept)
{
    startServer();
    TLxBackup& job = addJob();
    job.SetPassword(QString());
    job.StoreLxPassword = false;
    ASSERT_TRUE(m_list.Save());

    EXPECT_FALSE(job.Run(false, btFull, nullptr, nullptr));
    EXPECT_EQ(stepLines(), QStringList { QStringLiteral("Aborting: User did not provide username and password.") });
    EXPECT_TRUE(commands().isEmpty());

    // The dialog's Cancel ends the run the same way.
    job.dlgCredentials = &m_views;
    job.dlgBackupRun = &m_views;
    EXPECT_FALSE(job.Run(true, btFull, nullptr, nullptr));
    EXPECT_EQ(m_views.calls.last(), QStringLiteral("Status|0|Aborting: User did not provide username and password.|1"));
    EXPECT_TRUE(commands().isEmpty());

    m_views.calls.clear();
    m_views.answer = testsupport::RecordingRunViews::Answer { QStringLiteral("alice"), QStringLiteral("secret"), true };
    ASSERT_TRUE(job.Run(true, btFull, nullptr, nullptr));
    EXPECT_EQ(m_views.callsOf(QStringLiteral("Credentials")),
        QStringList {
            QStringLiteral("Credentials|Orvan Backup - Docs|Orvan Backup needs your Orvan username and password "
                           "in order to upload your backups.  If you haven't signed up yet, please follow "
                           "the link below to create a new Orvan account.|https://www.orvan.example/signup|"
                           "alice||0") });
    EXPECT_EQ(remoteFiles(), QStringList { manualTitle });
    // Saved as soon as the login took them, before the archive was made.
    TLxBackupList stored;
    ASSERT_TRUE(stored.Load());
    ASSERT_EQ(stored.Count(), 1);
    EXPECT_EQ(stored.Items(0)->GetUserName(), QStringLiteral("alice"));
    EXPECT_EQ(stored.Items(0)->GetPassword(), QStringLiteral("secret"));
    EXPECT_TRUE(stored.Items(0)->StoreLxPassword);
}

// The service refusing the account ends the logon at the first try: repeating a refused password can lock it.
TEST_F(BackupRun, ARefusedLogonIsNotRepeated)
{
    const std::pair<int, const char*> refusals[] = { { 530, "530 Login incorrect." },
        { 531, "531 Too many failed logins." }, { 533, "533 Too many users logged in." } };
    for (const auto& [code, text] : refusals) {
        SCOPED_TRACE(code);
        startServer({ { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), code } } } });
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.log"));
        m_list.Clear();
        TLxBackup& job = addJob();
        job.dlgBackupRun = &m_views;

        EXPECT_FALSE(job.Run(true, btFull, nullptr, nullptr));

        const QString reply = QString::fromUtf8(text);
        EXPECT_EQ(stepLines(), QStringList { QStringLiteral("Error - Could not connect and logon! (%1)").arg(reply) });
        EXPECT_EQ(m_views.calls.last(), QStringLiteral("Status|0|Could not connect and logon! (%1)|1").arg(reply));
        EXPECT_EQ(commands(),
            QStringList({ QStringLiteral("USER alice"), QStringLiteral("PASS ***"), QStringLiteral("QUIT") }));
    }
}

// A server that cannot be reached: the log tells why, not an empty reply.
TEST_F(BackupRun, AnUnreachableServerIsReportedWithItsCause)
{
    // Nothing listens on port 1.
    m_program.write("data/Orvan.ini", "[configuration]\nserver=127.0.0.1:1\n");
    TLxBackup& job = addJob();

    EXPECT_FALSE(job.Run(false, btFull, nullptr, nullptr));

    const QStringList lines = stepLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Error - Could not connect and logon! (")))
        << lines.at(0).toStdString();
    EXPECT_GT(lines.at(0).size(), QStringLiteral("Error - Could not connect and logon! ()").size())
        << lines.at(0).toStdString();
}

// An upload that keeps failing is given up after five attempts and leaves the job's last good archive as it was,
// with nothing under a final name that is not a verified archive: refused, a full disk on the server, sizes that
// differ, and the connection cut during the transfer.
TEST_F(BackupRun, AFailingUploadKeepsTheLastGoodArchive)
{
    const QString temporary = fullTitle + QStringLiteral(".part");
    struct Case
    {
        const char* name;
        QJsonObject config;
        QString failureLine; // of each attempt
        QString reply; // in the last line but one
    };
    const Case cases[] = {
        { "refused",
            { { QStringLiteral("replies"),
                QJsonArray { rule(QStringLiteral("STOR"), {}, QStringLiteral("451 Local error.")) } } },
            QStringLiteral("Upload command failed with statuscode 451"), QStringLiteral("451 Local error.") },
        { "server's disk full",
            { { QStringLiteral("replies"),
                QJsonArray { rule(QStringLiteral("STOR"), {}, QStringLiteral("552 Disk full.")) } } },
            QStringLiteral("Upload command failed with statuscode 552"), QStringLiteral("552 Disk full.") },
        { "sizes differ",
            { { QStringLiteral("replies"),
                QJsonArray { rule(QStringLiteral("SIZE"), temporary, QStringLiteral("213 7")) } } },
            QStringLiteral("Error: File sizes do not match!"), QStringLiteral("213 7") },
        { "connection cut", { { QStringLiteral("drop_connection_after_bytes"), 4096 } }, QString(), QString() },
    };
    writeSource("Docs/random.bin", randomBytes(256 * 1024));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer(c.config);
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.log"));
        m_list.Clear();
        TLxBackup& job = addJob();
        job.LastScheduledBackup = 46000;
        putRemote(fullTitle, "last week's archive");

        EXPECT_FALSE(job.Run(false, btFull, nullptr, nullptr));

        const QStringList lines = stepLines();
        EXPECT_EQ(lines.last(), QStringLiteral("5 attempts were made."));
        if (!c.reply.isEmpty()) {
            EXPECT_EQ(lines.at(lines.size() - 2),
                QStringLiteral("Error - Could not upload backup to server! (%1)").arg(c.reply));
            EXPECT_EQ(lines.count(c.failureLine), 5);
        } else {
            EXPECT_TRUE(
                lines.at(lines.size() - 2).startsWith(QStringLiteral("Error - Could not upload backup to server! (")));
        }
        EXPECT_EQ(
            startingWith(commands(), QStringLiteral("STOR ")), QStringList(5, QStringLiteral("STOR ") + temporary));
        EXPECT_EQ(remoteContent(fullTitle), QByteArray("last week's archive"));
        EXPECT_TRUE(startingWith(commands(), QStringLiteral("RNTO")).isEmpty());
        EXPECT_TRUE(workFiles(job).isEmpty()) << workFiles(job).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(job.LastScheduledBackup, 46000);
        EXPECT_TRUE(job.DependsOnBackups.isEmpty());
    }
}

// The account's space: unmeasured lets the archive pass, too little stops the run before the upload.
TEST_F(BackupRun, TheAccountsSpaceDecidesTheUpload)
{
    startServer({ { QStringLiteral("free_kb"), -1000 } });
    TLxBackup& job = addJob();
    EXPECT_TRUE(job.Run(false, btFull, &m_views, nullptr));
    EXPECT_TRUE(m_views.callsOf(QStringLiteral("AlertAndWait")).value(0).contains(QStringLiteral("(Not Measured)")));

    startServer({ { QStringLiteral("free_kb"), 0 } });
    m_views.calls.clear();
    job.dlgBackupRun = &m_views;
    EXPECT_FALSE(job.Run(true, btFull, nullptr, nullptr));
    const QStringList lines = stepLines();
    EXPECT_EQ(lines.mid(lines.size() - 2),
        QStringList({ QStringLiteral("Space avaialbe on server for backup %1: 0 bytes").arg(manualTitle),
            QStringLiteral("Unable to upload backup! Not enough free space on account!") }));
    EXPECT_EQ(
        m_views.calls.last(), QStringLiteral("Status|0|Unable to upload backup! Not enough free space on account!|1"));
    EXPECT_TRUE(startingWith(commands(), QStringLiteral("STOR")).isEmpty());
    EXPECT_TRUE(remoteFiles().isEmpty());
    EXPECT_TRUE(workFiles(job).isEmpty());
}

// Cancel in the run dialog: while zipping, and during a slow upload, which is aborted and its partial file removed.
TEST_F(BackupRun, CancelStopsTheRunAndLeavesNoArchive)
{
    struct Case
    {
        const char* name;
        QString cancelAt; // the status text that has the user press Cancel
        QString stoppedLine;
    };
    const Case cases[] = {
        { "while zipping", QStringLiteral("Zipping file"), QStringLiteral("Stopped - Backup manually aborted.") },
        { "during the upload", QStringLiteral("Uploading backup to server..."),
            QStringLiteral("Stopped - Upload to server manually aborted.") },
    };
    writeSource("Docs/random.bin", randomBytes(1024 * 1024));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer({ { QStringLiteral("throttle_bps"), 256 * 1024 } });
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.log"));
        m_list.Clear();
        TLxBackup& job = addJob();
        job.dlgBackupRun = &m_views;
        m_views.cancel = [&c](int, const QString& text) { return text.startsWith(c.cancelAt); };

        EXPECT_FALSE(job.Run(true, btFull, nullptr, nullptr));

        EXPECT_TRUE(job.Aborted);
        EXPECT_EQ(stepLines().last(), c.stoppedLine);
        EXPECT_EQ(m_views.calls.last(), QStringLiteral("Status|0|Backup Aborted!|1"));
        EXPECT_TRUE(remoteFiles().isEmpty()) << remoteFiles().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(workFiles(job).isEmpty()) << workFiles(job).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(job.LastManualBackup, 0);
    }
    EXPECT_EQ(startingWith(commands(), QStringLiteral("ABOR")), QStringList { QStringLiteral("ABOR") });
    EXPECT_EQ(commands().mid(commands().size() - 2),
        QStringList({ QStringLiteral("ABOR"),
            QStringLiteral("DELE Unscheduled Full Backup (Tue Dec 15, 2026, 10.20.30).zip.part") }));
}

// A stop asked for from outside (the agent's end signals) before a scheduled run reaches its first file: the run
// stops there as a Cancel stops it, before anything is uploaded.
TEST_F(BackupRun, ARequestedStopEndsAScheduledRunAtItsFirstCheck)
{
    startServer();
    TLxBackup& job = addJob();
    job.requestStop();

    EXPECT_FALSE(job.Run(false, btFull, nullptr, nullptr));

    EXPECT_EQ(stepLines().last(), QStringLiteral("Stopped - Backup manually aborted."));
    EXPECT_TRUE(startingWith(commands(), QStringLiteral("STOR")).isEmpty());
    EXPECT_TRUE(remoteFiles().isEmpty());
    EXPECT_TRUE(workFiles(job).isEmpty());
    EXPECT_EQ(job.LastScheduledBackup, 0);
}

// The session the run logged in with is gone when the archive is ready: the run logs in again and uploads.
TEST_F(BackupRun, ASessionLostWhileZippingIsLoggedInAgain)
{
    startServer({ { QStringLiteral("drop_on"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("LIST") } } } } });
    TLxBackup& job = addJob();

    ASSERT_TRUE(job.Run(false, btFull, nullptr, nullptr));

    const QStringList lines = stepLines();
    const qsizetype lost
        = lines.indexOf(QStringLiteral("Connection lost during zip creation, trying to log in again."));
    ASSERT_GT(lost, 0);
    EXPECT_EQ(lines.at(lost + 1), QStringLiteral("Success - able to log in again."));
    EXPECT_EQ(remoteFiles(), QStringList { fullTitle });
    EXPECT_GE(startingWith(commands(), QStringLiteral("USER ")).size(), 2);
}

// Servers that answer differently from the emulator's defaults: a job folder answering SIZE with 0, and a rename
// that never replaces a file.
TEST_F(BackupRun, FolderAndRenameAnswersOfOtherServers)
{
    startServer({ { QStringLiteral("replies"),
                      QJsonArray { rule(QStringLiteral("SIZE"), QStringLiteral("Docs"), QStringLiteral("213 0")) } },
        { QStringLiteral("rename_keeps_existing"), true } });
    putRemote(fullTitle, "last week's archive");
    TLxBackup& job = addJob();

    ASSERT_TRUE(job.Run(false, btFull, nullptr, nullptr));

    const QStringList sent = commands();
    const qsizetype folder = sent.indexOf(QStringLiteral("SIZE Docs"));
    ASSERT_GE(folder, 0);
    EXPECT_EQ(sent.mid(folder, 4),
        QStringList({ QStringLiteral("SIZE Docs"), QStringLiteral("MKD Docs"), QStringLiteral("CWD Docs"),
            QStringLiteral("PWD") }));
    const QString temporary = fullTitle + QStringLiteral(".part");
    const qsizetype rename = sent.indexOf(QStringLiteral("RNFR ") + temporary);
    ASSERT_GE(rename, 0);
    EXPECT_EQ(sent.mid(rename),
        QStringList({ QStringLiteral("RNFR ") + temporary, QStringLiteral("RNTO ") + fullTitle,
            QStringLiteral("SIZE ") + fullTitle, QStringLiteral("DELE ") + fullTitle,
            QStringLiteral("RNFR ") + temporary, QStringLiteral("RNTO ") + fullTitle, QStringLiteral("QUIT") }));
    EXPECT_EQ(remoteFiles(), QStringList { fullTitle });
    EXPECT_NE(remoteContent(fullTitle), QByteArray("last week's archive"));
}

// A full local disk: the archive cannot be made, the run says why and leaves nothing behind.
TEST_F(BackupRun, AFullLocalDiskFailsTheArchive)
{
    const QString folder = testsupport::smallDiskFolder();
    if (folder.isEmpty())
        return testsupport::runCurrentTestOnSmallDisk();
    startServer();
    writeSource("Docs/random.bin", randomBytes(256 * 1024));
    TLxBackup& job = addJob();
    job.WorkPath = folder + QLatin1Char('/');

    EXPECT_FALSE(job.Run(false, btFull, nullptr, nullptr));

    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QStringList lines = stepLines();
    EXPECT_EQ(lines.mid(lines.size() - 3),
        QStringList({ QStringLiteral("Exception in TLxBackup.CreateZip (FZip.Zip):"),
            QStringLiteral("Exception Message: ") + noSpace,
            QStringLiteral("Error - Could not create backup! (%1)").arg(noSpace) }));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(startingWith(commands(), QStringLiteral("STOR")).isEmpty());
    EXPECT_TRUE(remoteFiles().isEmpty());
}

// The account check of the job editor.
TEST_F(BackupRun, CheckAccountTellsHowTheLoginWent)
{
    struct Case
    {
        const char* name;
        QJsonObject config;
        QString password;
        int result;
    };
    const FtpFixtureServer::Account account = FtpFixtureServer::defaultAccount();
    const Case cases[] = {
        { "password", {}, account.password, 0 },
        { "secondary password", {}, account.secondaryPassword, 2 },
        { "too many users", { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 533 } } } },
            account.password, 3 },
        { "wrong password", {}, QStringLiteral("wrong"), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startServer(c.config);
        TLxBackup& job = addJob();
        job.SetPassword(c.password);
        EXPECT_EQ(job.CheckAccount(), c.result);
        EXPECT_EQ(commands().last(), QStringLiteral("QUIT"));
    }
}

// A run killed while it zips or uploads leaves no archive under a final name. The next run of the job says once that
// the earlier one was interrupted, removes what it left, locally and on the server, and succeeds.
TEST_F(BackupRun, ARunKilledMidwayIsCleanedUpByTheNext)
{
    struct Case
    {
        const char* holdAt;
        const char* said;
        int remoteLeftovers;
    };
    const Case cases[] = { { "zip", "zipping", 0 }, { "upload", "uploading", 1 } };
    writeSource("Docs/random.bin", randomBytes(512 * 1024));
    const auto named = [](const QStringList& names, const QString& suffix) {
        QStringList found;
        for (const QString& name : names) {
            if (name.endsWith(suffix))
                found << name;
        }
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdAt);
        startServer();
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.log"));
        m_list.Clear();
        TLxBackup& job = addJob();
        job.LastScheduledBackup = 46000;
        ASSERT_TRUE(m_list.Save());

        QProcess probe;
        ASSERT_EQ(startHeldRun(probe, QStringLiteral("full"), QString::fromUtf8(c.holdAt)), QByteArray(c.said));
        probe.kill();
        ASSERT_TRUE(probe.waitForFinished(60000));

        // What the killed run left is no backup by its name.
        EXPECT_EQ(named(workFiles(job), QStringLiteral(".zip.part")).size(), 1)
            << workFiles(job).join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(named(workFiles(job), QStringLiteral(".zip")).isEmpty());
        EXPECT_TRUE(named(remoteFiles(), QStringLiteral(".zip")).isEmpty());
        EXPECT_EQ(named(remoteFiles(), QStringLiteral(".zip.part")).size(), c.remoteLeftovers);

        ASSERT_TRUE(job.Run(false, btFull, nullptr, nullptr));

        EXPECT_EQ(logLines().count(leftoverWarning), 1);
        EXPECT_EQ(remoteFiles(), QStringList { fullTitle });
        EXPECT_TRUE(workFiles(job).isEmpty()) << workFiles(job).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(startingWith(commands(), QStringLiteral("DELE ")).size(), c.remoteLeftovers);
    }
}

// Only the job's own temporary archives count as leftovers.
TEST_F(BackupRun, CleanUpTakesOnlyTheJobsOwnLeftovers)
{
    startServer();
    TLxBackup& job = addJob();
    job.LastScheduledBackup = 46000;
    const QStringList others = {
        QStringLiteral("Docs-Extra-Weekday-Monday, Full Backup.zip.part"), // another job's
        QStringLiteral("Docs-notes.zip.part"), // no archive's title
        QStringLiteral("Docs-Weekday-Monday, Full Backup.zip"), // no temporary name
    };
    for (const QString& name : others) {
        QFile file(job.WorkPath + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    putRemote(QStringLiteral("notes.zip.part"), "kept");
    putRemote(QStringLiteral("Custom-Full (Mon Dec 14, 2026, 10.00.00).zip.part"), "left over");

    ASSERT_TRUE(job.Run(false, btFull, nullptr, nullptr));

    EXPECT_EQ(logLines().count(leftoverWarning), 1);
    EXPECT_EQ(remoteFiles(), QStringList({ fullTitle, QStringLiteral("notes.zip.part") }));
    QStringList kept = workFiles(job);
    kept.sort();
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(kept, expected);
}

// Two runs of a job at once (its full and its incremental task at the same minute): neither takes the other's
// temporary archive for a leftover.
TEST_F(BackupRun, ARunKeepsTheTemporaryArchiveOfAnotherRunOfTheJob)
{
    startServer();
    TLxBackup& job = addJob();
    job.LastScheduledBackup = 46000;
    ASSERT_TRUE(m_list.Save());
    QProcess probe;
    ASSERT_EQ(startHeldRun(probe, QStringLiteral("incremental"), QStringLiteral("upload")), QByteArray("uploading"));
    const QStringList before = workFiles(job);
    const QStringList remoteBefore = remoteFiles();
    ASSERT_EQ(remoteBefore.size(), 1);

    const bool done = job.Run(false, btFull, nullptr, nullptr);
    const QStringList remoteAfter = remoteFiles();
    const QStringList after = workFiles(job);
    probe.kill();
    ASSERT_TRUE(probe.waitForFinished(60000));

    EXPECT_TRUE(done);
    EXPECT_EQ(logLines().count(leftoverWarning), 0);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(remoteAfter.contains(remoteBefore.at(0)));
    EXPECT_TRUE(remoteAfter.contains(fullTitle));
}

} // namespace
