/*
 * Checks how client::OpenLocalFile starts a program for a file and what it tells its caller. The
 * fixture's tests register a real probe program, which reports its pid and arguments through a
 * JSON file. The other tests use a recording launcher with preset answers, so that choosing,
 * cancelling and failing can be followed call by call without starting anything. Neither the
 * launcher nor the dialog service is handed to OpenLocalFile, so both must exist before it is
 * called. An empty result stands for a cancelled choice; otherwise the Launch carries the outcome
 * and the pid.
 */
#include "client/MainRoutines.h"
#include "tests/support/ArgumentProbeReport.h"
#include "tests/support/DesktopPrograms.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScriptedDialogService.h"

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
    // Qt looks up the slot "open" by its name at run time, so renaming it would break the catcher
    // without a compile error.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler is registered for the whole process, so it is taken back before another test
    // runs.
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
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(QDir().mkpath(folder));
        // Blanks, quotes, the apostrophe, ";" and "&" matter to a shell, and "%" begins a field
        // code in a desktop entry's command line.
        const QString path = folder + QStringLiteral("/the \"final\" report's copy; 50% & more.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when the QFile goes out of scope, so the text is on disk before a
        // program is started.
        file.write("plain text\n");
        return path;
    }
    QString reportPath() const { return m_dir.filePath(QStringLiteral("report.json")); }

    QTemporaryDir m_dir;
};

