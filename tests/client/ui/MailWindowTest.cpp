/*
 * Runs the main window's mail view through login, mail download, settings changes, logout and
 * reconnect against real and emulated servers on the same machine. The client asks the emulator
 * for the IMAP and SMTP ports on its main connection and then talks to dovecot and the SMTP sink
 * on those ports. SetUp starts the servers first, because configure passes their ports to the
 * emulator, and builds the window afterwards. Tests compare the commands sent since their last
 * look, the count of IMAP logins, the questions put to the user and the files left in the
 * emulator's home folder. Faults are scripted as replies the emulator gives in place of its own.
 */
#include "client/LxUserData.h"
#include "client/ui/DataModuleMain.h"
#include "client/ui/HelpForm.h"
#include "client/ui/LxMain.h"
#include "foundation/DialogService.h"
#include "foundation/ProgramObjects.h"
#include "mail/AliveThread.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxOffsiteMailIdentity.h"
#include "mail/ui/LxMCListFrame.h"
#include "mail/ui/PathTreeView.h"
#include "mail/ui/ViewMail.h"
#include "tests/client/ui/ClientProgramFiles.h"
#include "tests/support/AskingDialogs.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakePaneFactory.h"
#include "tests/support/FakeProbes.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

// The mail view inside the real main window, offscreen, logged in to the emulator through the relay, with a private
// dovecot behind "STARTIMAP" and the SMTP sink behind "STARTSMTP": the settings file's roads at login, logout and
// after a settings change, the proxy's ports, the IMAP login and the first Get Mail, and the road from a lost IMAP
// connection through the main window's reconnect back to a mail login. The command log and the IMAP trace tell
// what went over the wire.

