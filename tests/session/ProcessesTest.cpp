/*
 * Checks the counting, ending and first-instance detection of processes against real child
 * processes. Each test copies the probe program to a fresh random name, starts it through launch()
 * and talks to it with ask(), one line out and one line back. A probe ends when its input is
 * closed, which both the tests and the teardown rely on.
 */
#include "session/Processes.h"
#include "tests/support/TestPrinters.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs copies of the probe program under a name no other process carries, so that test processes running
// side by side never count or end each other's probes.
class LxProcessesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Longer than the kernel's 15-character process name, which must not be what is compared.
        name = QStringLiteral("orvan-probe-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        path = m_folder.filePath(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVAN_INSTANCE_PROBE), path));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void TearDown() override
    {
        for (const std::unique_ptr<QProcess>& probe : m_probes) {
            probe->closeWriteChannel();
            // Also false for a probe that has already ended; kill() then does nothing.
            if (!probe->waitForFinished(5000))
                probe->kill();
        }
    }

    QProcess& launch()
    {
        // Held by pointer so that references from earlier launches stay valid when the vector
        // grows.
        m_probes.push_back(std::make_unique<QProcess>());
        QProcess& probe = *m_probes.back();
        probe.start(path, QStringList());
        EXPECT_TRUE(probe.waitForStarted(5000)) << probe.errorString().toStdString();
        return probe;
    }

    // Sends one line and returns the probe's answer.
    static QString ask(QProcess& probe, const char* line)
    {
        probe.write(QByteArray(line) + '\n');
        // Output may arrive in pieces, so wait for a whole line; the five seconds apply to each
        // piece.
        while (!probe.canReadLine()) {
            if (!probe.waitForReadyRead(5000))
                return QStringLiteral("(no answer)");
        }
        return QString::fromUtf8(probe.readLine()).trimmed();
    }

    QString name;
    QString path;

private:
    QTemporaryDir m_folder;
    // Declared after m_folder, so the processes are gone before the folder holding their program
    // is removed.
    std::vector<std::unique_ptr<QProcess>> m_probes;
};

TEST_F(LxProcessesTest, FirstInstanceUntilASecondOneRuns)
{
    QProcess& first = launch();
    EXPECT_EQ(ask(first, "first"), QStringLiteral("yes"));

    QProcess& second = launch();
    EXPECT_EQ(ask(second, "first"), QStringLiteral("no"));
    // The earlier probe changes its answer too, so being first means being the only one running.
    EXPECT_EQ(ask(first, "first"), QStringLiteral("no"));

    second.closeWriteChannel();
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(ask(first, "first"), QStringLiteral("yes"));
}

TEST_F(LxProcessesTest, CountsAndEndsTheProgramsProcesses)
{
    EXPECT_EQ(session::CountProcesses(name), 0);
    // With nothing to end, the result is false.
    EXPECT_FALSE(session::KillProcesses(name));
    std::vector<QProcess*> probes { &launch(), &launch(), &launch() };

    EXPECT_EQ(session::CountProcesses(name), 3);
    EXPECT_EQ(session::CountProcesses(name.toUpper()), 3);
    EXPECT_EQ(session::CountProcesses(path), 3);
    // The name has 24 characters; its first 15, the prefix and three random digits, must not
    // match.
    EXPECT_EQ(session::CountProcesses(name.left(15)), 0);

    EXPECT_TRUE(session::KillProcesses(name));
    for (QProcess* probe : probes) {
        ASSERT_TRUE(probe->waitForFinished(5000));
        // Ended by a signal, not by a normal exit as after closed input.
        EXPECT_EQ(probe->exitStatus(), QProcess::CrashExit);
    }
    EXPECT_EQ(session::CountProcesses(name), 0);
}

TEST_F(LxProcessesTest, AProcessThatIgnoresTheRequestIsKilled)
{
    QProcess& stubborn = launch();
    // Wait for the reply, so the request is already being ignored when KillProcesses sends it.
    ASSERT_EQ(ask(stubborn, "ignore-term"), QStringLiteral("ok"));

    EXPECT_TRUE(session::KillProcesses(name));
    ASSERT_TRUE(stubborn.waitForFinished(5000));
    EXPECT_EQ(stubborn.exitStatus(), QProcess::CrashExit);
}

} // namespace
