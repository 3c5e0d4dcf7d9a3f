#pragma once

#include "backup/LxBackupDataClasses.h"
#include "foundation/LxPaths.h"
#include "foundation/ProgramObjects.h"
#include "tests/backup/RecordingRunViews.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A backup program of the test's own reaching the service emulator through the stand-in proxy: a program folder
// with the proxy library and a "data/Orvan.ini" whose server is the emulator, the backup program's objects, a job
// list, a source tree to back up and the views of a run. The clock the run reads stands at Tuesday, 15 December
// 2026, 10:20:30.
class BackupRunFixture : public ::testing::Test
{
protected:
    BackupRunFixture()
    {
        QFile::link(QStringLiteral(ORVANCRYPT_DIR "/liborvancrypt.so"), m_program.filePath("liborvancrypt.so"));
    }

    void SetUp() override
    {
        // The data folder is the process's; a test starts with no log and no settings of an earlier one.
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.log"));
        QFile::remove(DataFolder() + QStringLiteral("OrvanBackup.ini"));
        writeSource("Docs/a.txt", "alpha");
        writeSource("Docs/sub/b.txt", "beta");
    }
    // Starts the emulator with config, the test suite's own reset to a fresh account, and points the shipped
    // configuration at it.
    void startServer(const QJsonObject& config = {})
    {
        m_server = std::make_unique<FtpFixtureServer>(config, Emulator::Shared);
        ASSERT_TRUE(m_server->start()) << m_server->errorString().toStdString();
        m_program.write("data/Orvan.ini",
            QByteArrayLiteral("[configuration]\nserver=127.0.0.1:") + QByteArray::number(m_server->port())
                + QByteArrayLiteral("\n"));
    }
    FtpFixtureServer& server() { return *m_server; }

    // A job of the emulator's account backing up the source folder "Docs", kept in the job list.
    TLxBackup& addJob(TLxBackupAutomation automation = baDefault, const QString& name = QStringLiteral("Docs"))
    {
        auto job = std::make_unique<TLxBackup>(m_clock);
        job->BackupName = name;
        job->SetUserName(FtpFixtureServer::defaultAccount().user);
        job->SetPassword(FtpFixtureServer::defaultAccount().password);
        job->StoreLxPassword = true;
        job->BackupAutomation = automation;
        job->BackupFileList = QStringList { sourcePath("Docs") };
        TLxBackup& added = *job;
        m_list.Add(std::move(job));
        return added;
    }

    QString sourcePath(const char* relative) const { return m_source.filePath(QString::fromUtf8(relative)); }
    // The name a source file or folder has in the archive: its absolute path without the leading "/".
    QString storedName(const char* relative) const { return sourcePath(relative).mid(1); }

    void writeSource(const char* relative, const QByteArray& content) const
    {
        const QString path = sourcePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(content), content.size());
    }

    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    }

    // The job's folder in the account, as a local folder of the emulator.
    QString remoteFolder(const QString& job = QStringLiteral("Docs")) const
    {
        return m_server->homePath() + QStringLiteral("/_mybackups_/") + job;
    }
    QStringList remoteFiles(const QString& job = QStringLiteral("Docs")) const
    {
        return QDir(remoteFolder(job)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void putRemote(const QString& name, const QByteArray& content, const QString& job = QStringLiteral("Docs"))
    {
        ASSERT_TRUE(QDir().mkpath(remoteFolder(job)));
        QFile file(remoteFolder(job) + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    QByteArray remoteContent(const QString& name, const QString& job = QStringLiteral("Docs")) const
    {
        QFile file(remoteFolder(job) + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What the run left in the job's work folder.
    static QStringList workFiles(const TLxBackup& job)
    {
        return QDir(job.WorkPath).entryList({ job.BackupName + QStringLiteral("*") }, QDir::Files | QDir::Hidden);
    }

    // The texts of the log's lines, without their time stamps.
    static QStringList logLines()
    {
        QFile file(DataFolder() + QStringLiteral("OrvanBackup.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QStringLiteral(" | ")) + 3);
        return lines;
    }

    std::shared_ptr<TestClock> m_clock = std::make_shared<TestClock>();
    ProgramFolder m_program;
    foundation::ProgramObjects m_objects { foundation::Program::BackupProgram };
    std::unique_ptr<FtpFixtureServer> m_server;
    QTemporaryDir m_source;
    RecordingRunViews m_views;
    TLxBackupList m_list { m_clock };
};

} // namespace testsupport