namespace {

using namespace std::chrono_literals;

// Serves both as alice's password at dovecot and as the default of logIn, so the password typed
// for the main login also opens the mailbox.
const QString kPassword = QStringLiteral("secret");
// The path as it appears in the command log; homeFile(".mailconfig") names the same file on disk.
const QString kMailConfigPath = QStringLiteral("/users/alice/.mailconfig");
const QString kFailedLoading = QStringLiteral("Failed loading mail settings. Please contact support.");
const QString kNoPorts = QStringLiteral("Couldn't assign mail ports. Please contact support.");

// Builds one scripted answer for the emulator. Times = 0 leaves the limit out, so the rule goes on
// applying, and a null Arg leaves it open to any argument. For example, reply("RETR", "451 Local
// error", 2, ".mailconfig") refuses the first two downloads of the settings file and lets the
// third through.
QJsonObject reply(const char* Command, const char* Reply, int Times = 0, const char* Arg = nullptr)
{
    QJsonObject rule { { QStringLiteral("command"), QLatin1String(Command) },
        { QStringLiteral("reply"), QLatin1String(Reply) } };
    if (Times > 0)
        rule.insert(QStringLiteral("times"), Times);
    if (Arg)
        rule.insert(QStringLiteral("arg"), QLatin1String(Arg));
    return rule;
}

class MailWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(clienttest::linkProgramFiles(folder));
        // The mailbox user is created before dovecot starts, and both mail servers run before
        // configure() reads their ports.
        ASSERT_TRUE(dovecot->addUser(QStringLiteral("alice"), kPassword)) << dovecot->errorString().toStdString();
        ASSERT_TRUE(dovecot->start()) << dovecot->errorString().toStdString();
        ASSERT_TRUE(sink.start()) << sink.errorString().toStdString();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_TRUE(configure());
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n");
        folder.write("data/gui.Orvan", "controlpanel.width=433\ncontrolpanel.top=80\ncontrolpanel.slidespeed=500\n");
        window = std::make_unique<TfrmMain>();
        window->frmHelp = new TfrmHelp(*window);
        // The window gets a plain pointer to the fixture's object, so dataModule is declared
        // before the window and outlives it.
        window->dmMain = &dataModule;
        window->show();
        service.configure(window->Core().ftp());
    }

    // The emulator's faults of the test, beside the ports of dovecot and the sink.
    bool configure(QJsonArray Replies = {})
    {
        // The ports go along with the replies in each call, so a test that scripts faults does not
        // have to repeat them.
        return service.server().setConfig(
            QJsonObject { { QStringLiteral("ports"),
                              QJsonObject { { QStringLiteral("STARTIMAP"), dovecot->port() },
                                  { QStringLiteral("STARTSMTP"), sink.port() } } },
                { QStringLiteral("replies"), Replies } });
    }

    bool logIn(const QString& Password = kPassword)
    {
        // False means either that the main login was refused or that the download did not end
        // within 30 seconds. A login whose mail part fails still returns true, since neither flag
        // is then left set.
        quint8 reason = 99;
        if (!window->App().Login(QStringLiteral("alice"), Password, reason))
            return false;
        // The first Get Mail downloads the headers on a worker.
        return testsupport::processEventsUntil(
            [this] { return !frame().DownloadingHeaders && !frame().GettingMail; }, 30s);
    }

    void logOut()
    {
        // The logout asks for confirmation while it runs, so the answer has to be waiting.
        dialogs.answer(foundation::mrYes);
        window->App().acLogoutExecute();
    }

    TMailView& view() const { return *window->MailView; }
    TLxFrameList& frame() const { return *view().fmList; }
    TLxMailClientUser& mailUser() const { return *user.MailClientUser; }

    // What the main connection carried for mail since the last call: the settings files, the ports, the SITE
    // commands of the mail rules.
    QStringList mailCommands()
    {
        // FSeen counts the lines of the whole log, before the filter. With 40 lines seen and 46
        // now in the log, mid(40) gives the 6 new ones, and the mail commands among them are
        // returned. Each call uses up what it has looked at, which is why some tests call it just
        // to drop the lines of a login.
        const QStringList lines = service.server().commandLines(QStringLiteral("alice"));
        const QStringList fresh = lines.mid(FSeen);
        FSeen = lines.size();
        return fresh.filter(QRegularExpression(
            QStringLiteral("\\.mailconfig|\\.sievescript|\\.fetchmailrc|^START(IMAP|SMTP)|^SITE (sieve|fetchmail)"),
            QRegularExpression::CaseInsensitiveOption));
    }
    // IMAP logins so far (the trace shows the login's line masked).
    qsizetype imapLogins() const { return imap.lines().count(QStringLiteral("> ***")); }
    QString homeFile(const QString& Name) { return service.server().homePath() + QLatin1Char('/') + Name; }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::AskingDialogs dialogs;
    testsupport::RecordingLauncher launcher;
    testsupport::FakePaneFactory panes;
    testsupport::FakeProbes probes;
    // Held by pointer so that a test can end this server and put a new one, with a new port, in
    // its place.
    std::unique_ptr<testsupport::DovecotServer> dovecot = std::make_unique<testsupport::DovecotServer>();
    testsupport::SmtpSink sink;
    testsupport::RelayedService service;
    testsupport::ImapTrace imap;
    // The window's user; it outlives the window, as the program's does.
    TLxUserData user;
    TdmMain dataModule;
    // Declared after the servers, the user and the data module, so it is destroyed before them.
    std::unique_ptr<TfrmMain> window;

private:
    qsizetype FSeen = 0;
};

