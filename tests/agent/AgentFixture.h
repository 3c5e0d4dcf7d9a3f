#pragma once

#include "agent/BackupAgent.h"
#include "backup/LxBackupDataClasses.h"
#include "backup/LxTaskTriggers.h"
#include "backup/LxTasks.h"
#include "foundation/LxPaths.h"
#include "foundation/ProgramObjects.h"
#include "platform/tasks/TaskStore.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

// The texts of a table row as a list.
inline QStringList textList(const std::vector<const char*>& texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// What the agent's tests share: a program folder of the test's own with the stand-in proxy and a
// "data/Orvan.ini" pointing at the service emulator, a source tree, and the agent's files in the test's private
// data folder, read and written between the agent's starts. The agent makes the program's objects itself, so
// the fixture makes them only for the moment it reads or writes (withObjects).
class AgentFixture : public ::testing::Test
{
protected:
    static constexpr const char* jobName = "My Job";

    AgentFixture()
    {
        QFile::link(QStringLiteral(ORVANCRYPT_DIR "/liborvancrypt.so"), m_program.filePath("liborvancrypt.so"));
        writeFile(m_source.filePath(QStringLiteral("Docs/a.txt")), "alpha");
        writeFile(m_source.filePath(QStringLiteral("Docs/sub/b.txt")), "beta");
    }

    // The agent's files live in the process's data folder: each test starts without those of the tests before.
    void SetUp() override
    {
        removeAgentFiles();
        QFile::remove(dataFile(QStringLiteral("OrvanBackup.log")));
        ASSERT_TRUE(QDir().mkpath(desktopFolder()));
    }

    template <class F> static auto withObjects(F f)
    {
        const foundation::ProgramObjects objects(foundation::Program::BackupProgram);
        return f();
    }

    // One start of the agent's work with these arguments, with the program's objects of the agent, the task
    // runner's starts recorded; no views: no display.
    int runAgent(const QStringList& arguments, agent::AgentViews* views)
    {
        const foundation::ProgramObjects objects(foundation::Program::BackupAgent);
        return agent::RunAgent(QStringList { QStringLiteral("OrvanBackupAgent") } + arguments, views, options());
    }
    agent::AgentOptions options()
    {
        agent::AgentOptions recorded;
        recorded.StartRunner = [this](const QString& program, const QString& folder) {
            runnerStarts << program + QLatin1Char('|') + folder;
            return true;
        };
        recorded.Clock = m_clock;
        return recorded;
    }

    // The test suite's emulator, reset to a fresh account with config.
    void startServer(const QJsonObject& config = {})
    {
        m_server = std::make_unique<FtpFixtureServer>(config, Emulator::Shared);
        ASSERT_TRUE(m_server->start()) << m_server->errorString().toStdString();
        m_program.write("data/Orvan.ini",
            QByteArrayLiteral("[configuration]\nserver=127.0.0.1:") + QByteArray::number(m_server->port())
                + QByteArrayLiteral("\n"));
    }
    FtpFixtureServer& server() const { return *m_server; }

    // A job backing up the source folder "Docs"; with the emulator's account unless it is to have none.
    void addJob(const QString& name = QString::fromUtf8(jobName), bool withAccount = true) const
    {
        withObjects([&] {
            TLxBackupList list;
            ASSERT_TRUE(list.Load());
            auto job = std::make_unique<TLxBackup>();
            job->BackupName = name;
            if (withAccount) {
                job->SetUserName(FtpFixtureServer::defaultAccount().user);
                job->SetPassword(FtpFixtureServer::defaultAccount().password);
                job->StoreLxPassword = true;
            }
            job->BackupAutomation = baDefault;
            job->BackupFileList = QStringList { m_source.filePath(QStringLiteral("Docs")) };
            list.Add(std::move(job));
            ASSERT_TRUE(list.Save());
        });
    }

    struct StoredJob
    {
        bool found = false;
        TLxBackupAutomation automation = baDisabled;
        QStringList fileList;
        TDateTime lastScheduled = 0;
        platform::tasks::TaskTrigger fullTrigger;
        platform::tasks::TaskTrigger incTrigger;
    };
    static StoredJob storedJob(const QString& name = QString::fromUtf8(jobName))
    {
        return withObjects([&] {
            TLxBackupList list;
            list.Load();
            StoredJob stored;
            if (const TLxBackup* job = list.FindByName(name)) {
                stored.found = true;
                stored.automation = job->BackupAutomation;
                stored.fileList = job->BackupFileList;
                stored.lastScheduled = job->LastScheduledBackup;
                stored.fullTrigger = job->FullTrigger->GetTaskTrigger();
                stored.incTrigger = job->IncTrigger->GetTaskTrigger();
            }
            return stored;
        });
    }
    static int jobCount()
    {
        return withObjects([] {
            TLxBackupList list;
            list.Load();
            return list.Count();
        });
    }

    static QString dataFile(const QString& name)
    {
        return withObjects([&] { return DataFolder() + name; });
    }
    static QString settingsFile() { return dataFile(QStringLiteral("OrvanBackup.ini")); }
    static QString taskFolder() { return dataFile(QStringLiteral("tasks")); }
    static platform::tasks::StoreListing tasks() { return platform::tasks::TaskStore(taskFolder()).list(); }

    // The texts of the log's lines, without their time stamps.
    static QStringList logLines()
    {
        const auto log = readFile(dataFile(QStringLiteral("OrvanBackup.log")));
        QStringList lines;
        for (const QString& line :
            QString::fromUtf8(log.value_or(QByteArray())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QStringLiteral(" | ")) + 3);
        return lines;
    }

    // Back to no settings, no tasks and no default folder.
    void removeAgentFiles()
    {
        for (const QString& path : { settingsFile(), taskFolder(), defaultFolder() }) {
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        runnerStarts.clear();
    }

    // The archives on the server in the job's folder.
    QStringList remoteFiles(const QString& job = QString::fromUtf8(jobName)) const
    {
        return QDir(m_server->homePath() + QStringLiteral("/_mybackups_/") + job)
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static QString desktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }
    static QString defaultFolder() { return desktopFolder() + QStringLiteral("/Orvan Backup - Default Folder"); }

    ProgramFolder m_program;
    QTemporaryDir m_source;
    std::unique_ptr<FtpFixtureServer> m_server;
    QStringList runnerStarts;
    // The agent's clock; it stands at Tuesday, 15 December 2026, 10:20:30.
    std::shared_ptr<TestClock> m_clock = std::make_shared<TestClock>();
};

} // namespace testsupport
