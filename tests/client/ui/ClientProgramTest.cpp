/*
 * These tests run the client's whole start in the test process and check how it ends. A test first
 * lays out a program folder and queues the dialog answers, because the start blocks until the
 * program ends. Meanwhile timers act as the user from inside the running event loops. The outcome
 * is then read from the recorded dialogs, the commands the FTP emulator received and the files
 * left behind. A second, smaller fixture makes only the program-wide objects and tests the
 * language question and the splash window on their own.
 */
#include "client/ui/ClientProgram.h"
#include "client/ui/DataModuleMain.h"
#include "client/ui/LanguageSelectionForm.h"
#include "client/ui/LxMain.h"
#include "client/ui/SplashForm.h"
#include "foundation/LanguageSetting.h"
#include "foundation/LxCryptoDLL.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "foundation/Translate.h"
#include "platform/ini/IniFile.h"
#include "tests/foundation/ui/WhenModalShown.h"
#include "tests/support/FakePaneFactory.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using foundation::Program;
using foundation::ProgramObjects;
using testsupport::FtpFixtureServer;
using testsupport::ProgramFolder;
using testsupport::ScriptedDialogService;

// Must end in a slash: file names such as data/Orvan.ini are appended to it directly.
const QString builtProgramFolder = QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER);

// A failed assertion returns from this helper only; the calling test goes on, marked as failed.
void saveScreenshot(QWidget& window, const char* name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
}

// An installed client of the test's own: the built data files, catalogs, skins and (with proxy) the proxy library
// linked into the test's program folder, and (with settingsFile) a data/Orvan.ini made from the shipped one with
// the test's server, language and translations and no welcome page.
struct Installation
{
    // Left empty, it is written as an empty value, which a start reports as a missing server.
    QString server {};
    // Left empty, the start asks for the language unless the user's own settings file already
    // holds one.
    QString language {};
    // Comma-separated rows of name:code, offered in this order by the language question.
    QString translations = QStringLiteral("English:en,Svenska:sv");
    // False leaves the library out of the folder, which makes the proxy start fail.
    bool proxy = true;
    bool settingsFile = true;
};

// Starts from the shipped file, so keys that are not set here keep their shipped values. It may be
// called again on the same folder to replace the settings, as the language question's cases do.
void writeSettings(const ProgramFolder& Folder, const Installation& Setup)
{
    platform::ini::IniFile settings;
    // Requiring Read makes a missing built file fail here and not later as a puzzling start.
    ASSERT_EQ(
        settings.load(builtProgramFolder + QStringLiteral("data/Orvan.ini")), platform::ini::IniFile::LoadResult::Read);
    const QString configuration = QStringLiteral("configuration");
    settings.setValue(configuration, QStringLiteral("server"), Setup.server);
    settings.setValue(configuration, QStringLiteral("language"), Setup.language);
    settings.setValue(configuration, QStringLiteral("translations"), Setup.translations);
    settings.setValue(QStringLiteral("vendor.orvan"), QStringLiteral("url.welcome"), QString());
    ASSERT_TRUE(settings.save(Folder.filePath("data/Orvan.ini")));
}

// The data folder is a real directory with links inside, not itself a link, so the test's
// Orvan.ini lands beside the linked files and not in the built folder. Call it once per folder,
// since a link cannot be made over an existing one.
void install(const ProgramFolder& Folder, const Installation& Setup)
{
    ASSERT_TRUE(QDir().mkpath(Folder.filePath("data")));
    QStringList links = { QStringLiteral("data/vendor.ini"), QStringLiteral("data/gui.Orvan"),
        QStringLiteral("data/locale"), QStringLiteral("data/welcome"), QStringLiteral("skins") };
    if (Setup.proxy)
        links << QStringLiteral("liborvancrypt.so");
    for (const QString& link : links)
        ASSERT_TRUE(QFile::link(builtProgramFolder + link, Folder.path() + link)) << link.toStdString();
    if (Setup.settingsFile)
        writeSettings(Folder, Setup);
}