TEST_F(MailWindow, AFirstLoginLoadsTheDefaultsGetsMailAndTheLogoutStoresTheSettingsWithoutExternalAccounts)
{
    // Seeded before the login, so that the first Get Mail finds both: a plain message and one with
    // an attachment. They are the two rows expected in the header list.
    for (const QByteArray& message :
        { QByteArray("From: \"Bob Builder\" <bob@example.org>\r\nTo: alice@orvan.example\r\nSubject: Plans\r\n"
                     "Date: Mon, 7 Dec 2026 09:30:00 +0100\r\n\r\nThe plans.\r\n"),
            QByteArray(
                "From: Carol <carol@example.org>\r\nTo: alice@orvan.example\r\nSubject: Photos\r\n"
                "Date: Tue, 8 Dec 2026 18:05:00 +0100\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\n\r\nSee the picture.\r\n--b\r\n"
                "Content-Type: image/png; name=\"a.png\"\r\nContent-Disposition: attachment; filename=\"a.png\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--b--\r\n") })
        ASSERT_TRUE(dovecot->seedMessage(QStringLiteral("alice"), QStringLiteral("INBOX"), message));
    ASSERT_TRUE(logIn());

    // Nothing has written a settings file yet. The missing file is asked for once and the defaults
    // count as loaded, whereas a refused or incomplete download is tried again, as the settings
    // file table below shows.
    EXPECT_EQ(mailCommands(), (QStringList { QStringLiteral("RETR ") + kMailConfigPath, "STARTIMAP", "STARTSMTP" }));
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(view().SettingsLoaded());
    EXPECT_TRUE(view().PortsAssigned());
    EXPECT_TRUE(view().LoggedIn());
    EXPECT_EQ(mailUser().Identity().ImapPort(), dovecot->port());
    EXPECT_EQ(mailUser().Identity().SmtpPort(), sink.port());
    EXPECT_EQ(mailUser().Identity().FullName, QString());
    // Compares addresses: the mail user works on the window user's own contacts, not on a copy.
    EXPECT_EQ(mailUser().Contacts(), &user.Contacts);
    EXPECT_EQ(mailUser().TempFolder, window->Core().files.TempFolder);
    EXPECT_EQ(imapLogins(), 1);
    EXPECT_TRUE(frame().isEnabled());
    EXPECT_TRUE(window->acMail->isEnabled());
    const QTreeWidgetItem* inbox = frame().TvFolderView->topLevelItem(0);
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(inbox->text(0), QStringLiteral("Inbox"));
    EXPECT_EQ(frame().TvFolderView->currentItem(), inbox);
    EXPECT_EQ(frame().LvHeaderView->model()->rowCount(), 2);

    window->acMail->trigger();
    EXPECT_TRUE(view().isVisible());
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window->grab().save(shots + QStringLiteral("/main-window-mail-view.png")));

    // New mail arrives; the keep-alive asks on its worker, on a connection of its own.
    ASSERT_TRUE(dovecot->seedMessage(
        QStringLiteral("alice"), QStringLiteral("INBOX"), "From: bob@example.org\r\nSubject: news\r\n\r\nHello\r\n"));
    // Starts at a value that neither check expects, so the number compared has to come from the
    // call.
    int count = -2;
    // The main thread waits in join() and handles no events meanwhile, so NewMailCount must not
    // depend on the main event loop or this would hang.
    std::thread([&] { count = window->App().NewMailCount(); }).join();
    EXPECT_EQ(count, 1);

    // The loaded settings held no external accounts; one added meanwhile is not stored.
    mailUser().OffsiteIdentities().Add(std::make_unique<TLxOffsiteMailIdentity>());
    logOut();
    EXPECT_EQ(mailCommands(),
        (QStringList { QStringLiteral("STOR ") + kMailConfigPath, QStringLiteral("SIZE ") + kMailConfigPath }));
    const std::optional<QByteArray> stored = testsupport::readFile(homeFile(QStringLiteral(".mailconfig")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(
        stored->contains("[OFFSITE_IDS]\r\nForwardInsteadOfFetch=0\r\nForwardTo=\r\nForwardKeepCopy=0\r\nCount=0\r\n"))
        << stored->toStdString();
    EXPECT_EQ(imap.commands().last(), QStringLiteral("LOGOUT"));
    EXPECT_FALSE(view().LoggedIn());
    // Set back, so that the 0 below is a fresh answer after the logout and not a leftover.
    count = -2;
    std::thread([&] { count = window->App().NewMailCount(); }).join();
    EXPECT_EQ(count, 0);
}

TEST_F(MailWindow, ASecondaryPasswordLoginLeavesMailAlone)
{
    // The emulator accepts this password for the main login too, but mail stays off: no settings
    // file is fetched, no port is asked for and no IMAP line is sent.
    ASSERT_TRUE(logIn(QStringLiteral("second")));

    EXPECT_EQ(mailCommands(), QStringList());
    EXPECT_TRUE(imap.lines().isEmpty());
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(view().LoggedIn());
    EXPECT_FALSE(window->acMail->isEnabled());
    int count = -2;
    std::thread([&] { count = window->App().NewMailCount(); }).join();
    EXPECT_EQ(count, 0);

    logOut();
    // Settings that were never loaded must not be stored either; a STOR here would put defaults
    // over the user's own file.
    EXPECT_EQ(mailCommands(), QStringList());
}

// One row of the port table: the answers given before the real port, the rounds expected on the
// wire and whether mail is logged in at the end.
struct PortCase : NamedCase
{
    // The proxy's answers to "STARTIMAP" before its port.
    std::vector<const char*> imapReplies;
    // A round is one STARTIMAP followed by one STARTSMTP.
    int rounds;
    bool loggedIn;
};

class MailPorts : public MailWindow, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P(MailPorts, BothPortsAreAskedForInEveryRoundUntilBothCame)
{
    QJsonArray replies;
    // Each answer is good for one STARTIMAP, and they are used up in list order. After the last
    // one the emulator hands out dovecot's port again.
    for (const char* answer : GetParam().imapReplies)
        replies.append(reply("STARTIMAP", answer, 1));
    ASSERT_TRUE(configure(replies));
    // An answer is queued just for the rows that end in the error message.
    if (!GetParam().loggedIn)
        dialogs.answer(foundation::mrOk);
    // Holds for the failing row as well, because missing mail ports do not undo the main login.
    ASSERT_TRUE(logIn());

    QStringList rounds { QStringLiteral("RETR ") + kMailConfigPath };
    // STARTSMTP is expected even in a round whose STARTIMAP failed, so three rounds make six
    // commands after the RETR.
    for (int i = 0; i < GetParam().rounds; ++i)
        rounds << QStringLiteral("STARTIMAP") << QStringLiteral("STARTSMTP");
    EXPECT_EQ(mailCommands(), rounds);
    EXPECT_EQ(view().PortsAssigned(), GetParam().loggedIn);
    EXPECT_EQ(view().LoggedIn(), GetParam().loggedIn);
    EXPECT_EQ(imapLogins(), GetParam().loggedIn ? 1 : 0);
    if (GetParam().loggedIn) {
        EXPECT_TRUE(dialogs.calls().empty());
    } else {
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls()[0].text, kNoPorts);
        EXPECT_EQ(dialogs.calls()[0].dlgType, foundation::MsgDlgType::Error);
    }
}

