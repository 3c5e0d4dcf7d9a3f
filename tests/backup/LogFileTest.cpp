/*
 * Checks the program's log file class on real files in the fixture's data folder: how a line is
 * encoded and ended, what a failed write leaves behind, and when a large log is moved aside. Where
 * a write should succeed, the raw bytes are read back, because LastLine and LastWriteOK alone do
 * not show what reached the disk. The last test runs a helper program twice at the same time, to
 * see that appends from two processes do not mix.
 */
#include "backup/LxLogFiles.h"
#include "tests/backup/BackupFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using LogFile = testsupport::BackupProgramTest;

TEST_F(LogFile, LinesAreUtf8WithCrLfAndTheTimeStampBeforeABar)
{
    const QString path = dataFile("job.log");
    TLxLogFile stamped(path, true);
    EXPECT_TRUE(stamped.Add(QStringLiteral("Größe: 1 KB")));
    TLxLogFile plain(path, false);
    EXPECT_TRUE(plain.Add(QStringLiteral("second")));
    EXPECT_TRUE(plain.LastWriteOK());
    EXPECT_EQ(plain.LastLine(), QStringLiteral("second"));

    const QStringList lines = QString::fromUtf8(readFile(path)).split(QStringLiteral("\r\n"));
    // Two lines, each ended by CR LF, split into three parts with an empty last one. A count of 2
    // would mean that the final line lacks its ending.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" | Größe: 1 KB"))) << lines.at(0).toStdString();
    EXPECT_GT(lines.at(0).indexOf(QStringLiteral(" | ")), 0) << "the time stamp comes first";
    EXPECT_EQ(lines.at(1), QStringLiteral("second"));
    EXPECT_EQ(lines.at(2), QString());
}

TEST_F(LogFile, AFailedWriteIsReportedAndTheLineStillRemembered)
{
    // The folder does not exist, so the file cannot be created. Building the object must not
    // throw; the failure shows in the result of Add.
    TLxLogFile log(dataFile("no such folder/job.log"), true);
    EXPECT_FALSE(log.Add(QStringLiteral("Error - Could not connect and logon! (530 Login incorrect.)")));
    EXPECT_FALSE(log.LastWriteOK());
    EXPECT_EQ(log.LastLine(), QStringLiteral("Error - Could not connect and logon! (530 Login incorrect.)"));
}

TEST_F(LogFile, RotatesOnlyALogLargerThan256KiB)
{
    const QString path = dataFile("OrvanBackup.log");
    const QString first = path + QStringLiteral("-old-0001.log");
    const QString second = path + QStringLiteral("-old-0002.log");

    // Exactly the limit stays.
    writeFile(path, QByteArray(TLxLogFile::RotationSize, 'a'));
    // A temporary is enough here: the size is checked without any call to Add.
    TLxLogFile { path, true };
    EXPECT_EQ(QFileInfo(path).size(), TLxLogFile::RotationSize);
    EXPECT_FALSE(QFileInfo::exists(first));

    // One byte more moves it aside, and the fresh log says where to.
    writeFile(path, QByteArray(TLxLogFile::RotationSize + 1, 'b'));
    TLxLogFile rotated(path, true);
    EXPECT_EQ(readFile(first), QByteArray(TLxLogFile::RotationSize + 1, 'b'));
    const QString expectedLine = QStringLiteral("Logfile rotated, old logs saved as %1.").arg(first);
    EXPECT_EQ(rotated.LastLine(), expectedLine);
    QString fresh = QString::fromUtf8(readFile(path));
    EXPECT_EQ(fresh.count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(fresh.endsWith(QStringLiteral(" | ") + expectedLine + QStringLiteral("\r\n"))) << fresh.toStdString();

    // The next rotation takes the next free name.
    writeFile(path, QByteArray(TLxLogFile::RotationSize + 1, 'c'));
    // The path now holds 'c' bytes while the first old log holds 'b' bytes, so a rotation that
    // reused the first name would show in the next check.
    TLxLogFile { path, true };
    EXPECT_EQ(readFile(first), QByteArray(TLxLogFile::RotationSize + 1, 'b'));
    EXPECT_EQ(readFile(second), QByteArray(TLxLogFile::RotationSize + 1, 'c'));
    fresh = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(fresh.contains(QStringLiteral("Logfile rotated, old logs saved as %1.").arg(second)));
}

TEST_F(LogFile, TwoProcessesAppendingAtOnceLeaveEveryLineWhole)
{
    const QString path = dataFile("OrvanBackup.log");
    // Every line carries 300 filler characters, so one process alone writes over 300,000 bytes,
    // enough to pass the rotation limit.
    constexpr int count = 1000;
    QProcess a;
    QProcess b;
    a.start(QStringLiteral(ORVAN_BACKUP_PROBE),
        { QStringLiteral("log"), path, QString::number(count), QStringLiteral("A") });
    b.start(QStringLiteral(ORVAN_BACKUP_PROBE),
        { QStringLiteral("log"), path, QString::number(count), QStringLiteral("B") });
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0);
    EXPECT_EQ(b.exitCode(), 0);

    // A probe that starts late finds the other's lines over the limit and rotates them aside; they count too.
    QStringList lines;
    const QStringList rotated = QDir(DataFolder()).entryList({ QStringLiteral("OrvanBackup.log-old-*.log") });
    for (const QString& file : rotated + QStringList { QStringLiteral("OrvanBackup.log") }) {
        for (const QString& line : QString::fromUtf8(readFile(DataFolder() + file)).split(QStringLiteral("\r\n"))) {
            // Skipped are the empty part after the last CR LF and the notice that a rotation
            // itself adds; neither was written by a probe's loop.
            if (!line.isEmpty() && !line.contains(QStringLiteral("Logfile rotated, old logs saved as ")))
                lines.append(line);
        }
    }
    ASSERT_EQ(lines.size(), 2 * count);
    // A line cut short fails this pattern. Two lines run together could still match, as the
    // leading part accepts any text, but then the count above falls short.
    const QRegularExpression whole(QStringLiteral("^.+ \\| ([AB]) (\\d+) x{300}$"));
    QSet<QString> seen;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = whole.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // The key joins letter and number, such as A17 and B17. A line written twice would make
        // the set smaller than the list.
        seen.insert(match.captured(1) + match.captured(2));
    }
    EXPECT_EQ(seen.size(), 2 * count);
}

} // namespace