// Plays the user while the program block runs: answers the language question with AnswerLanguage (a question
// without an answer is cancelled), and closes the main window as soon as it shows unless CloseMainWindow is off.
// Counts both. A program still running after 15 s fails the test and is ended.
class StartDriver : public QObject
{
public:
    StartDriver()
    {
        // Timer events are also delivered inside the nested loop of a modal dialog, so the polling
        // goes on while the program waits for an answer there.
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] { look(); });
        m_poll.start();
        // The time runs from the fixture's construction, not from each start: a test that starts
        // the client twice has 15 s for both.
        m_guard.setSingleShot(true);
        m_guard.setInterval(15000);
        connect(&m_guard, &QTimer::timeout, this, [] {
            ADD_FAILURE() << "the program did not end";
            // This leaves nested event loops too, so an open modal dialog cannot hold the program.
            QCoreApplication::exit(1);
        });
        m_guard.start();
    }

    // The function has to close the question itself. It is called once per question, so one left
    // open stays until the guard fires.
    std::function<void(TfrmLanguageSelection&)> AnswerLanguage;
    bool CloseMainWindow = true;
    // Both counts run on over several starts in one test: a second start that shows the window
    // brings mainWindowShows to 2.
    int languageQuestions = 0;
    int mainWindowShows = 0;

private:
    // One poll. An open language question is dealt with first and ends the poll, so windows are
    // looked at only when no such question is the active modal one.
    void look()
    {
        if (auto* question = dynamic_cast<TfrmLanguageSelection*>(QApplication::activeModalWidget())) {
            if (question->isVisible() && question != m_answered) {
                // Remembered before the answer runs, so that a poll arriving while the question is
                // being answered, or before it has gone, does not count it again.
                m_answered = question;
                ++languageQuestions;
                if (AnswerLanguage)
                    AnswerLanguage(*question);
                else
                    question->reject();
            }
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("frmMain") && window->isVisible() && window != m_seen) {
                // Set before close() for the same reason: the window counts once, however many
                // polls find it visible.
                m_seen = window;
                ++mainWindowShows;
                if (CloseMainWindow)
                    window->close();
            }
        }
    }

    QTimer m_poll;
    QTimer m_guard;
    // Guarded pointers become null when their window is destroyed. The next start's window is
    // therefore counted as new even if it gets the same address.
    QPointer<TfrmLanguageSelection> m_answered;
    QPointer<QWidget> m_seen;
};

// Members are destroyed in reverse order: the driver stops first, then the program objects go
// while the dialogs, the folder and the emulator still exist.
class ClientProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program's own name, which gives its windows their X11 class and must move none of its folders.
        QCoreApplication::setApplicationName(QStringLiteral("LxClient"));
        // The port is known once the emulator runs, so emulatorAddress() is for use after this.
        ASSERT_TRUE(emulator.start()) << emulator.errorString().toStdString();
    }

    QString emulatorAddress() const { return QStringLiteral("127.0.0.1:") + QString::number(emulator.port()); }

    // One start of the client, as a new process would make it: the program-wide objects made anew.
    int start(const QStringList& Arguments = {})
    {
        // The objects of a run stay in place after start() returns, until the next start or the
        // fixture's end, so tests can still ask for the proxy port, a translation or the user's
        // settings file.
        objects.reset();
        objects.emplace(Program::Client);
        return RunClientProgram(Arguments, seams);
    }

    QString userFile() const { return foundation::userSettingsFile(); }

    FtpFixtureServer emulator { {}, testsupport::Emulator::Shared };
    ProgramFolder folder;
    ScriptedDialogService dialogs;
    // The welcome view's pane is the engine's only in the web pane's own tests.
    testsupport::FakePaneFactory panes;
    // Empty until the first start.
    std::optional<ProgramObjects> objects;
    StartDriver driver;
    int splashWaits = 0;
    // By default the client is not the first instance, and the splash wait is counted without
    // spending any time. A test that puts in its own SplashWait has to count in it as well, since
    // it replaces this one.
    client::StartSeams seams { .FirstInstance = [] { return false; },
        .SplashWait = [this](TSplash&) { ++splashWaits; } };
};

