#include "client/LxMainUtils.h"
#include "tests/support/ArgumentProbeReport.h"
#include "tests/support/DesktopPrograms.h"
#include "tests/support/RecordingLauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using platform::shell::Launch;
using testsupport::RecordingLauncher;

// Caught by a handler of the test, so that no file manager or program starts.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class OpenLocalFileTest : public ::testing::Test
{
protected:
    // A text file whose name a shell or a desktop entry's command line would split or unquote.
    QString awkwardFile() const
    {
        const QString folder = m_dir.filePath(QStringLiteral("my files"));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/the \"final\" report's copy; 50% & more.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text\n");
        return path;
    }
    QString reportPath() const { return m_dir.filePath(QStringLiteral("report.json")); }

    QTemporaryDir m_dir;
};

TEST_F(OpenLocalFileTest, TheDefaultProgramGetsTheFileAsOneArgumentAndItsPidIsReturned)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.registerDefault(QStringLiteral("orvan-test-editor"), testsupport::argumentProbePath(),
        { reportPath() }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    const QString file = awkwardFile();
    UrlCatcher desktop;

    const Launch launch = OpenLocalFile(file, false);
    const qint64 pid = launch.pid;

    const std::optional<testsupport::ProbeReport> report = testsupport::waitForProbeReport(reportPath());
    ASSERT_TRUE(report);
    EXPECT_TRUE(launch.started());
    EXPECT_GT(pid, 0);
    EXPECT_EQ(report->pid, pid);
    EXPECT_EQ(report->arguments, QStringList { file });
    EXPECT_TRUE(desktop.urls.isEmpty());
}

// Handed to the desktop, such a file would show nothing: the caller is told, to tell the user.
TEST_F(OpenLocalFileTest, WithoutADefaultProgramTheCallerIsToldAndTheDesktopNotAsked)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.isValid()) << programs.errorString().toStdString();
    const QString file = awkwardFile();
    UrlCatcher desktop;

    const Launch launch = OpenLocalFile(file, false);
    EXPECT_EQ(launch.outcome, Launch::Outcome::NoDefaultProgram);
    EXPECT_EQ(launch.pid, 0);
    EXPECT_TRUE(desktop.urls.isEmpty());
}

TEST(OpenLocalFileChoices, ChoosingGoesToTheDesktopAndAFailedStartOpensNothing)
{
    using Kind = RecordingLauncher::Kind;
    using Calls = std::vector<RecordingLauncher::Call>;
    const QString file = QStringLiteral("/tmp/a b.txt");
    for (const bool desktopTakesIt : { true, false }) {
        RecordingLauncher launcher;
        launcher.openUrlAnswer = desktopTakesIt;
        const Launch launch = OpenLocalFile(file, true);
        EXPECT_EQ(launch.outcome, desktopTakesIt ? Launch::Outcome::Started : Launch::Outcome::Failed);
        EXPECT_EQ(launch.pid, 0);
        const Calls expected { { .kind = Kind::OpenUrl, .url = QUrl::fromLocalFile(file) } };
        EXPECT_EQ(launcher.calls(), expected);
    }
    {
        RecordingLauncher launcher;
        launcher.defaultProgramAnswer
            = { Launch::Outcome::Failed, 0, QStringLiteral("editor %f"), QStringLiteral("no such file") };
        const Launch launch = OpenLocalFile(file, false);
        EXPECT_EQ(launch.outcome, Launch::Outcome::Failed);
        EXPECT_EQ(launch.pid, 0);
        const Calls expected { { .kind = Kind::OpenWithDefaultProgram, .filePath = file } };
        EXPECT_EQ(launcher.calls(), expected);
    }
}

} // namespace

#include "OpenLocalFileTest.moc"
