#include "backup/LxTasks.h"
#include "platform/tasks/CommandLine.h"
#include "platform/tasks/TaskStore.h"
#include "tests/agent/AgentFixture.h"
#include "tests/agent/RecordingAgentViews.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScopedVariable.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testsupport::ScopedVariable;

const QString builtAgent = QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER "OrvanBackupAgent");
constexpr const char* noAccount = "Aborting: User did not provide username and password.";

// The built agent started as the task runner starts it, where there is no display: the test's program folder (the
// fixture's, through the inherited ORVAN_EXE_FOLDER) and data folder, no variable that names a display.
class AgentProcessTest : public testsupport::AgentFixture
{
protected:
    struct Outcome
    {
        bool ended = false;
        int exitCode = -1;
        QString output;
        QString errors;
    };

    // Platform: a Qt platform that draws nowhere, or none.
    // Displays: variables that name a display nobody answers on.
    static Outcome start(const QString& program, const QStringList& arguments, const QString& workingFolder = {},
        const char* platform = "", const std::vector<std::pair<const char*, QString>>& displays = {})
    {
        QProcess process;
        QProcessEnvironment environment = noDisplay();
        if (*platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromUtf8(platform));
        for (const auto& [name, value] : displays)
            environment.insert(QString::fromLatin1(name), value);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingFolder);
        process.start(program, arguments);
        Outcome outcome;
        // A run against the local emulator takes a second or two; a minute means it waits for something.
        outcome.ended = process.waitForFinished(60000);
        if (!outcome.ended) {
            process.kill();
            process.waitForFinished();
        }
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.output = QString::fromLocal8Bit(process.readAllStandardOutput());
        outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return outcome;
    }

    static QProcessEnvironment noDisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* display : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
            environment.remove(QString::fromLatin1(display));
        return environment;
    }
};

TEST_F(AgentProcessTest, WithoutADisplayItLogsNeverWaitsAndItsExitCodeTellsTheOutcome)
{
    struct Case : NamedCase
    {
        std::vector<const char*> arguments;
        int exitCode;
        const char* output;
        const char* errors; // among the trace lines there
        const char* lastLogLine; // empty: any
        bool saved = false;
        const char* platform = "";
        std::vector<std::pair<const char*, QString>> displays = {};
    };
    // A display left from a session that has ended: an X display number nobody serves, and a Wayland socket that is
    // there but nobody listens on.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString deadSocket = runtime.filePath(QStringLiteral("wayland-dead"));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    const auto closeSocket = qScopeGuard([socketFd] { ::close(socketFd); });
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(deadSocket);
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    QString deadDisplay;
    for (int number = 4791; deadDisplay.isEmpty(); ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            deadDisplay = QStringLiteral(":%1").arg(number);
    }
    const char* const succeeded = "Backup successfully created and uploaded to server.";
    const std::vector<Case> cases {
        { { "a full run" }, { "My Job", "FULL" }, 0, "", "", "", true },
        { { "no account stored, nobody to ask" }, { "No Account", "incremental" }, 1, "", "", noAccount },
        // Nobody sees what is drawn there: no question that nobody could answer.
        { { "a platform that draws nowhere is no display either" }, { "No Account", "FULL" }, 1, "", "", noAccount,
            false, "offscreen" },
        // Qt would abort on these before anything is logged; the run goes on without windows.
        { { "displays that do not answer" }, { "My Job", "full" }, 0, "", "", succeeded, true, "",
            { { "DISPLAY", deadDisplay }, { "WAYLAND_DISPLAY", deadSocket } } },
        { { "the X platform asked for on a display that does not answer" }, { "My Job", "FULL" }, 0, "", "", succeeded,
            true, "xcb", { { "DISPLAY", deadDisplay } } },
        { { "an unknown job" }, { "Nobody", "FULL" }, 1, "", "Backup name \"Nobody\" not found - no backup to start!\n",
            "Backup name \"Nobody\" not found - no backup to start!" },
        { { "no arguments: the usage" }, {}, 1,
            "Usage: OrvanBackupAgent <Name> <Type>\n<Name> - Name of backup job to run\n<Type> - Type of backup. "
            "Specify 'Full' or 'Incremental'\n\nExample: OrvanBackupAgent MyBackup Incremental\nwill create an "
            "incremental backup of your backup job 'MyBackup'.\n\n",
            "", "" },
        { { "the default job cannot be offered" }, { "CREATEDEFAULTJOB" }, 1, "",
            "There is no display to offer the default backup job on; it was not created.\n", "" },
    };
    startServer();
    addJob();
    addJob(QStringLiteral("No Account"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList logBefore = logLines();

        const Outcome outcome = start(builtAgent, testsupport::textList(c.arguments), {}, c.platform, c.displays);

        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.output, QString::fromUtf8(c.output));
        // The standard error also carries the program's trace.
        EXPECT_TRUE(outcome.errors.contains(QString::fromUtf8(c.errors))) << outcome.errors.toStdString();
        const QStringList logged = logLines().mid(logBefore.size());
        if (*c.lastLogLine) {
            EXPECT_EQ(logged.value(logged.size() - 1), QString::fromUtf8(c.lastLogLine));
        }
        if (c.saved) {
            EXPECT_GT(storedJob().lastScheduled, 0);
        }
    }
    EXPECT_EQ(remoteFiles().size(), 1);
    EXPECT_EQ(jobCount(), 2);
}

