/*
 * Follows a shortcut file through its whole life: it is written with a user, a file name and a
 * folder, read back, turned into a password question, and ends in a login and an opened file. The
 * first half needs no server; a recording window stands at the end of LoginFromShortcut and notes
 * what it was asked to do. The second half puts the real login, view switching and file listing
 * behind the same two window calls and checks the server's command log and files. Dialog answers
 * are queued in the order in which the questions will come. The tests of the desktop folder read
 * and write under the folders named by the HOME and XDG environment variables.
 */
#include "client/FileListing.h"
#include "client/FileTransfers.h"
#include "client/LoginFlow.h"
#include "client/LxShortcut.h"
#include "client/LxUserData.h"
#include "client/MainSession.h"
#include "client/ViewSwitching.h"
#include "foundation/ProgramObjects.h"
#include "session/AppMonitor.h"
#include "tests/client/FakeMainWindow.h"
#include "tests/support/DesktopPrograms.h"
#include "tests/support/EventWait.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// Desktop shortcut files: writing and reading them, the desktop folder, the file list's action, and the login from
// a shortcut against the emulator behind the relay.

namespace {

using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;

// The account's home folder as the server names it; shortcuts store their folder relative to it.
const QString kHome = QStringLiteral("/users/alice");

// The window's two calls, recorded.
class RecordingShortcutWindow : public client::ShortcutWindow
{
public:
    // Reports success whatever it is given, so the flow goes on to OpenFileAt and both calls can
    // be checked together.
    bool Login(const QString& UserName, const QString& Password, quint8& Reason) override
    {
        calls.append(QStringLiteral("Login ") + UserName + QLatin1Char(' ') + Password);
        Reason = 0;
        return true;
    }
    // The suffix "shown" is added only when ShowFolder is set, so the recorded text also checks
    // that flag.
    void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) override
    {
        calls.append(QStringLiteral("OpenFileAt ") + FileName + QStringLiteral(" in ") + Folder
            + (ShowFolder ? QStringLiteral(" shown") : QString()));
    }

    QStringList calls;
};

// An empty list of calls also marks a file that must be refused; the test picks the dialog answer
// and the expected message by it.
struct ReadCase : NamedCase
{
    QByteArray content;
    // The window's calls after the password "pw"; none when the file is refused.
    QStringList calls;
    // The caption and prompt of the password question.
    QString caption {};
    // Defaults to empty so that refused cases can leave it out: they never get to the password
    // question.
    QString prompt {};
};

class ReadShortcut : public ::testing::TestWithParam<ReadCase>
{
protected:
    QTemporaryDir folder;
    // LoginFromShortcut is not handed this object, yet its dialogs arrive here, so it must exist
    // before the call.
    ScriptedDialogService dialogs;
    RecordingShortcutWindow window;
};

TEST_P(ReadShortcut, GivesTheWindowTheUserTheFileAndItsFolder)
{
    const ReadCase& test = GetParam();
    const QString file = folder.filePath(QStringLiteral("x.nsc"));
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(file, test.content));
    // A refused file raises a message to be confirmed, an accepted one a password question.
    // Exactly one answer is queued for either.
    if (test.calls.isEmpty())
        dialogs.answer(foundation::mrOk);
    else
        dialogs.answerInput(QStringLiteral("pw"));

    EXPECT_EQ(LoginFromShortcut(window, file), !test.calls.isEmpty());

    EXPECT_EQ(window.calls, test.calls);
    // One dialog in all: a bad file is refused without the password being asked for first.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    const ScriptedDialogService::Call& call = dialogs.calls()[0];
    if (test.calls.isEmpty()) {
        // The text is recorded as the unfilled pattern, with its argument kept apart.
        EXPECT_EQ(call.text, QStringLiteral("Error reading \"%s\"!"));
        EXPECT_EQ(call.arg1, file);
        return;
    }
    EXPECT_EQ(call.kind, ScriptedDialogService::Kind::Input);
    EXPECT_EQ(call.caption, test.caption);
    EXPECT_EQ(call.text, test.prompt);
    // The typed password must be masked.
    EXPECT_EQ(call.passwordChar, QLatin1Char('*'));
}

// Shared by the cases that write the same folder in different ways: the server form, the display
// form and the form with "." segments.
const QStringList kReportInSub { QStringLiteral("Login alice pw"),
    QStringLiteral("OpenFileAt report.txt in /_mymusic_/sub shown") };

