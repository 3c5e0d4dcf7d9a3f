/*
 * Runs a mail view core against a logged-in session and records what it asks of its window, frame
 * and server. The fixture logs the session in before each test, and the tests then read the
 * server's command list or the window's event list. The window double reads the view through a
 * pointer that the fixture owns, so an event can capture the view's state at the moment of the
 * call.
 */
#include "mail/MailViewCore.h"
#include "mail/LxMailClientUser.h"
#include "mail/MailUserData.h"
#include "session/Session.h"
#include "tests/mail/RecordingMailFrame.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/RelayedService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The mail view's work on the session object, without widgets, against the emulator behind the relay: a recording
// window and frame stand in for the main window and the folder list.

namespace {

using namespace std::chrono_literals;

class RecordingMailWindow : public mail::MailViewWindow
{
public:
    explicit RecordingMailWindow(const mail::MailViewCore* const& View)
        : FView(View)
    {
    }
    bool IsLoggedIn() override { return true; }
    // Dereferences the view, so the pointer must be set before anything asks for the status.
    void ShowStatusText() override { events.append(FView->LoggedIn ? "Status, logged in" : "Status, logged out"); }
    void MailConnectionLost() override { events.append("MailConnectionLost"); }

    QStringList events;

private:
    // A reference to the pointer itself, so a later assignment to the fixture's pointer is seen
    // here.
    const mail::MailViewCore* const& FView;
};

class MailViewCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        // A fatal assertion inside the helper only returns from the helper; this wrapper makes
        // SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, temp.path(), testsupport::TransferConnection::Closed));
    }

    QStringList aliceCommands() { return service.server().commandLines(QStringLiteral("alice")); }

    QTemporaryDir temp;
    testsupport::RelayedService service;
    testsupport::FakeSessionWindow sessionWindow;
    session::Session core { sessionWindow };
    mail::MailUserData user;
    const mail::MailViewCore* shown = nullptr;
    RecordingMailWindow window { shown };
    mailtest::RecordingMailFrame frame;
    // Declared last because members are built in order and destroyed in reverse: the objects
    // passed in exist first and outlive the view.
    mail::MailViewCore view { core, user, window, frame };
};

TEST_F(MailViewCoreTest, TheSettingsFileWaitsForAWorkersCommandOnTheMainConnection)
{
    // The delay keeps the worker's command running, with the lock held, while the main thread asks
    // for the settings.
    ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("delays"),
        QJsonArray { QJsonObject {
            { QStringLiteral("command"), QStringLiteral("SITE getsp") }, { QStringLiteral("ms"), 300 } } } } }));
    std::atomic<bool> locked { false };
    std::thread worker([&] {
        const auto lock = core.LockCommand();
        locked = true;
        QString reply;
        core.ftp().SiteCommand(QStringLiteral("getsp"), QString(), reply);
    });
    // Without this wait the main thread could take the connection first, and the order checked
    // below would prove nothing.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return locked.load(); }));

    EXPECT_TRUE(view.LoadMailConfig());
    worker.join();

    const QStringList commands = aliceCommands();
    const qsizetype site = commands.indexOf(QStringLiteral("SITE getsp"));
    const qsizetype retr = commands.indexOf(QStringLiteral("RETR /users/alice/.mailconfig"));
    // indexOf gives -1 for a missing command. With site at least 0, a greater retr proves that
    // both were sent; a missing site (-1) and retr at 0 would pass the second check alone.
    EXPECT_GE(site, 0);
    EXPECT_GT(retr, site);
    ASSERT_TRUE(user.MailClientUser);
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_TRUE(core.ftp().HostFileName().isEmpty());
}

TEST_F(MailViewCoreTest, LoginWithoutLoadedSettingsDoesNothingAtAll)
{
    view.Login();

    EXPECT_TRUE(window.events.isEmpty());
    EXPECT_FALSE(aliceCommands().contains(QStringLiteral("STARTIMAP")));
    EXPECT_TRUE(sessionWindow.dialogs.calls().empty());
}

TEST_F(MailViewCoreTest, LogoutRefreshesTheStatusBeforeItCountsAsLoggedOut)
{
    shown = &view;
    ASSERT_TRUE(view.LoadMailSettings());
    EXPECT_EQ(frame.user, user.MailClientUser.get());
    // Set by hand, so no Login runs and the event list holds only what Logout causes.
    view.LoggedIn = true;

    view.Logout();

    // The text was taken during the call, so it shows the flag was still true then.
    EXPECT_EQ(window.events, QStringList { "Status, logged in" });
    EXPECT_FALSE(view.LoggedIn);
}

} // namespace
