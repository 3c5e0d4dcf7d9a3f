/*
 * Reruns the current gtest case in a child process whose private mount namespace holds a tiny
 * tmpfs. An environment variable carries the folder to the child: there smallDiskFolder() is not
 * empty, so the test does its work instead of starting yet another child.
 */
#include "tests/support/SmallDisk.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

const QString kFolderVariable = QStringLiteral("ORVAN_TEST_SMALL_DISK");
constexpr int kChildLimitMs = 120 * 1000;

} // namespace

QString smallDiskFolder()
{
    return qEnvironmentVariable(kFolderVariable.toLatin1().constData());
}

// The shell receives folder, program and filter as $0, $1 and $2, so their characters need no
// escaping, and exec makes the test's exit code that of the shell.
void runCurrentTestOnSmallDisk()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter
        = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kFolderVariable, mountPoint.path());
    // Declared after mountPoint, so that on an early return the child is killed before the folder
    // is removed.
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The mount lives as long as the namespace, which ends with the child.
    child.start(QStringLiteral("unshare"),
        { QStringLiteral("-rm"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o size=64k orvan-small-disk \"$0\" && exec \"$1\" \"--gtest_filter=$2\""),
            mountPoint.path(), QCoreApplication::applicationFilePath(), filter });
    ASSERT_TRUE(child.waitForStarted()) << child.errorString().toStdString();
    const bool finished = child.waitForFinished(kChildLimitMs);
    const QByteArray output = child.readAll();
    ASSERT_TRUE(finished) << "the test on the small disk did not end:\n" << output.toStdString();
    // exitCode() means something only after a normal exit, so a crash is ruled out first.
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the test on the small disk failed:\n"
        << output.toStdString();
    // A filter that matched nothing passes too: the child must have run this very test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}

} // namespace testsupport
