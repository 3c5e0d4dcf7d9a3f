/*
 * Tests starting programs and opening files by running a real probe program and comparing its
 * report with the returned Launch. The report path is passed as the probe's first argument, and
 * the report holds the probe's pid, working folder and remaining arguments. Tests that open files
 * first register desktop entries with the probe as their command; where nothing may start, they
 * check the outcome and mostly also that no report file exists. Opening addresses and the
 * recording launcher are checked inside the test process, without the probe.
 */
#include "platform/shell/Launcher.h"
#include "platform/shell/SystemLauncher.h"

#include "tests/support/ArgumentProbeReport.h"
#include "tests/support/DesktopPrograms.h"
#include "tests/support/RecordingLauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <utility>

#include <gtest/gtest.h>

using platform::shell::Launch;
using platform::shell::SystemLauncher;

namespace {

// Gives a test a fresh folder and a real launcher. Both path helpers build awkward names, so a
// test that uses them checks the quoting along the way.
class LauncherTest : public ::testing::Test
{
protected:
    // Its name needs quoting in a desktop entry's command too.
    QString reportPath() const { return m_dir.filePath(QStringLiteral("probe's report \"$1\" 100%.json")); }

    // A file with a name that a shell or a desktop entry's command would split or unquote.
    QString awkwardFile() const
    {
        const QString folder = m_dir.filePath(QStringLiteral("my files"));
        QDir().mkpath(folder);
        // In a desktop entry's command a percent sign begins a field code, and in a shell $HOME,
        // the semicolon and the ampersand have meanings of their own. If the name passed through
        // either one unprotected, the probe would report something other than this path.
        const QString path = folder + QStringLiteral("/it's a \"quoted\" name; $HOME & 100%.txt");
        QFile file(path);
        // Not an ASSERT, because those can be used only in functions that return void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text\n");
        return path;
    }