TEST_F(AgentProcessTest, TheDefaultJobsTasksStartTheBuiltAgent)
{
    startServer();
    {
        const ScopedVariable builtFolder("ORVAN_EXE_FOLDER", QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER));
        testsupport::RecordingAgentViews views;
        ASSERT_EQ(runAgent({ QStringLiteral("CREATEDEFAULTJOB") }, &views), 0);
    }
    const platform::tasks::StoreListing listing = tasks();
    ASSERT_EQ(listing.items.size(), 2);
    for (const platform::tasks::WorkItem& task : listing.items) {
        SCOPED_TRACE(task.name.toStdString());
        EXPECT_EQ(task.application, builtAgent);
        EXPECT_TRUE(QFileInfo(task.application).isExecutable());
        EXPECT_EQ(task.workingDirectory, QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER));
    }

    // The runner's start of the full task: the job has no account yet, and nobody is there to give one.
    const platform::tasks::WorkItem& full = listing.items.front().parameters.endsWith(QStringLiteral("FULL"))
        ? listing.items.front()
        : listing.items.back();
    const Outcome outcome
        = start(full.application, platform::tasks::splitCommandLine(full.parameters), full.workingDirectory);

    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(logLines().value(logLines().size() - 1), QString::fromUtf8(noAccount));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Backup of Default Orvan Backup Job started")));
}

// The task runner ends a start that outlives its trigger's duration with SIGTERM, as a user ends one with SIGINT
// or a closing terminal with SIGHUP: the run stops during a slow upload as a Cancel stops it, and says so.
TEST_F(AgentProcessTest, ASignalDuringTheUploadStopsTheRunAsACancelDoes)
{
    // Uncompressible, so that the upload takes about 30 s unless it is stopped.
    QByteArray random(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(58).fillRange(
        reinterpret_cast<quint32*>(random.data()), random.size() / qsizetype(sizeof(quint32)));
    testsupport::writeFile(m_source.filePath(QStringLiteral("Docs/random.bin")), random);
    startServer({ { QStringLiteral("throttle_bps"), 32 * 1024 } });
    addJob();
    const QString stopped = QStringLiteral("Stopped - Upload to server manually aborted.");

    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        const qsizetype storesBefore = server().commandLines().filter(QStringLiteral("STOR ")).size();
        QProcess process;
        process.setProcessEnvironment(noDisplay());
        process.start(builtAgent, { QString::fromUtf8(jobName), QStringLiteral("FULL") });
        ASSERT_TRUE(process.waitForStarted());
        const auto killLeft = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished();
        });
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return server().commandLines().filter(QStringLiteral("STOR ")).size() > storesBefore; },
            std::chrono::seconds(30)))
            << logLines().join(QLatin1Char('\n')).toStdString();

        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);

        // Well within the runner's grace of 10 s before it kills.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), agent::ExitFailure);
        EXPECT_EQ(logLines().value(logLines().size() - 1), stopped);
        EXPECT_EQ(storedJob().lastScheduled, 0);
        EXPECT_TRUE(remoteFiles().isEmpty()) << remoteFiles().join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