// In "third" the refusal costs the first round and port 0 the second, and the third gets the real
// port. In "never" five bad answers, port -1 among them, use up five rounds; the client then gives
// up, although a sixth would have succeeded.
INSTANTIATE_TEST_SUITE_P(Table, MailPorts,
    ::testing::Values(PortCase { { "first" }, {}, 1, true },
        // A port of 0 for IMAP with a good SMTP port fails its round.
        PortCase { { "third" }, { "550 No port", "200 0" }, 3, true },
        PortCase { { "never" }, { "550 No port", "200 0", "200 -1", "550 No port", "550 No port" }, 5, false }));

// One row of the settings file table: the scripted faults, the number of downloads expected and
// whether the settings end up loaded.
struct SettingsFileCase : NamedCase
{
    QJsonArray replies;
    // Counts the downloads of the second login alone, since the test drops the earlier commands
    // first.
    int retrs;
    bool loaded;
};

class MailSettingsFile : public MailWindow, public ::testing::WithParamInterface<SettingsFileCase>
{
};

// The second login of the window: what the first loaded must not stand in for a file that could not be read.
TEST_P(MailSettingsFile, OnlyAFileReadWholeLoadsAndAFailedLoadLeavesMailOffAndTheFileAlone)
{
    // This first round trip leaves loaded settings in the window, which a failed load later must
    // not fall back on.
    ASSERT_TRUE(logIn());
    logOut();
    const QByteArray file = "[IMAP_IDENTITY]\r\nFullName=Alice Example\r\n\r\n[OFFSITE_IDS]\r\nCount=2\r\n\r\n";
    // Written after the logout, because the logout stores the settings itself and would overwrite
    // this file.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(homeFile(QStringLiteral(".mailconfig")), file));
    ASSERT_TRUE(configure(GetParam().replies));
    // Drops the commands of the first login and logout, so the counts below start at zero.
    mailCommands();
    if (!GetParam().loaded)
        dialogs.answer(foundation::mrOk);

    ASSERT_TRUE(logIn());

    const QStringList commands = mailCommands();
    EXPECT_EQ(commands.count(QStringLiteral("RETR ") + kMailConfigPath), GetParam().retrs);
    EXPECT_EQ(view().SettingsLoaded(), GetParam().loaded);
    EXPECT_EQ(view().LoggedIn(), GetParam().loaded);
    // The first login has already added one, so 2 means that mail logged in again and 1 that it
    // did not.
    EXPECT_EQ(imapLogins(), GetParam().loaded ? 2 : 1);
    EXPECT_EQ(commands.contains(QStringLiteral("STARTIMAP")), GetParam().loaded);
    if (GetParam().loaded) {
        EXPECT_EQ(mailUser().Identity().FullName, QStringLiteral("Alice Example"));
    } else {
        // The first call is the confirmation of the earlier logout, the second the error about the
        // settings.
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.calls()[1].text, kFailedLoading);
        EXPECT_EQ(dialogs.calls()[1].dlgType, foundation::MsgDlgType::Error);
    }

    logOut();
    // After a failed load the logout must not upload anything, or the settings that could not be
    // read would be lost. The file's bytes are compared below for the same reason.
    EXPECT_EQ(mailCommands().contains(QStringLiteral("STOR ") + kMailConfigPath), GetParam().loaded);
    if (!GetParam().loaded) {
        EXPECT_EQ(testsupport::readFile(homeFile(QStringLiteral(".mailconfig"))), file);
    }
}