// Folder names are brought to one form: "My Music/sub" becomes "/_mymusic_/sub", "/Docs/" loses
// its last slash, and no path gives "/". Climbing is judged along the way: in "Docs/../../bob" the
// first ".." returns to the home folder and the second would leave it, so the file is refused. The
// byte e9 alone is not valid UTF-8 and is read as Windows-1252. The letters after \xe9 and \x7f
// are escaped too, because a or E would otherwise be taken as a further hex digit.
INSTANTIATE_TEST_SUITE_P(Files, ReadShortcut,
    ::testing::Values(
        ReadCase { { "ServerForm" }, "[shortcut]\nusername=alice\nfilename=report.txt\npath=_mymusic_/sub\n",
            kReportInSub, QStringLiteral("report.txt"), QStringLiteral("Enter password for account \"alice\"") },
        // As the Windows client wrote it: display names, CR LF.
        ReadCase { { "DisplayFormFromWindows" },
            "[shortcut]\r\nusername=alice\r\nfilename=report.txt\r\npath=My Music/sub\r\n", kReportInSub,
            QStringLiteral("report.txt"), QStringLiteral("Enter password for account \"alice\"") },
        ReadCase { { "NoPathIsTheHomeFolder" }, "[shortcut]\nusername=alice\nfilename=a.txt\n",
            { QStringLiteral("Login alice pw"), QStringLiteral("OpenFileAt a.txt in / shown") },
            QStringLiteral("a.txt"), QStringLiteral("Enter password for account \"alice\"") },
        ReadCase { { "Windows1252" }, "[shortcut]\nusername=b\xe9\x61\nfilename=caf\xe9.txt\npath=/Docs/\n",
            { QStringLiteral("Login b\u00e9a pw"), QStringLiteral("OpenFileAt caf\u00e9.txt in /Docs shown") },
            QStringLiteral("caf\u00e9.txt"), QStringLiteral("Enter password for account \"b\u00e9a\"") },
        ReadCase { { "DotSegmentsDropped" },
            "[shortcut]\nusername=alice\nfilename=report.txt\npath=./_mymusic_/./sub\n", kReportInSub,
            QStringLiteral("report.txt"), QStringLiteral("Enter password for account \"alice\"") },
        // A name or a folder that would leave the account's folders, and files that name nobody or nothing.
        ReadCase { { "NameOutsideItsFolder" }, "[shortcut]\nusername=alice\nfilename=../secret.txt\n", {} },
        ReadCase { { "FolderAboveTheHome" }, "[shortcut]\nusername=alice\nfilename=a.txt\npath=../..\n", {} },
        ReadCase { { "FolderClimbingOutOfASubFolder" },
            "[shortcut]\nusername=alice\nfilename=a.txt\npath=Docs/../../bob\n", {} },
        ReadCase { { "NoUser" }, "[shortcut]\nfilename=a.txt\n", {} },
        ReadCase { { "NotAShortcut" }, "\x7f\x45LF\x02\x01\x01", {} }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(LoginFromShortcut, AMissingFileOrNoPasswordLogsNobodyIn)
{
    const QTemporaryDir folder;
    ScriptedDialogService dialogs;
    RecordingShortcutWindow window;
    const QString missing = folder.filePath(QStringLiteral("gone.nsc"));
    dialogs.answer(foundation::mrOk);
    // A missing file has its own message, different from the one for a file that cannot be
    // understood.
    EXPECT_FALSE(LoginFromShortcut(window, missing));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("File \"%s\" not found"));
    EXPECT_EQ(dialogs.calls()[0].arg1, missing);
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Custom);

    const QString file = folder.filePath(QStringLiteral("a.nsc"));
    // A valid file, so the missing password is the one reason left for the two refusals below.
    ASSERT_TRUE(WriteShortcutFile(file, QStringLiteral("alice"), QStringLiteral("a.txt"), QString()));
    dialogs.cancelInput();
    EXPECT_FALSE(LoginFromShortcut(window, file));
    // An empty password counts as none, just like a cancelled question; neither may reach the
    // window's Login.
    dialogs.answerInput(QString());
    EXPECT_FALSE(LoginFromShortcut(window, file));
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST(WriteShortcutFile, WritesTheThreeKeysAndReportsAFailedWrite)
{
    const QTemporaryDir folder;
    ScriptedDialogService dialogs;
    const QString file = folder.filePath(QStringLiteral("caf\u00e9.txt.nsc"));
    // Longer than the new content, so leftovers would show at the end if the file were overwritten
    // without being cut first.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(file, "an older shortcut of the same name, longer than the new"));
    ASSERT_TRUE(WriteShortcutFile(
        file, QStringLiteral("alice"), QStringLiteral("caf\u00e9.txt"), QStringLiteral("_mymusic_/sub")));
    // Names are written as UTF-8 (é becomes c3 a9) with plain LF line ends, and the folder is
    // stored as given, without a leading slash.
    EXPECT_EQ(testsupport::readFile(file),
        QByteArray("[shortcut]\nusername=alice\nfilename=caf\xc3\xa9.txt\npath=_mymusic_/sub\n"));
    EXPECT_TRUE(dialogs.calls().empty());

    // A folder that cannot hold it, also for root: its "folder" is a file. A line break cannot be held either.
    const QString unwritable = file + QStringLiteral("/x.nsc");
    // One answer for each of the two failing writes that follow.
    dialogs.answer(foundation::mrOk);
    dialogs.answer(foundation::mrOk);
    EXPECT_FALSE(WriteShortcutFile(unwritable, QStringLiteral("alice"), QStringLiteral("x"), QString()));
    // Written as it is, this name would put a second line "username=mallory" into the file. The
    // write is refused before the file is created, which the last check confirms.
    EXPECT_FALSE(WriteShortcutFile(folder.filePath(QStringLiteral("y.nsc")), QStringLiteral("alice"),
        QStringLiteral("y\nusername=mallory"), QString()));
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Error creating \"%s\"!"));
    EXPECT_EQ(dialogs.calls()[0].arg1, unwritable);
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Custom);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("y.nsc"))));
}

