/*
 * Takes ClientApp through one complete login and logout and checks both the state it reaches and
 * the order in which its parts acted. SetUp starts the servers, makes their ports known to the
 * emulator, starts the application and then attaches mail and blog, all before the test logs in.
 * The fake window and the handlers of the application's signals write to the same list, so calls
 * and signals can be compared by position. TearDown detaches the parts before the members are
 * destroyed.
 */
#include "client/ClientApp.h"
#include "blog/BlogEntryModel.h"
#include "blog/BlogViewCore.h"
#include "client/ClientUi.h"
#include "client/LxUserData.h"
#include "foundation/ProgramObjects.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/MailViewCore.h"
#include "tests/client/FakeMainWindow.h"
#include "tests/mail/RecordingMailFrame.h"
#include "tests/support/AskingDialogs.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/FakeClipboard.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestPrinters.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

// The client's application object without a window: a recording ClientUi in the window's place, the emulator behind
// the relay, a private dovecot behind "STARTIMAP" and the SMTP sink behind "STARTSMTP". The mail view's core follows
// the session through its registration, the blog's core through the logged-in event, as the main window wires them;
// one event log records what the parts did in which order.

namespace {

// Used for the mail server's account as well as for the login. No other password is handed over
// for mail, so the two must agree.
const QString kPassword = QStringLiteral("secret");

// What only a window would do, as entries of the one log.
class RecordingUi : public client::ClientUi
{
public:
    // Core is a reference to the fixture's pointer, not a copy of it. The application needs this
    // object in its constructor, so the pointer is still null here and gets its value later.
    RecordingUi(foundation::DialogService& Dialogs, QStringList& Events, const session::Session* const& Core)
        : FDialogs(Dialogs)
        , FEvents(Events)
        , FCore(Core)
    {
    }

    foundation::DialogService& Dialogs() override { return FDialogs; }
    void SetBusyCursor(bool Busy) override { FEvents.append(Busy ? "BusyCursor" : "DefaultCursor"); }
    void ShowStatusText() override { FEvents.append(QStringLiteral("Status ") + FCore->files.StatusText); }
    // The empty methods leave no entry, so the expected order doesn't depend on how often progress
    // or enabling is updated.
    void ShowProgressGauge(bool) override { }
    void SetProgressGauge(int) override { }
    void SetDirectoryCaption(const QString& Text) override { FEvents.append(QStringLiteral("Caption ") + Text); }
    void SetFileListEnabled(bool, bool) override { }
    void BringToFront() override { }
    void UpdateUI() override { }

private:
    foundation::DialogService& FDialogs;
    QStringList& FEvents;
    const session::Session* const& FCore;
};

// A window in which nothing is selected, nothing is suspended and each edit dialog ends without a
// change.
class BlogWindow : public blog::BlogViewWindow
{
public:
    QList<int> SelectedRows() const override { return {}; }
    void SetViewEnabled(bool) override { }
    void SetActionsSuspended(bool) override { }
    bool ActionsSuspended() const override { return false; }
    void UpdateActions() override { }
    void ShowStatusText(const QString&) override { }
    QObject* DialogOwner() override { return nullptr; }
    bool EditEntry(TLxBlogEntry&) override { return false; }
    bool EditComments(TLxBlogCommentList&) override { return false; }
    bool EditSettings(TLxBlogSettings&) override { return false; }
};

class ClientAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The account is added before the server starts.
        ASSERT_TRUE(dovecot->addUser(QStringLiteral("alice"), kPassword)) << dovecot->errorString().toStdString();
        ASSERT_TRUE(dovecot->start()) << dovecot->errorString().toStdString();
        ASSERT_TRUE(sink.start()) << sink.errorString().toStdString();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        // Comes after both starts, because it passes on the ports the servers listen on, and
        // before the login, which asks for them with STARTIMAP and STARTSMTP.
        ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("ports"),
            QJsonObject {
                { QStringLiteral("STARTIMAP"), dovecot->port() }, { QStringLiteral("STARTSMTP"), sink.port() } } } }));
        // The host name is from a reserved domain and leads nowhere. The login reaches the
        // emulator because service.configure points the session's FTP connection at the relay
        // further down.
        folder.write("data/Orvan.ini",
            "[configuration]\nserver=storage.example\nlanguage=en\nvendor=orvan\n[vendor.orvan]\ncampaign=orvan\n");

        app = std::make_unique<client::ClientApp>(ui, [] { return false; });
        // Set before anything else is called on the application: ShowStatusText reads the session
        // through this pointer and would dereference null.
        core = &app->Core();
        app->InitMainForm();
        ASSERT_TRUE(app->Start(std::make_unique<testsupport::FakeClipboard>()));
        app->FinishSetUp();
        service.configure(app->Core().ftp());

        // The mail core refers to the application and the application is then told of the mail
        // core, so both must exist before SetMail.
        mail = std::make_unique<mail::MailViewCore>(app->Core(), user, *app, frame);
        app->SetMail(mail.get());
        blog = std::make_unique<blog::BlogViewCore>(app->Core(), blogWindow, rows, [] { return QString(); });
        // Reads the mail state at the moment the signal arrives, so the entry itself says whether
        // mail had logged in before the blog started.
        QObject::connect(app.get(), &client::ClientApp::loggedIn, [this] {
            events.append(QStringLiteral("Blog ") + (mail->LoggedIn ? "after mail" : "before mail"));
            blog->InitBlog(app->Core().ftp());
        });
        // The same check for the way out: "mail off" means that mail had already logged out when
        // the player is told to close.
        QObject::connect(app.get(), &client::ClientApp::loggingOut,
            [this] { events.append(mail->LoggedIn ? "Player closes, mail on" : "Player closes, mail off"); });
        QObject::connect(app.get(), &client::ClientApp::searchCleared, [this] { events.append("Search cleared"); });
        QObject::connect(
            app.get(), &client::ClientApp::titleChanged, [this](const QString& Title) { events.append(Title); });
    }

    void TearDown() override
    {
        // The parts that follow the session go before it, as the window's views do.
        if (app)
            app->Teardown();
    }

    QStringList mainCommands() { return service.server().commandLines(QStringLiteral("alice")); }

    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::AskingDialogs dialogs;
    testsupport::FakeNetState net;
    std::unique_ptr<testsupport::DovecotServer> dovecot = std::make_unique<testsupport::DovecotServer>();
    testsupport::SmtpSink sink;
    testsupport::RelayedService service;
    TLxUserData user;
    QStringList events;
    // Declared above ui, which binds a reference to it, as it does to dialogs and events.
    const session::Session* core = nullptr;
    RecordingUi ui { dialogs, events, core };
    std::unique_ptr<client::ClientApp> app;
    mailtest::RecordingMailFrame frame;
    // Mail and blog stand below the application, so they are destroyed before the session they
    // refer to.
    std::unique_ptr<mail::MailViewCore> mail;
    BlogWindow blogWindow;
    blog::BlogEntryModel rows;
    std::unique_ptr<blog::BlogViewCore> blog;
};