TEST_F(ClientProgram, NoServerIsReportedOnceAndEndsTheProgram)
{
    install(folder, { .server = QString(), .language = QStringLiteral("en") });
    // Queued before the start, because the message box is answered while start() is still running.
    dialogs.answer(foundation::mrOk);
    // The program ends by itself, also when the splash's wait has run the events before the loop.
    driver.CloseMainWindow = false;
    // A first instance goes through the splash and its wait, which the default seams leave out.
    seams.FirstInstance = [] { return true; };
    seams.SplashWait = [this](TSplash& splash) {
        ++splashWaits;
        client::holdSplash(splash, 50);
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(splashWaits, 1);
    // Fatal, since the lines below index the first call.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("No server set in ini file!"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, foundation::MsgDlgType::Error);
    EXPECT_EQ(dialogs.calls()[0].buttons, foundation::MsgDlgButtons({ foundation::MsgDlgBtn::OK }));
    // The port tells how far the proxy got: 0 when the program ended before starting it, negative
    // after a failed start, and the local port number when it runs.
    EXPECT_EQ(CryptoLocalPort(), 0);
    EXPECT_EQ(driver.languageQuestions, 0);
}

TEST_F(ClientProgram, AMissingSettingsFileIsTheOnlyMessage)
{
    install(folder, { .settingsFile = false });
    dialogs.answer(foundation::mrOk);
    EXPECT_EQ(start(), 0);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    // The path is recorded apart from the message, as an argument. Elsewhere the recorded text
    // likewise keeps its %s.
    EXPECT_EQ(dialogs.calls()[0].arg1, folder.filePath("data/Orvan.ini"));
    EXPECT_EQ(driver.languageQuestions, 0);
    EXPECT_EQ(CryptoLocalPort(), 0);
    // A start that ends this early must not leave user settings behind.
    EXPECT_FALSE(QFileInfo::exists(userFile()));
}

TEST_F(ClientProgram, AFailedProxyStartIsReportedAndTheWindowShows)
{
    // With server and language set, the absent library is the one thing that can go wrong.
    install(folder, { .server = emulatorAddress(), .language = QStringLiteral("en"), .proxy = false });
    dialogs.answer(foundation::mrOk);
    EXPECT_EQ(start(), 0);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Failed starting crypto client."));
    EXPECT_EQ(dialogs.calls()[0].dlgType, foundation::MsgDlgType::Error);
    EXPECT_LT(CryptoLocalPort(), 0);
    // The failure is not fatal: after the message the main window still comes up, and the driver
    // closes it to end the run.
    EXPECT_EQ(driver.mainWindowShows, 1);
}

TEST_F(ClientProgram, TheLanguageIsAskedAtTheFirstStartOnly)
{
    install(folder, { .server = emulatorAddress(), .language = QString() });
    driver.AnswerLanguage = [](TfrmLanguageSelection& question) {
        // Picks the row by its text. If the row were absent, findText would give -1 and clear the
        // selection, and the check of the saved language below would fail.
        question.cbLanguages->setCurrentIndex(question.cbLanguages->findText(QStringLiteral("Svenska")));
        saveScreenshot(question, "language-selection.png");
        QTest::mouseClick(question.btnOK, Qt::LeftButton);
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(driver.languageQuestions, 1);
    EXPECT_EQ(userFile(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Orvan/Orvan.ini"));
    // The row "Svenska:sv" is stored by its code, and nothing else goes into the user's file.
    EXPECT_EQ(testsupport::readFile(userFile()), QByteArray("[configuration]\nlanguage=sv\n"));
    // Shows that the answer takes effect in the same run, not only at the next start.
    EXPECT_EQ(_("Cancel"), QStringLiteral("Avbryt"));
    EXPECT_EQ(driver.mainWindowShows, 1);

    // The proxy runs for the configured server: the emulator's greeting comes through it.
    ASSERT_GT(CryptoLocalPort(), 0);
    QTcpSocket proxy;
    proxy.connectToHost(QStringLiteral("127.0.0.1"), quint16(CryptoLocalPort()));
    ASSERT_TRUE(proxy.waitForReadyRead(10000));
    EXPECT_TRUE(proxy.readLine().startsWith("220")) << "no FTP greeting";

    // The second start uses the same folder, where the installed settings still have an empty
    // language. That no question comes therefore proves that the user's file was read.
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(driver.languageQuestions, 1);
    EXPECT_EQ(driver.mainWindowShows, 2);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(ClientProgram, ACancelledLanguageQuestionEndsTheProgramAtOnce)
{
    install(folder, { .server = emulatorAddress(), .language = QString() });
    driver.AnswerLanguage
        = [](TfrmLanguageSelection& question) { QTest::mouseClick(question.btnCancel, Qt::LeftButton); };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(driver.languageQuestions, 1);
    // Nothing is stored on cancel, and the two checks below show that neither the proxy nor the
    // main window was reached.
    EXPECT_FALSE(QFileInfo::exists(userFile()));
    EXPECT_EQ(CryptoLocalPort(), 0);
    EXPECT_EQ(driver.mainWindowShows, 0);
}

TEST_F(ClientProgram, APlainStartShowsTheSplashUntilTheMainWindowIsThere)
{
    install(folder, { .server = emulatorAddress(), .language = QStringLiteral("en") });
    seams.FirstInstance = [] { return true; };
    seams.SplashWait = [this](TSplash& splash) {
        ++splashWaits;
        client::holdSplash(splash, 50);
        EXPECT_TRUE(splash.isVisible());
        // Looks at hidden windows too: during the splash's wait the main window must not even have
        // been created.
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_NE(window->objectName(), QStringLiteral("frmMain"));
    };
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(splashWaits, 1);
    EXPECT_EQ(driver.mainWindowShows, 1);
    // After the run no splash may be left among the top-level windows, not even a hidden one.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TSplash*>(window), nullptr);
}

// A start from a desktop shortcut asks for the password, logs in through the proxy and opens the file, the main
// window hidden all along; with nothing to watch (the desktop gave no process) it ends by itself at once, logged out.
TEST_F(ClientProgram, AStartFromAShortcutLogsInAndOpensTheFileWithTheWindowHidden)
{
    install(folder, { .server = emulatorAddress(), .language = QStringLiteral("en") });
    // Made in the emulator's home folder, which is the server's side of the shortcut's path.
    ASSERT_TRUE(QDir().mkpath(emulator.homePath() + QStringLiteral("/_mymusic_/sub")));
    ASSERT_NO_FATAL_FAILURE(
        testsupport::writeFile(emulator.homePath() + QStringLiteral("/_mymusic_/sub/notes.txt"), "the notes"));
    const QString shortcut = folder.filePath("notes.txt.nsc");
    ASSERT_NO_FATAL_FAILURE(
        testsupport::writeFile(shortcut, "[shortcut]\nusername=alice\nfilename=notes.txt\npath=_mymusic_/sub\n"));
    // What the desktop's program gets; the session's end removes the copy.
    struct ReadingLauncher : testsupport::RecordingLauncher
    {
        platform::shell::Launch openWithDefaultProgram(const QString& filePath) override
        {
            // Read at the moment of the launch, while the copy is still there.
            opened = testsupport::readFile(filePath);
            return RecordingLauncher::openWithDefaultProgram(filePath);
        }
        std::optional<QByteArray> opened;
    } launcher;
    // Opened by the desktop: nothing to watch, the lock goes at once.
    launcher.defaultProgramAnswer = { platform::shell::Launch::Outcome::Started, 0, {}, {} };
    dialogs.answerInput(QStringLiteral("secret"));
    // The driver must not close the window here, so a return from start() shows that the program
    // ended by itself.
    driver.CloseMainWindow = false;
    // Once false it stays false, so a single poll that sees the window visible fails the test.
    bool hidden = true;
    QTimer watchWindow;
    QObject::connect(&watchWindow, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            hidden = hidden && !(window->objectName() == QLatin1String("frmMain") && window->isVisible());
    });
    watchWindow.start(5);

    EXPECT_EQ(start({ QStringLiteral("/open"), shortcut }), 0);

    EXPECT_TRUE(hidden);
    EXPECT_EQ(splashWaits, 0);
    EXPECT_EQ(driver.mainWindowShows, 0);
    ASSERT_EQ(launcher.calls().size(), 1u);
    EXPECT_EQ(launcher.opened, "the notes");
    ASSERT_EQ(dialogs.calls().size(), 1u) << "the logout asks nothing";
    EXPECT_EQ(dialogs.calls()[0].caption, QStringLiteral("notes.txt"));
    const QStringList lines = emulator.commandLines(QStringLiteral("alice"));
    // The folder is built from the shortcut's username and path: alice and _mymusic_/sub give
    // /users/alice/_mymusic_/sub.
    EXPECT_TRUE(lines.contains(QStringLiteral("CWD /users/alice/_mymusic_/sub")))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The mail settings' RETR beside the file's.
    EXPECT_EQ(lines.filter(QStringLiteral("RETR")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("RETR /users/alice/.mailconfig")).size(), 1);
    EXPECT_EQ(lines.count(QStringLiteral("QUIT")), 1);
}

// The file opened from a shortcut into a program that the client watches: the client keeps running while the
// program does, saves the change back when it closes, and then ends by itself, logged out once.
TEST_F(ClientProgram, AShortcutStartedClientEndsOnceItsEditorClosedAndTheChangeIsSaved)
{
    install(folder, { .server = emulatorAddress(), .language = QStringLiteral("en") });
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(emulator.homePath() + QStringLiteral("/notes.txt"), "the notes"));
    const QString shortcut = folder.filePath("notes.txt.nsc");
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(shortcut, "[shortcut]\nusername=alice\nfilename=notes.txt\n"));
    QProcess editor;
    // With no arguments, cat runs until its input ends, which makes it an editor that the test can
    // close when it likes.
    editor.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(editor.waitForStarted());
    testsupport::RecordingLauncher launcher;
    // The real process id gives the client something to watch, unlike the 0 in the test above.
    launcher.defaultProgramAnswer = { platform::shell::Launch::Outcome::Started, editor.processId(), {}, {} };
    dialogs.answerInput(QStringLiteral("secret"));
    // The answer to the question whether to save the changes, which comes after the password.
    dialogs.answer(foundation::mrYes);
    driver.CloseMainWindow = false;
    // The user edits the file and, later than a program that hands its files over would end, closes the editor.
    QElapsedTimer editing;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Acts only after the file was handed to the launcher and while just the main event loop
        // runs. At a deeper level the client is still inside a nested loop, such as a dialog.
        if (launcher.calls().empty() || QThread::currentThread()->loopLevel() != 1)
            return;
        // The timer is invalid until the edit is made, so it also marks which of the two steps is
        // next: first the edit, then the closing.
        if (!editing.isValid()) {
            // Once the watch counts the file as open, it knows the copy as it came from the server.
            bool watched = false;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* frmMain = dynamic_cast<TfrmMain*>(window))
                    watched = frmMain->Core().files.OpenFileCount == 1;
            }
            if (!watched)
                return;
            editing.start();
            // Writes to the path the launcher was given, the client's local copy. The server's
            // file changes only through the upload.
            testsupport::writeFile(launcher.calls()[0].filePath, "the edited notes");
        } else if (editing.elapsed() > 3000 && editor.state() == QProcess::Running) {
            // The end of input makes cat exit, which the client sees as the editor closing.
            editor.closeWriteChannel();
        }
    });
    user.start(20);

    EXPECT_EQ(start({ QStringLiteral("/open"), shortcut }), 0);

    EXPECT_EQ(editor.state(), QProcess::NotRunning);
    // Read from the server's side, so the change has really been uploaded.
    EXPECT_EQ(testsupport::readFile(emulator.homePath() + QStringLiteral("/notes.txt")), "the edited notes");
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[1].text, QStringLiteral("Do you want to save the changes in \"%s\"?"));
    const QStringList lines = emulator.commandLines(QStringLiteral("alice"));
    // One logout, one release and one upload: the editor's end and the program's own end must not
    // each trigger them.
    EXPECT_EQ(lines.count(QStringLiteral("QUIT")), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("SITE rellock")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("STOR /users/alice/notes.txt")).size(), 1);
}