// --- the shell folders

TEST(GetShellFolder, TheDesktopFollowsTheUsersFoldersFile)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/');
    // Must be checked before the folders file is written further down. The result ends in a slash,
    // so a file name can be appended directly.
    EXPECT_EQ(GetShellFolder(0), home + QStringLiteral("/Desktop/"));
    const struct
    {
        // The number passed to GetShellFolder. An index with no counterpart, or one outside the
        // range such as -1, gives an empty string and not some default folder.
        int index;
        QString folder;
    } cases[] = {
        { 4, home + QStringLiteral("/Documents/") },
        { 5, data },
        { 16, data },
        { 19, QDir::tempPath() + QLatin1Char('/') },
        // Windows folders this system does not have.
        { 1, QString() },
        { 6, QString() },
        { 17, QString() },
        { 26, QString() },
        { -1, QString() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetShellFolder(c.index), c.folder) << c.index;

    // $HOME has to be expanded, and the value already ends in a slash, so the result must not get
    // a second one.
    ASSERT_NO_FATAL_FAILURE(
        testsupport::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Skrivbord/\"\n"));
    EXPECT_EQ(GetShellFolder(0), home + QStringLiteral("/Skrivbord/"));
}

TEST(DesktopShortcutEnabled, OnlyForOnePlainFileInTheFileList)
{
    const TFileFoundData file(QStringLiteral("a.txt"), false, 1, 0);
    const TFileFoundData folder(QStringLiteral("Docs"), true, 4096, 0);
    // The folder flag is false here, so the parent row can be recognised by its name alone.
    const TFileFoundData up(QStringLiteral(".."), false, 0, 0);
    const struct
    {
        const char* name;
        // View 2 is the file list. The same single file that is accepted there is refused in views
        // 4 and 6.
        quint8 view;
        session::TFileFoundList rows;
        bool enabled;
    } cases[] = {
        { "one file", 2, { file }, true },
        { "a folder", 2, { folder }, false },
        { "the parent row", 2, { up }, false },
        { "the parent row and a file", 2, { up, file }, false },
        { "two files", 2, { file, TFileFoundData(QStringLiteral("b.txt"), false, 1, 0) }, false },
        { "nothing", 2, {}, false },
        { "the web files view", 6, { file }, false },
        { "the search view", 4, { file }, false },
        { "a name with a slash", 2, { TFileFoundData(QStringLiteral("../../x"), false, 1, 0) }, false },
        { "a dot", 2, { TFileFoundData(QStringLiteral("."), false, 1, 0) }, false },
        { "an empty name", 2, { TFileFoundData(QString(), false, 1, 0) }, false },
    };
    // Names that are empty, a dot or contain a slash are refused as well, since the shortcut's own
    // file name is made from the entry's name.
    for (const auto& c : cases)
        EXPECT_EQ(client::DesktopShortcutEnabled(c.view, c.rows), c.enabled) << c.name;
}