TEST_F(ClientAppTest, LogsInWithMailAndTheBlogAndLogsOutWithoutAWindow)
{
    quint8 reason = 99;
    ASSERT_TRUE(app->Login(QStringLiteral("alice"), kPassword, reason));

    EXPECT_TRUE(app->Core().IsLoggedIn());
    // Mail followed the login: its settings, the proxy's ports, the IMAP login and the first Get Mail.
    EXPECT_TRUE(mail->SettingsLoaded);
    EXPECT_TRUE(mail->PortsAssigned);
    EXPECT_TRUE(mail->LoggedIn);
    EXPECT_TRUE(app->MailLoggedIn());
    // Fatal, because the next check goes through this pointer.
    ASSERT_NE(frame.user, nullptr);
    // The port can only have come from the emulator's answer to STARTIMAP, so this shows that it
    // reached the mail identity.
    EXPECT_EQ(frame.user->Identity().ImapPort(), dovecot->port());
    EXPECT_EQ(frame.gotMail, 1);
    // The blog started on the session's main connection once mail was logged in.
    ASSERT_NE(blog->Blog(), nullptr);
    EXPECT_EQ(blog->Ftp(), &app->Core().ftp());
    const QStringList commands = mainCommands();
    EXPECT_LT(commands.indexOf(QStringLiteral("STARTIMAP")), commands.indexOf(QStringLiteral("LIST")));
    EXPECT_TRUE(dialogs.calls().empty());
    // The file list shows the home folder, and the keep-alive runs.
    EXPECT_TRUE(app->Views().IsFilesView());
    EXPECT_GT(app->FilesModel().rowCount(), 0);
    EXPECT_TRUE(app->Timers().AliveTimerEnabled());

    // Queued in advance, since Logout asks its question and needs the answer before it can return.
    dialogs.answer(foundation::mrYes);
    ASSERT_TRUE(app->Logout(false));

    EXPECT_FALSE(app->Core().IsLoggedIn());
    EXPECT_FALSE(mail->LoggedIn);
    EXPECT_EQ(app->FilesModel().rowCount(), 0);
    EXPECT_TRUE(app->Views().IsActiveView(1));
    // The mail settings are saved to the account during logout. As QUIT is the last command, the
    // upload took place while the main connection was still open.
    EXPECT_TRUE(mainCommands().contains(QStringLiteral("STOR /users/alice/.mailconfig")))
        << mainCommands().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(mainCommands().last(), QStringLiteral("QUIT"));
    // "Caption " with nothing behind it is the directory caption being emptied. The titles carry
    // no prefix: with the user's name after the login, without it at the end.
    EXPECT_TRUE(testsupport::inOrder(events,
        { "Status Logging in...", "BusyCursor", "Orvan (alice)", "Blog after mail", "Status Logging out...",
            "Player closes, mail off", "Caption ", "Search cleared", "Status Not connected.", "DefaultCursor",
            "Orvan" }))
        << events.join(QStringLiteral(", ")).toStdString();
}

} // namespace
