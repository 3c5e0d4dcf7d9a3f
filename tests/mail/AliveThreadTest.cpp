#include "mail/AliveThread.h"
#include "mail/LxIMAPIdentity.h"
#include "platform/imap/ImapClient.h"
#include "session/LxFtpClient.h"

#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using testsupport::DovecotServer;
using testsupport::processEventsUntil;
using testsupport::TestClock;

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("secret");

class AliveThreadTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(kUser, kPassword)) << qPrintable(m_server->errorString());
        m_ftp.SetUserName(kUser);
        m_ftp.SetPassWord(kPassword);
        m_identity = std::make_unique<TLxIMAPIdentity>(&m_ftp, m_clock);
        m_identity->SetImapPort(m_server->port());
        m_identity->SetImapTimeout(10000);
        m_identity->FOnImapNotConnected = [this](TLxIMAPIdentity* sender) {
            m_events << QStringLiteral("not connected");
            EXPECT_EQ(sender, m_identity.get());
        };
        m_identity->FOnImapReconnected = [this](TLxIMAPIdentity* sender) {
            m_events << QStringLiteral("reconnected");
            EXPECT_EQ(sender, nullptr);
        };
    }

    // For a test that stops its server: a server of its own in place of the suite's.
    void useOwnServer()
    {
        m_own = std::make_unique<DovecotServer>();
        ASSERT_TRUE(m_own->addUser(kUser, kPassword)) << qPrintable(m_own->errorString());
        ASSERT_TRUE(m_own->start()) << qPrintable(m_own->errorString());
        m_server = m_own.get();
        m_identity->SetImapPort(m_server->port());
    }

    // Moves the clock on and waits until the keep-alive has finished the tick (its probe included).
    void tick(qint64 msecs = TAliveThread::kTickMSecs)
    {
        const int ticks = m_identity->AliveThread().Ticks();
        m_clock->advance(msecs);
        ASSERT_TRUE(processEventsUntil([&] { return m_identity->AliveThread().Ticks() > ticks; }));
    }

    std::shared_ptr<TestClock> m_clock = std::make_shared<TestClock>();
    DovecotServer* m_server = &testsupport::SuiteDovecot::server();
    std::unique_ptr<DovecotServer> m_own;
    TLxFtpClient m_ftp;
    std::unique_ptr<TLxIMAPIdentity> m_identity;
    QStringList m_events;
};

// Probe times, the silent re-login after the server dropped the session, and a server that is gone.
TEST_F(AliveThreadTest, ProbesReconnectsAndGivesUp)
{
    useOwnServer();
    EXPECT_TRUE(m_identity->AliveThread().Suspended());
    ASSERT_TRUE(m_identity->Login()) << qPrintable(m_identity->LastResult());
    EXPECT_FALSE(m_identity->AliveThread().Suspended());
    const int probes = TLxIMAPIdentity::ProbeCount();

    // Exactly 10 s without a success is not yet too long.
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes);
    tick();
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 1);
    EXPECT_TRUE(m_identity->LastResultOk());

    // A successful command postpones the next probe.
    tick(8000);
    ASSERT_TRUE(m_identity->ListFolders());
    tick();
    tick();
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 1);

    ASSERT_TRUE(m_server->kick(kUser));
    tick(10000);
    tick();
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 2);
    EXPECT_EQ(m_events, QStringList { QStringLiteral("reconnected") });
    EXPECT_FALSE(m_identity->AliveDisabled());
    EXPECT_EQ(m_identity->ImapTimeout(), 10000);
    EXPECT_TRUE(m_identity->LastResultOk());

    // Stopping dovecot leaves running sessions alive: they go first.
    ASSERT_TRUE(m_server->kick(kUser));
    m_own.reset();
    tick(12000);
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 3);
    EXPECT_EQ(m_events, (QStringList { QStringLiteral("reconnected"), QStringLiteral("not connected") }));
    EXPECT_TRUE(m_identity->AliveDisabled());
    EXPECT_EQ(m_identity->ImapTimeout(), 10000);
    EXPECT_FALSE(m_identity->LastResultOk());

    // A dead session is left alone until a login.
    tick(12000);
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 3);
}

// Pauses count, a logout pauses, and a paused keep-alive never probes.
TEST_F(AliveThreadTest, PausesAndLogout)
{
    ASSERT_TRUE(m_identity->Login()) << qPrintable(m_identity->LastResult());
    TAliveThread& alive = m_identity->AliveThread();
    alive.Suspend();
    alive.Suspend();
    alive.Resume();
    EXPECT_TRUE(alive.Suspended());
    m_clock->advance(60000);
    alive.Resume();
    EXPECT_FALSE(alive.Suspended());
    alive.Resume();
    EXPECT_FALSE(alive.Suspended());
    const int probes = TLxIMAPIdentity::ProbeCount();
    tick(12000);
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 1);

    ASSERT_TRUE(m_identity->Logout());
    EXPECT_TRUE(alive.Suspended());
    EXPECT_TRUE(m_identity->AliveDisabled());
    EXPECT_TRUE(m_identity->ImapUserName().isEmpty());
    m_clock->advance(60000);
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 1);

    // The next login resumes it; an ordinary login (disabled cleared first) is no reconnect.
    m_identity->SetAliveDisabled(false);
    m_identity->SetImapCredentials(kUser, kPassword);
    ASSERT_TRUE(m_identity->Login());
    EXPECT_FALSE(m_identity->AliveThread().Suspended());
    EXPECT_TRUE(m_events.isEmpty());
}

// The new-mail count on a connection of its own: another session's mail is recent while the main session only
// probes; a wrong password gives -1.
TEST_F(AliveThreadTest, RecentCount)
{
    ASSERT_TRUE(m_identity->Login()) << qPrintable(m_identity->LastResult());
    EXPECT_EQ(m_identity->RecentCount(QStringLiteral("INBOX"), false), 0);
    EXPECT_FALSE(m_identity->NewMail);

    platform::imap::ImapClient other;
    other.setTargetHost(QStringLiteral("127.0.0.1"));
    other.setTargetPort(m_server->port());
    other.setUserName(kUser);
    other.setPassword(kPassword);
    ASSERT_TRUE(other.login()) << qPrintable(other.resultString());
    ASSERT_TRUE(other.append(QStringLiteral("INBOX"), "Subject: new\r\n\r\nNew mail.\r\n"));
    other.logout();

    const int probes = TLxIMAPIdentity::ProbeCount();
    tick(12000);
    EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 1);
    int recent = -2;
    std::thread worker([&] { recent = m_identity->RecentCount(QStringLiteral("INBOX"), true); });
    worker.join();
    EXPECT_EQ(recent, 1);
    EXPECT_TRUE(m_identity->NewMail);
    EXPECT_TRUE(m_identity->LastResultOk());

    m_identity->SetImapCredentials(kUser, QStringLiteral("wrong"));
    EXPECT_EQ(m_identity->RecentCount(QStringLiteral("INBOX"), true), -1);
    EXPECT_FALSE(m_identity->LastResultOk());
}

} // namespace