// --- against the emulator

// The window of the login and of the views' road: logs what the login asks, lists for real, and opens a file as the
// main window does.
class ShortcutTestWindow : public testsupport::FakeMainWindow, public client::ViewWindow, public client::FileListView
{
public:
    // The empty overrides satisfy the interfaces; these tests check nothing that would pass
    // through them.
    void ShowView(quint8) override { }
    void SetFileActionsSuspended(bool) override { }
    void ShowActiveButton(const QString&) override { }
    void FocusFileList() override { }
    void ShowStatusText() override { }
    bool IsSearching() const override { return false; }
    void RunAction(const QString&) override { }
    void AbortSingleTransfer() override { }
    // The window exists before the road does, so the pointer may still be null; 0 then stands for
    // no view.
    quint8 ShownView() const override { return road ? road->ActiveView : 0; }
    void SetListEnabled(bool) override { }
    void FocusList() override { }
    void PlayFiles(const QStringList&, const QString&) override { }
    // Uses the real opening code, which is what brings the lock commands, the download and the
    // started program into the test.
    void OpenFile(const TFileFoundData& Entry) override { client::ExecuteFile(*main, Entry, client::emOpen); }

    // Plain pointers, because main and road are themselves constructed with this window and so
    // cannot exist before it. SetUp fills them in, and nothing may open a file before that.
    client::MainSession* main = nullptr;
    client::ViewSwitching* road = nullptr;
};

// The main window's two calls, made by the real login and the real road.
class SessionShortcutWindow : public client::ShortcutWindow
{
public:
    // Keeps references, so the login and the road must outlive this object; the fixture declares
    // it last for that reason.
    SessionShortcutWindow(client::SessionLogin& Login, client::ViewSwitching& Road)
        : m_login(Login)
        , m_road(Road)
    {
    }
    bool Login(const QString& UserName, const QString& Password, quint8& Reason) override
    {
        // Reason is handed through, so the real login can report through it to LoginFromShortcut.
        return m_login.Login(UserName, Password, Reason);
    }
    void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) override
    {
        m_road.OpenFileAt(FileName, Folder, ShowFolder);
    }

private:
    client::SessionLogin& m_login;
    client::ViewSwitching& m_road;
};

// Keeps the lines in the order sent and drops all others, so the sequence can be compared exactly
// without listing CWD, LIST and the like. Uploads are not in the pattern either.
QStringList lockAndRetrieve(const QStringList& Lines)
{
    return Lines.filter(QRegularExpression(QStringLiteral("^(SITE (chklock|acqlock|rellock) |RETR )")));
}

class ShortcutSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programs.isValid()) << programs.errorString().toStdString();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        main.InitMainForm();
        core.files.TempFolder = temp.filePath(QStringLiteral("Orvan"));
        testsupport::LoadStartState(core);
        service.configure(core.ftp());
        // These four pointers close the circle between the window and the objects built on it, and
        // must be set before the first login.
        window.login = &login;
        window.listing = &listing;
        window.main = &main;
        window.road = &road;
        // Makes the folder on the emulator's disk directly, so no command for it appears in the
        // log.
        ASSERT_TRUE(QDir().mkpath(served(QStringLiteral("_mymusic_/sub"))));
        ASSERT_NO_FATAL_FAILURE(
            testsupport::writeFile(served(QStringLiteral("_mymusic_/sub/notes.txt")), "the notes\n"));
        // A file of the same name in the home folder, which must never open in its place.
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral("notes.txt")), "other notes\n"));
    }

    void TearDown() override
    {
        // Watches on opened files use the session, so they are ended while it still exists.
        EndAppMonitorWatches(core);
        // The login and the listing are destroyed before the window, which must not keep pointers
        // to them.
        window.login = nullptr;
        window.listing = nullptr;
        // Objects given to deleteLater wait for an event loop that will not run again here. They
        // are deleted now, before the members they may use are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The path on the local disk of a file in the emulated home folder, for writing and reading it
    // behind the client's back.
    QString served(const QString& Name) { return service.server().homePath() + QLatin1Char('/') + Name; }
    // Holds the commands logged under "alice" alone; those of the transfer connection are logged
    // under another name.
    QStringList mainLines() { return service.server().commandLines(QStringLiteral("alice")); }
    QString shortcut(const char* Path)
    {
        const QString file = temp.filePath(QStringLiteral("notes.txt.nsc"));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(WriteShortcutFile(file, QStringLiteral("alice"), QStringLiteral("notes.txt"), QLatin1String(Path)));
        return file;
    }

    // Members are built from top to bottom: the program folder and objects first, then the window,
    // then main and what works on it. Changing the order would hand out references to objects not
    // yet built.
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    TLxUserData userData;
    testsupport::DesktopPrograms programs;
    testsupport::FakeNetState net;
    testsupport::RelayedService service;
    ShortcutTestWindow window;
    QTemporaryDir temp;
    client::MainSession main { window, [] { return true; } };
    session::Session& core = main.Core();
    client::SessionLogin login { main, window };
    client::FileListModel rows;
    client::FileListing listing { core, rows, window };
    QString webFilesDir;
    client::ViewSwitching road { core, window, webFilesDir };
    SessionShortcutWindow shortcutWindow { login, road };
};