// Two rows fail all five downloads. In "sizeDiffers" the transfer itself works, but the server
// reports 3 bytes for a longer file, so each copy counts as incomplete. In "refusedTwice" the
// third download succeeds, which gives 3 RETRs and loaded settings.
INSTANTIATE_TEST_SUITE_P(Table, MailSettingsFile,
    ::testing::Values(
        SettingsFileCase { { "refusedEveryTime" }, { reply("RETR", "451 Local error", 0, ".mailconfig") }, 5, false },
        SettingsFileCase { { "sizeDiffers" }, { reply("SIZE", "213 3", 0, ".mailconfig") }, 5, false },
        SettingsFileCase { { "refusedTwice" }, { reply("RETR", "451 Local error", 2, ".mailconfig") }, 3, true }));

// The parameter tells whether a .fetchmailrc lies on the server before the change.
class MailSettingsChange : public MailWindow, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MailSettingsChange, StoresTheSettingsDeletesTheFetchRulesAndUploadsTheScriptThenTellsTheServer)
{
    const bool fetchRulesThere = GetParam();
    if (fetchRulesThere) {
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(homeFile(QStringLiteral(".fetchmailrc")), "poll x\n"));
    }
    ASSERT_TRUE(logIn());
    mailCommands();

    // What the settings dialog's OK leaves behind.
    TLxOffsiteMailIdentityList& accounts = mailUser().OffsiteIdentities();
    accounts.ForwardInsteadOfFetch = true;
    accounts.ForwardTo = QStringLiteral("bob \"the\" builder@example.org");
    accounts.ForwardKeepCopy = true;
    accounts.Add(std::make_unique<TLxOffsiteMailIdentity>());
    // Checked first, since calling an empty std::function throws. The handler is then called
    // directly, in place of the settings dialog.
    ASSERT_TRUE(mailUser().OnSettingsChange);
    mailUser().OnSettingsChange(nullptr);

    // The same list is expected for both parameters: the DELE goes out even when there is no file
    // to delete, and its failure does not stop the steps after it. "SITE sieve" comes last, when
    // the new script is already in place.
    EXPECT_EQ(mailCommands(),
        (QStringList { QStringLiteral("STOR ") + kMailConfigPath, QStringLiteral("SIZE ") + kMailConfigPath,
            QStringLiteral("DELE /users/alice/.fetchmailrc"), QStringLiteral("STOR /users/alice/.sievescript"),
            QStringLiteral("SITE sieve") }));
    // Quotes inside the address are escaped with a backslash, or they would end the script's
    // string early. The "keep" line comes from ForwardKeepCopy, which is true here.
    EXPECT_EQ(testsupport::readFile(homeFile(QStringLiteral(".sievescript"))),
        QByteArray("redirect \"bob \\\"the\\\" builder@example.org\";\nkeep;\n"));
    EXPECT_FALSE(QFileInfo::exists(homeFile(QStringLiteral(".fetchmailrc"))));
    const std::optional<QByteArray> stored = testsupport::readFile(homeFile(QStringLiteral(".mailconfig")));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("ForwardInsteadOfFetch=1\r\n")) << stored->toStdString();
    // One account was added above, but the loaded settings had none, so the stored count stays 0
    // just as it does at logout.
    EXPECT_TRUE(stored->contains("Count=0\r\n")) << stored->toStdString();
    EXPECT_TRUE(dialogs.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MailSettingsChange, ::testing::Values(true, false), [](const ::testing::TestParamInfo<bool>& Info) {
        // Gives the two runs readable names in place of the default numbering.
        return std::string(Info.param ? "fetchRulesThere" : "fetchRulesMissing");
    });