TEST_F(ClientProgram, AMissingShortcutIsReportedOnceAndEndsTheProgram)
{
    install(folder, { .server = emulatorAddress(), .language = QStringLiteral("en") });
    dialogs.answer(foundation::mrOk);
    // Server and language are in order, so the missing file is the sole reason to stop.
    EXPECT_EQ(start({ QStringLiteral("/open"), folder.filePath("gone.nsc") }), 0);
    EXPECT_EQ(driver.mainWindowShows, 0);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("File \"%s\" not found"));
    // No command came in for the shortcut's usual user, so the client never logged in as alice.
    EXPECT_TRUE(emulator.commandLines(QStringLiteral("alice")).isEmpty());
}

// For windows made directly, without running the program: it has neither an emulator nor a driver,
// and each test makes the program objects after installing the folder.
class ClientStartWindows : public ::testing::Test
{
protected:
    ProgramFolder folder;
    std::optional<ProgramObjects> objects;
};

TEST_F(ClientStartWindows, TheLanguageQuestionOffersTheConfiguredLanguages)
{
    struct Case
    {
        const char* name;
        const char* translations;
        // Empty means that neither the rows nor the preselection are checked.
        QStringList rows;
        const char* choose; // the row chosen with OK; null cancels
        // No value stands for a cancelled question, while an empty string stands for an accepted
        // one that yields no code.
        std::optional<QString> answer;
    };
    // Underscores become blanks in the whole entry, code included: "Norsk_bokmål:nb_NO" gives the
    // row "Norsk bokmål" and the answer "nb NO". An entry without a colon, like "Klingon", still
    // gets a row but answers with an empty code.
    const Case cases[] = {
        { "first row preselected", "English:en,Norsk_bokmål:nb,Klingon",
            { QStringLiteral("English"), QStringLiteral("Norsk bokmål"), QStringLiteral("Klingon") }, "English",
            QStringLiteral("en") },
        { "a row with a blank", "English:en,Norsk_bokmål:nb_NO", {}, "Norsk bokmål", QStringLiteral("nb NO") },
        { "a name without a code", "English:en,Klingon", {}, "Klingon", QString() },
        { "cancelled", "English:en", {}, nullptr, std::nullopt },
        { "nothing to choose", "", {}, "", QString() },
    };
    install(folder, { .server = QStringLiteral("127.0.0.1") });
    objects.emplace(Program::Client);
    for (const Case& c : cases) {
        // Only the settings are rewritten for each case; the links and the program objects serve
        // them all.
        writeSettings(
            folder, { .server = QStringLiteral("127.0.0.1"), .translations = QString::fromUtf8(c.translations) });
        // Registered before SelectLanguage(), which does not return until the question is closed.
        whenModalShown([&c](QDialog* dialog) {
            // The cast to a reference throws if some other dialog shows up, so a wrong window
            // cannot pass.
            auto& question = dynamic_cast<TfrmLanguageSelection&>(*dialog);
            EXPECT_EQ(question.windowTitle(), QStringLiteral("Select language")) << c.name;
            EXPECT_EQ(question.lblSelectLanguage->text(), QStringLiteral("Select language to use for Orvan"));
            if (!c.rows.isEmpty()) {
                QStringList rows;
                for (int row = 0; row < question.cbLanguages->count(); ++row)
                    rows << question.cbLanguages->itemText(row);
                EXPECT_EQ(rows, c.rows) << c.name;
                EXPECT_EQ(question.cbLanguages->currentIndex(), 0) << c.name;
            }
            // Escape takes the cancel path, and returning here keeps the null name from being
            // looked up.
            if (!c.choose) {
                QTest::keyClick(&question, Qt::Key_Escape);
                return;
            }
            question.cbLanguages->setCurrentIndex(question.cbLanguages->findText(QString::fromUtf8(c.choose)));
            QTest::mouseClick(question.btnOK, Qt::LeftButton);
        });
        EXPECT_EQ(SelectLanguage(), c.answer) << c.name;
    }
}