// A program, found as the desktop's default for text files, that appends a line to the file it gets and ends: on
// Yes the server's file of the shortcut's folder holds the line.
TEST_F(ShortcutSession, LogsInListsTheFolderAndOpensTheFile)
{
    const QString editor = temp.filePath(QStringLiteral("editor.sh"));
    // The script changes its file a second after its start, so the change has to be noticed while
    // or after the program runs, not at the moment of opening.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(editor, "#!/bin/sh\nsleep 1\necho 'a new line' >> \"$1\"\n"));
    // A newly written file is not executable, and the script could not be started without this.
    ASSERT_TRUE(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(
        programs.registerDefault(QStringLiteral("orvan-test-editor"), editor, {}, { QStringLiteral("text/plain") }))
        << programs.errorString().toStdString();
    // Both spellings name the same server folder, so the two passes must end in the same commands.
    for (const char* path : { "_mymusic_/sub", "My Music/sub" }) {
        SCOPED_TRACE(path);
        // The log keeps growing over the passes. Cutting it at this length leaves the commands of
        // the current pass.
        const qsizetype before = mainLines().size();
        // Two questions will come in this order: the password, then whether to save the changed
        // file to the server.
        window.dialogs.answerInput(QStringLiteral("secret"));
        window.dialogs.answer(foundation::mrYes);

        ASSERT_TRUE(LoginFromShortcut(shortcutWindow, shortcut(path)));

        // The first dialog is the password question, captioned with the file's name.
        ASSERT_GE(window.dialogs.calls().size(), 1u);
        EXPECT_EQ(window.dialogs.calls()[0].caption, QStringLiteral("notes.txt"));
        EXPECT_TRUE(core.IsLoggedIn());
        EXPECT_EQ(road.ActiveView, 2);
        EXPECT_EQ(core.session.RemoteDir, kHome + QStringLiteral("/_mymusic_/sub"));
        const QStringList lines = mainLines().mid(before);
        EXPECT_TRUE(lines.contains(QStringLiteral("CWD /users/alice/_mymusic_/sub")));
        EXPECT_TRUE(lines.contains(QStringLiteral("LIST")));
        // The upload happens while events are processed, after LoginFromShortcut has returned, so
        // the server's file is polled until it holds the added line.
        ASSERT_TRUE(testsupport::processEventsUntil(
            [this] {
                return testsupport::readFile(served(QStringLiteral("_mymusic_/sub/notes.txt")))
                    == "the notes\na new line\n";
            },
            std::chrono::seconds(30)));
        // Ended before the log is read, so the exact list below is compared with no watch still
        // open.
        EndAppMonitorWatches(core);
        // The lock is checked and taken before the download and given back at the end, once each.
        // The full paths show that the file of the shortcut's folder was used.
        EXPECT_EQ(lockAndRetrieve(mainLines().mid(before)),
            (QStringList { QStringLiteral("SITE chklock /users/alice/_mymusic_/sub/notes.txt"),
                QStringLiteral("SITE acqlock /users/alice/_mymusic_/sub/notes.txt"),
                QStringLiteral("RETR /users/alice/_mymusic_/sub/notes.txt"),
                QStringLiteral("SITE rellock /users/alice/_mymusic_/sub/notes.txt") }));
        EXPECT_EQ(testsupport::readFile(served(QStringLiteral("notes.txt"))), "other notes\n");
        // Puts the old content back. Otherwise the second pass would add another line to the
        // changed file and the wait above would never match.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::writeFile(served(QStringLiteral("_mymusic_/sub/notes.txt")), "the notes\n"));
    }
}

TEST_F(ShortcutSession, NoPasswordSendsNothingAndAWrongOneIsTraced)
{
    const QString file = shortcut("_mymusic_/sub");
    window.dialogs.cancelInput();
    EXPECT_FALSE(LoginFromShortcut(shortcutWindow, file));
    window.dialogs.answerInput(QString());
    EXPECT_FALSE(LoginFromShortcut(shortcutWindow, file));
    // Without a password no login command is sent, neither after a cancelled question nor after an
    // empty answer.
    EXPECT_TRUE(mainLines().filter(QStringLiteral("USER")).isEmpty());

    // Refused: the login reports it and, started with "/open", closes the window; the open finds no session.
    ASSERT_TRUE(service.server().setConfig(
        QJsonObject { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 530 } } } }));
    window.openMode = true;
    // Two dialogs follow: the password question, and the message about the failed login.
    window.dialogs.answerInput(QStringLiteral("wrong"));
    window.dialogs.answer(foundation::mrOk);
    // Begins after the two attempts without a password, so the single traced line belongs to the
    // refused login.
    testsupport::TraceCapture trace;
    // True although the login was refused: the result tells that the file was read and a password
    // given, not that a session exists. A caller that needs to know this has to ask IsLoggedIn, as
    // done below.
    EXPECT_TRUE(LoginFromShortcut(shortcutWindow, file));
    EXPECT_EQ(trace.linesStartingWith(QStringLiteral("Login failed")).size(), 1);
    EXPECT_TRUE(window.events.contains(QStringLiteral("CloseMainWindow")));
    EXPECT_FALSE(core.IsLoggedIn());
    EXPECT_TRUE(mainLines().filter(QStringLiteral("RETR")).isEmpty());
}