TEST_F(MailWindow, ALostMainConnectionPausesTheImapKeepAliveUntilTheReconnectsMailLogin)
{
    ASSERT_TRUE(logIn());
    mailCommands();

    // Called by hand in place of a real connection loss; the later MailLogin stands for the end of
    // the reconnect.
    window->App().SuspendMailAliveThread();
    EXPECT_TRUE(mailUser().Identity().AliveThread().Suspended());
    window->App().MailLogin();

    EXPECT_FALSE(mailUser().Identity().AliveThread().Suspended());
    // Both ports are asked for again, but there is no RETR: the settings loaded at the first login
    // stay in use.
    EXPECT_EQ(mailCommands(), (QStringList { "STARTIMAP", "STARTSMTP" }));
    EXPECT_EQ(imapLogins(), 2);
    EXPECT_TRUE(view().LoggedIn());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MailWindow, ALostImapConnectionTakesTheMainWindowsReconnectAndTheMailLogsInAgain)
{
    ASSERT_TRUE(logIn());
    mailCommands();

    // Dovecot goes; the IMAP keep-alive's probe finds the session dead.
    ASSERT_TRUE(dovecot->kick(QStringLiteral("alice")));
    // With the server gone, mail cannot log in again until the test supplies a new one.
    dovecot.reset();
    // Queued first, because AliveReconnect asks its question before it returns.
    dialogs.answer(foundation::mrYes);
    mailUser().Identity().AliveReconnect();

    EXPECT_FALSE(frame().isEnabled());
    EXPECT_EQ(frame().StatusText(), QStringLiteral("Connection to mail server lost."));
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, testsupport::ScriptedDialogService::Kind::Auto);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("The connection was lost. Do you want to reconnect?"));
    // A new dovecot serves the user on another port, which the proxy hands out from now on; the main window's
    // reconnect runs from the event loop.
    dovecot = std::make_unique<testsupport::DovecotServer>();
    // The new server knows no users, so alice is added again before it starts.
    ASSERT_TRUE(dovecot->addUser(QStringLiteral("alice"), kPassword));
    ASSERT_TRUE(dovecot->start()) << dovecot->errorString().toStdString();
    // Has to happen before the event loop runs, as the reconnect asks the emulator for the ports
    // and would otherwise be sent to the old server's.
    ASSERT_TRUE(configure());
    ASSERT_TRUE(testsupport::processEventsUntil(
        [this] {
            // The reconnect may not have begun at the first check, when the idle flags alone would
            // already pass. The mail login and the enabled frame, which was found disabled above,
            // show that it has really gone through.
            return !window->Core().IsReconnecting && view().LoggedIn() && frame().isEnabled()
                && !frame().DownloadingHeaders && !frame().GettingMail;
        },
        60s));

    EXPECT_EQ(mailCommands(), (QStringList { "STARTIMAP", "STARTSMTP" }));
    EXPECT_EQ(mailUser().Identity().ImapPort(), dovecot->port());
    // One login at the first server and one at the second, both in the same trace.
    EXPECT_EQ(imapLogins(), 2);
    ASSERT_NE(frame().TvFolderView->topLevelItem(0), nullptr);
    EXPECT_EQ(frame().TvFolderView->topLevelItem(0)->text(0), QStringLiteral("Inbox"));
    EXPECT_TRUE(window->IsLoggedIn());
}

} // namespace
