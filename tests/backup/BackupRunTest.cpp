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
            QStringLiteral("Space avaialbe on server for backup %1: %2").arg(manualTitle, FormatByteSize(1048576LL * 1024)),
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
    EXPECT_EQ(shown.first(),
        QStringLiteral("Start|Docs|Note: This backup is totally independent of any scheduled backups."));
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

// A scheduled full run of the default schedule: the weekday title, the alert with the account's space, the tray
// icon's hints, and the chain of archives starting afresh.
TEST_F(BackupRun, AScheduledFullRunStartsTheChainOfArchives)
{
    startServer({ { QStringLiteral("free_kb"), 500000 }, { QStringLiteral("quota_kb"), 2000000 } });
    TLxBackup& job = addJob();
    job.DependsOnBackups = QStringList { QStringLiteral("Weekday-Sunday, Full Backup.zip"), changesTitle };

    ASSERT_TRUE(job.Run(false, btFull, &m_views, &m_views));

    EXPECT_EQ(remoteFiles(), QStringList { fullTitle });
    EXPECT_EQ(job.LastScheduledBackup, QDateTimeToDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30))));
    EXPECT_EQ(job.LastManualBackup, 0);
    EXPECT_EQ(job.DependsOnBackups, QStringList { fullTitle });
    const QString header = QStringLiteral("Orvan Backup Agent");
    EXPECT_EQ(m_views.callsOf(QStringLiteral("Alert")),
        QStringList { QStringLiteral("AlertAndWait|%1|%2|6000")
                          .arg(header, QStringLiteral("alice: %1 of %2 used (%3 available)")
                                           .arg(FormatByteSize(1500000LL * 1024), FormatByteSize(2000000LL * 1024),
                                               FormatByteSize(500000LL * 1024))) });
    const QStringList hints = m_views.callsOf(QStringLiteral("Hint|"));
    EXPECT_TRUE(hints.contains(
        QStringLiteral("Hint|%1: Zipping file \"/%2\"...").arg(header, storedName("Docs/sub/b.txt"))));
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
    const struct timespec atLastRun[2] = { { lastRunMs / 1000, (lastRunMs % 1000) * 1000000 },
        { lastRunMs / 1000, (lastRunMs % 1000) * 1000000 } };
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
            QStringLiteral("Not adding %1/a.txt to backup. (File date-stamp is older than last backup time.)").arg(path),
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

} // namespace