// The file list's action, with the folder in server form; the desktop folder is made when missing.
TEST_F(ShortcutSession, TheActionWritesTheShortcutOnTheDesktop)
{
    // The action needs just the main connection for its current folder, so the transfer connection
    // stays closed.
    ASSERT_NO_FATAL_FAILURE(
        testsupport::logInDirectly(core, service, QString(), testsupport::TransferConnection::Closed));
    ASSERT_TRUE(client::ProtectedCD(core, QStringLiteral("_mymusic_/sub")));
    const QString desktop = qEnvironmentVariable("HOME") + QStringLiteral("/Desktop/");
    // Makes sure the folder is missing, so the successful write below proves that the action
    // created it.
    ASSERT_FALSE(QFileInfo::exists(desktop));

    const QString written = client::AcDesktopShortcutExecute(
        core, QStringLiteral("alice"), TFileFoundData(QStringLiteral("notes.txt"), false, 10, 0));

    EXPECT_EQ(written, desktop + QStringLiteral("notes.txt.nsc"));
    // The current folder is stored relative to the home folder and in its server form, not as "My
    // Music/sub".
    EXPECT_EQ(testsupport::readFile(written),
        QByteArray("[shortcut]\nusername=alice\nfilename=notes.txt\npath=_mymusic_/sub\n"));

    // Where the user's folders file puts the desktop.
    const QString elsewhere = qEnvironmentVariable("HOME") + QStringLiteral("/Bureau");
    ASSERT_NO_FATAL_FAILURE(
        testsupport::writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"" + QFile::encodeName(elsewhere) + "\"\n"));
    // Back in the home folder, whose relative path is empty. The shortcut then keeps the key with
    // no value, "path=".
    ASSERT_TRUE(client::ProtectedCD(core, kHome));
    EXPECT_EQ(client::AcDesktopShortcutExecute(
                  core, QStringLiteral("alice"), TFileFoundData(QStringLiteral("notes.txt"), false, 10, 0)),
        elsewhere + QStringLiteral("/notes.txt.nsc"));
    EXPECT_EQ(testsupport::readFile(elsewhere + QStringLiteral("/notes.txt.nsc")),
        QByteArray("[shortcut]\nusername=alice\nfilename=notes.txt\npath=\n"));
}

} // namespace