TEST_F(OpenLocalFileTest, TheDefaultProgramGetsTheFileAsOneArgumentAndItsPidIsReturned)
{
    testsupport::DesktopPrograms programs;
    // The probe is given the report path as an argument of its own, yet its report is expected to
    // list only the file.
    ASSERT_TRUE(programs.registerDefault(QStringLiteral("orvan-test-editor"), testsupport::argumentProbePath(),
        { reportPath() }, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    const QString file = awkwardFile();
    UrlCatcher desktop;

    const std::optional<Launch> launch = client::OpenLocalFile(file, false);
    ASSERT_TRUE(launch);
    const qint64 pid = launch->pid;

    // The probe is a separate process and may still be starting when OpenLocalFile returns, so its
    // report has to be waited for.
    const std::optional<testsupport::ProbeReport> report = testsupport::waitForProbeReport(reportPath());
    ASSERT_TRUE(report);
    EXPECT_TRUE(launch->started());
    EXPECT_GT(pid, 0);
    // Equal pids mean that the caller holds the process that got the file, not a helper that
    // started it.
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

    const std::optional<Launch> launch = client::OpenLocalFile(file, false);
    ASSERT_TRUE(launch);
    // This outcome is kept apart from Failed, and the result is not empty, so the caller can tell
    // it from a cancelled choice as well.
    EXPECT_EQ(launch->outcome, Launch::Outcome::NoDefaultProgram);
    EXPECT_EQ(launch->pid, 0);
    EXPECT_TRUE(desktop.urls.isEmpty());
}

// With a program to choose, the user picks among the desktop's programs for the type (the default first); the
// chosen one is started and watched, a cancelled choice starts nothing, and a type without programs goes to the
// desktop as a file without a default program does.
TEST(OpenLocalFileChoices, TheChosenProgramOpensTheFile)
{
    using Kind = RecordingLauncher::Kind;
    using Calls = std::vector<RecordingLauncher::Call>;
    // The file need not exist, since the launcher only records. The chooser's text below shows its
    // bare name, while the launcher gets the full path.
    const QString file = QStringLiteral("/tmp/a b.txt");
    const QList<platform::shell::Program> programs {
        { QStringLiteral("editor.desktop"), QStringLiteral("Editor"), QStringLiteral("accessories-text-editor") },
        { QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), QStringLiteral("/icons/viewer.png") },
    };
    {
        RecordingLauncher launcher;
        launcher.programsAnswer = programs;
        testsupport::ScriptedDialogService dialogs;
        // Index 1 is the second program, so the call expected below carries the id
        // "viewer.desktop".
        dialogs.answerChoice(1);
        const std::optional<Launch> launch = client::OpenLocalFile(file, true);
        ASSERT_TRUE(launch);
        EXPECT_TRUE(launch->started());
        EXPECT_EQ(launch->pid, 4713);
        // Fields not named here keep their defaults, so the comparison also proves that no URL was
        // passed.
        const Calls expected { { .kind = Kind::ProgramsFor, .filePath = file },
            { .kind = Kind::OpenWithProgram, .filePath = file, .programId = QStringLiteral("viewer.desktop") } };
        EXPECT_EQ(launcher.calls(), expected);
        ASSERT_EQ(dialogs.calls().size(), 1u);
        const testsupport::ScriptedDialogService::Call& chooser = dialogs.calls()[0];
        EXPECT_EQ(chooser.caption, QStringLiteral("Open with"));
        EXPECT_EQ(chooser.text, QStringLiteral("Choose the program to open \"a b.txt\" with:"));
        // The items hold names and icons but no ids, so the index chosen has to lead back into the
        // launcher's list; both must keep the same order.
        const QList<foundation::ChoiceItem> items { { QStringLiteral("Editor"),
                                                        QStringLiteral("accessories-text-editor") },
            { QStringLiteral("Viewer"), QStringLiteral("/icons/viewer.png") } };
        EXPECT_EQ(chooser.items, items);
        EXPECT_EQ(chooser.index, 0);
    }
    {
        RecordingLauncher launcher;
        launcher.programsAnswer = programs;
        testsupport::ScriptedDialogService dialogs;
        dialogs.cancelChoice();
        // Cancelling gives an empty result, and the list of calls shows that only the programs
        // were asked for.
        EXPECT_FALSE(client::OpenLocalFile(file, true));
        const Calls expected { { .kind = Kind::ProgramsFor, .filePath = file } };
        EXPECT_EQ(launcher.calls(), expected);
    }
    // With programsAnswer left unset there is nothing to choose from, so the URL goes to the
    // desktop. Its yes or no becomes Started or Failed, and the pid is 0 either way because no
    // process is known.
    for (const bool desktopTakesIt : { true, false }) {
        RecordingLauncher launcher;
        launcher.openUrlAnswer = desktopTakesIt;
        testsupport::ScriptedDialogService dialogs;
        const std::optional<Launch> launch = client::OpenLocalFile(file, true);
        ASSERT_TRUE(launch);
        EXPECT_EQ(launch->outcome, desktopTakesIt ? Launch::Outcome::Started : Launch::Outcome::Failed);
        EXPECT_EQ(launch->pid, 0);
        const Calls expected { { .kind = Kind::ProgramsFor, .filePath = file },
            { .kind = Kind::OpenUrl, .url = QUrl::fromLocalFile(file) } };
        EXPECT_EQ(launcher.calls(), expected);
    }
}

TEST(OpenLocalFileChoices, AFailedStartOpensNothing)
{
    using Kind = RecordingLauncher::Kind;
    using Calls = std::vector<RecordingLauncher::Call>;
    const QString file = QStringLiteral("/tmp/a b.txt");
    {
        RecordingLauncher launcher;
        launcher.defaultProgramAnswer
            = { Launch::Outcome::Failed, 0, QStringLiteral("editor %f"), QStringLiteral("no such file") };
        const std::optional<Launch> launch = client::OpenLocalFile(file, false);
        ASSERT_TRUE(launch);
        EXPECT_EQ(launch->outcome, Launch::Outcome::Failed);
        EXPECT_EQ(launch->pid, 0);
        // A single recorded call proves that a failed default program leads neither to the desktop
        // nor to another program.
        const Calls expected { { .kind = Kind::OpenWithDefaultProgram, .filePath = file } };
        EXPECT_EQ(launcher.calls(), expected);
    }
    {
        RecordingLauncher launcher;
        launcher.programsAnswer = { { QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"), QString() } };
        launcher.programAnswer = { Launch::Outcome::Failed, 0, QStringLiteral("viewer %f"), QStringLiteral("gone") };
        testsupport::ScriptedDialogService dialogs;
        dialogs.answerChoice(0);
        const std::optional<Launch> launch = client::OpenLocalFile(file, true);
        ASSERT_TRUE(launch);
        EXPECT_EQ(launch->outcome, Launch::Outcome::Failed);
        // The two calls are the query for programs and the one failed start; a third would mean a
        // second attempt by another way.
        EXPECT_EQ(launcher.calls().size(), 2u);
    }
}

} // namespace

#include "OpenLocalFileTest.moc"