TEST_F(ClientStartWindows, TheSplashShowsThePictureWithVersionAndNotice)
{
    install(folder, { .server = QStringLiteral("127.0.0.1") });
    objects.emplace(Program::Client);
    TSkinModule skins;
    TdmMain dataModule;
    // Declared after the two modules it is given, so it is destroyed before them.
    TSplash splash(skins, dataModule);
    splash.show();

    const QPixmap picture(skins.SplashFile());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(splash.size(), picture.size());
    EXPECT_TRUE(splash.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(splash.windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus));
    const QRect workArea = splash.screen()->availableGeometry();
    // Centred in the work area, which leaves out desktop panels. Each half is rounded down by
    // itself: a work area 1366 wide and a splash 401 wide give 683 - 200 = 483, where halving the
    // difference would give 482.
    EXPECT_EQ(splash.pos(),
        QPoint(workArea.left() + workArea.width() / 2 - splash.width() / 2,
            workArea.top() + workArea.height() / 2 - splash.height() / 2));

    EXPECT_EQ(splash.lblVersion->text(), QStringLiteral("Version: ") + dataModule.GetVersionString(false));
    EXPECT_EQ(splash.lblCompany->pos(), QPoint(25, 210));
    EXPECT_EQ(splash.lblVersion->y(), 210);
    // QRect::right() is the last column inside the label, hence the extra 1: in a splash 400 wide
    // the label ends at column 374, and 400 - 374 - 1 = 25, the same margin as on the left.
    EXPECT_EQ(splash.width() - splash.lblVersion->geometry().right() - 1, 25);
    for (QLabel* label : { splash.lblVersion, splash.lblCompany })
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white)) << label->objectName().toStdString();
    saveScreenshot(splash, "splash.png");

    EXPECT_EQ(splash.tmClose->interval(), 5000);
    EXPECT_TRUE(splash.tmClose->isActive());
    // Called directly, so the test need not wait out the 5 s interval checked above.
    splash.tmCloseTimer();
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