    QTemporaryDir m_dir;
    SystemLauncher m_launcher;
};

TEST_F(LauncherTest, StartsAProgramWithEachArgumentAsGivenInItsFolder)
{
    const QString folder = m_dir.filePath(QStringLiteral("work folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The empty string checks that an argument without text is not dropped. A shell would replace
    // $HOME, end the command at the semicolon and expand the star.
    const QStringList arguments { QStringLiteral("two words"), QStringLiteral("\"quoted\""), QString(),
        QStringLiteral("$HOME;*") };

    // The report path goes first and is missing from the reported arguments, so the comparison
    // below is with the four others alone.
    const Launch launch
        = m_launcher.startProgram(testsupport::argumentProbePath(), QStringList { reportPath() } + arguments, folder);

    ASSERT_TRUE(launch.started()) << launch.error.toStdString();
    const std::optional<testsupport::ProbeReport> report = testsupport::waitForProbeReport(reportPath());
    ASSERT_TRUE(report);
    // The probe reports its own pid. The two would differ if the launcher returned that of a shell
    // or helper in between.
    EXPECT_EQ(report->pid, launch.pid);
    // The temporary folder may be reached through a symbolic link, while a process sees its
    // working folder with links resolved.
    EXPECT_EQ(report->workingFolder, QDir(folder).canonicalPath());
    EXPECT_EQ(report->arguments, arguments);
}

TEST_F(LauncherTest, AProgramThatCannotStartIsAFailureWithItsReason)
{
    struct Case
    {
        const char* why;
        QString program;
        QString folder;
    };
    const std::vector<Case> cases {
        { "no such program", m_dir.filePath(QStringLiteral("missing")), QString() },
        { "no such working folder", testsupport::argumentProbePath(), m_dir.filePath(QStringLiteral("gone")) },
    };
    for (const Case& c : cases) {
        const Launch launch = m_launcher.startProgram(c.program, { reportPath() }, c.folder);
        EXPECT_EQ(launch.outcome, Launch::Outcome::Failed) << c.why;
        EXPECT_EQ(launch.pid, 0) << c.why;
        EXPECT_FALSE(launch.error.isEmpty()) << c.why;
    }
    // In the second case the program itself could be started, so a report here would mean that it
    // ran in some other folder.
    EXPECT_FALSE(QFile::exists(reportPath()));
}

TEST_F(LauncherTest, OpensAFileInItsDefaultProgramAsOneArgumentAndTellsItsPid)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.registerDefault(QStringLiteral("orvan-probe"), testsupport::argumentProbePath(),
        { reportPath() }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    const QString file = awkwardFile();

    // The registered command already carries the report path, and the file is added to it. The
    // probe should therefore report exactly one argument, however many spaces and quotes the name
    // contains.
    const Launch launch = m_launcher.openWithDefaultProgram(file);

    ASSERT_TRUE(launch.started()) << launch.error.toStdString();
    EXPECT_TRUE(launch.program.contains(QLatin1String("orvan_argument_probe"))) << launch.program.toStdString();
    const std::optional<testsupport::ProbeReport> report = testsupport::waitForProbeReport(reportPath());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->arguments, QStringList { file });
    EXPECT_GT(launch.pid, 0);
    EXPECT_EQ(report->pid, launch.pid);
}

// The chooser's list comes from the desktop's registry: the default first, then the others with their names and
// icons; the chosen one is started as the default is.
TEST_F(LauncherTest, ListsTheProgramsForAFilesTypeDefaultFirstAndStartsTheChosenOne)
{
    // The two programs report to different files, so the report that appears tells which of them
    // was started.
    const QString viewerReport = m_dir.filePath(QStringLiteral("viewer.json"));
    const QString icon = m_dir.filePath(QStringLiteral("viewer.png"));
    testsupport::DesktopPrograms programs;
    // Registered first, and so first among the type's programs, but not the default.
    ASSERT_TRUE(programs.registerProgram(QStringLiteral("orvan-viewer"), QStringLiteral("Plain Viewer"), icon,
        testsupport::argumentProbePath(), { viewerReport }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    ASSERT_TRUE(programs.registerDefault(QStringLiteral("orvan-editor"), testsupport::argumentProbePath(),
        { reportPath() }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    const QString file = awkwardFile();

    // The editor comes first although it was registered second, because it is the default. It was
    // registered without a display name or icon, so its name is the id without ".desktop" and its
    // icon is empty.
    const QList<platform::shell::Program> expected {
        { QStringLiteral("orvan-editor.desktop"), QStringLiteral("orvan-editor"), QString() },
        { QStringLiteral("orvan-viewer.desktop"), QStringLiteral("Plain Viewer"), icon },
    };
    EXPECT_EQ(m_launcher.programsFor(file), expected);
    // A file that does not exist gives an empty list, even though programs for text files are
    // registered.
    EXPECT_TRUE(m_launcher.programsFor(m_dir.filePath(QStringLiteral("missing.txt"))).isEmpty());

    // The program is chosen by its id as the list gives it, with the ".desktop" ending.
    const Launch launch = m_launcher.openWithProgram(file, QStringLiteral("orvan-viewer.desktop"));

    ASSERT_TRUE(launch.started()) << launch.error.toStdString();
    const std::optional<testsupport::ProbeReport> report = testsupport::waitForProbeReport(viewerReport);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->arguments, QStringList { file });
    EXPECT_GT(launch.pid, 0);
    EXPECT_EQ(report->pid, launch.pid);
    // The default program must not have been started along with the chosen one.
    EXPECT_FALSE(QFile::exists(reportPath()));
}

TEST_F(LauncherTest, AnUnknownProgramOrAMissingFileIsAFailedChoice)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.registerProgram(QStringLiteral("orvan-viewer"), QStringLiteral("Plain Viewer"), QString(),
        testsupport::argumentProbePath(), { reportPath() }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    const QString file = awkwardFile();

    // Each pair has one thing wrong: first an existing file with an unknown program, then a known
    // program with a missing file. Neither failure can thus hide the other.
    for (const auto& [path, program] : { std::pair(file, QStringLiteral("orvan-missing.desktop")),
             std::pair(m_dir.filePath(QStringLiteral("missing.txt")), QStringLiteral("orvan-viewer.desktop")) }) {
        const Launch launch = m_launcher.openWithProgram(path, program);
        EXPECT_EQ(launch.outcome, Launch::Outcome::Failed) << program.toStdString();
        EXPECT_EQ(launch.pid, 0);
        EXPECT_FALSE(launch.error.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(reportPath()));
}

TEST_F(LauncherTest, AFileWithoutADefaultProgramStartsNothing)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.isValid()) << programs.errorString().toStdString();

    const Launch launch = m_launcher.openWithDefaultProgram(awkwardFile());

    // The file exists and no program was registered for it, so this outcome is kept apart from
    // Failed: the file is fine, and only the program is lacking.
    EXPECT_EQ(launch.outcome, Launch::Outcome::NoDefaultProgram);
    EXPECT_EQ(launch.pid, 0);
}

TEST_F(LauncherTest, AMissingFileIsAFailureNotAMissingProgram)
{
    testsupport::DesktopPrograms programs;
    ASSERT_TRUE(programs.registerDefault(QStringLiteral("orvan-probe"), testsupport::argumentProbePath(),
        { reportPath() }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();

    // A default for text files is registered, which leaves the missing file as the only reason to
    // fail. NoDefaultProgram would wrongly send a caller looking for a program.
    const Launch launch = m_launcher.openWithDefaultProgram(m_dir.filePath(QStringLiteral("missing.txt")));

    EXPECT_EQ(launch.outcome, Launch::Outcome::Failed);
    EXPECT_FALSE(launch.error.isEmpty());
    EXPECT_FALSE(QFile::exists(reportPath()));
}

// Caught by a handler of our own, so that no browser or file manager starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of arrival, which the test compares as well.
    QList<QUrl> urls;
public slots:
    // Has to be a slot: QDesktopServices finds the handler by its name through the meta-object.
    // That is also why the class needs Q_OBJECT and why the moc output is included at the end.
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(LauncherTest, HandsAddressesAndFilesToTheDesktop)
{
    UrlCatcher catcher;
    for (const char* scheme : { "https", "file" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    const QList<QUrl> urls { QUrl(QStringLiteral("https://example.com/a?b=c d")),
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a file.txt"))) };

    for (const QUrl& url : urls)
        EXPECT_TRUE(m_launcher.openUrl(url));

    // The handlers apply to the whole process and refer to the catcher, so they must be removed
    // before it is destroyed. The checks above are EXPECTs, which do not leave the test early and
    // skip this step.
    for (const char* scheme : { "https", "file" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_EQ(catcher.urls, urls);
}

TEST(RecordingLauncherTest, InstallsItselfForItsLifetimeAndRecordsWithoutStarting)
{
    // Noted before the recorder exists, to be compared with the instance in use after it has gone.
    platform::shell::Launcher* system = &platform::shell::Launcher::instance();
    {
        testsupport::RecordingLauncher recorder;
        // Prepared before the call: openWithDefaultProgram() below has to return this outcome.
        recorder.defaultProgramAnswer = { Launch::Outcome::NoDefaultProgram, 0, {}, {} };
        platform::shell::Launcher& launcher = platform::shell::Launcher::instance();
        // Stops the test if the recorder is not in place, because the calls below would otherwise
        // reach the real launcher.
        ASSERT_EQ(&launcher, &recorder);

        // The test prepares no answer for startProgram(), so 4711 is the pid the recorder gives of
        // its own accord.
        EXPECT_EQ(
            launcher.startProgram(QStringLiteral("/bin/editor"), { QStringLiteral("a b") }, QStringLiteral("/tmp")).pid,
            4711);
        EXPECT_EQ(
            launcher.openWithDefaultProgram(QStringLiteral("/tmp/x.txt")).outcome, Launch::Outcome::NoDefaultProgram);

        using Kind = testsupport::RecordingLauncher::Kind;
        // The calls are expected in the order they were made. Fields not named here keep their
        // default values.
        const std::vector<testsupport::RecordingLauncher::Call> expected {
            { .kind = Kind::StartProgram,
                .program = QStringLiteral("/bin/editor"),
                .arguments = { QStringLiteral("a b") },
                .workingFolder = QStringLiteral("/tmp") },
            { .kind = Kind::OpenWithDefaultProgram, .filePath = QStringLiteral("/tmp/x.txt") },
        };
        EXPECT_EQ(recorder.calls(), expected);
    }
    // The inner block has ended and the recorder is destroyed, so the launcher from before must be
    // back for whatever runs next.
    EXPECT_EQ(&platform::shell::Launcher::instance(), system);
}

} // namespace

#include "LauncherTest.moc"
