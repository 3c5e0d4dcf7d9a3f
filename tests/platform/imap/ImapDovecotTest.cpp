/*
 * Drives ImapClient through complete sessions against a real Dovecot server that the tests of the
 * suite share. Before each test the fixture makes a fresh account, "alice", with three messages in
 * INBOX, so the counts checked later start from three. The first test is one long chain: folders,
 * flags and message counts left by one step are what the next step checks, so its steps can't be
 * reordered freely. The second has the server end the session and then logs in again with the same
 * client object.
 */
#include "platform/imap/ImapClient.h"

#include "tests/support/DovecotServer.h"
#include "tests/support/ImapTrace.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::imap::ImapClient;
using testsupport::DovecotServer;
using testsupport::ImapTrace;

// Blank, quote and backslash: each needs quoting or escaping on the wire.
const QString kOddPassword = QStringLiteral("se cret\"\\x");

// The subject goes in as raw bytes, so a caller can put 8-bit text in the header. The last body
// line starts with a dot, which has to come back undoubled: IMAP sends messages as counted
// literals, without SMTP's dot stuffing.
QByteArray message(const QByteArray& subject)
{
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 06:00:00 +0100\r\n\r\nBody line one.\r\n.Line with a dot\r\n";
}

class ImapDovecotTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // half-prepared account.
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(QStringLiteral("alice"), kOddPassword))
            << qPrintable(m_server.errorString());
        for (const QByteArray subject : { "one", "two", "three" })
            ASSERT_TRUE(m_server.seedMessage(QStringLiteral("alice"), QStringLiteral("INBOX"), message(subject)))
                << qPrintable(m_server.errorString());
    }

    void configure(ImapClient& client, const QString& password = kOddPassword) const
    {
        client.setTargetHost(QStringLiteral("localhost"));
        client.setTargetPort(m_server.port());
        client.setUserName(QStringLiteral("alice"));
        client.setPassword(password);
        client.setTimeout(10000);
    }

    // GoogleTest builds a new fixture for each test, but this reference leads to the suite's
    // server, which runs until TearDownTestSuite.
    DovecotServer& m_server = testsupport::SuiteDovecot::server();
};

// The mail session's whole walk against one server: every operation, in the order the mail client uses them.
TEST_F(ImapDovecotTest, EveryOperation)
{
    // Created ahead of the client so that the check at the end also covers the first login.
    const ImapTrace trace;
    ImapClient client;
    configure(client);
    client.setSkipGreeting(true);
    ASSERT_TRUE(client.login()) << qPrintable(client.resultString());
    EXPECT_TRUE(client.resultString().startsWith(QLatin1String("OK"))) << qPrintable(client.resultString());
    // With the switch on, the greeting came as an untagged line of CAPABILITY's answer.
    EXPECT_TRUE(client.fullResult().startsWith("* OK")) << client.fullResult().constData();
    QStringList capabilities;
    ASSERT_TRUE(client.capability(&capabilities));
    EXPECT_TRUE(capabilities.contains(QLatin1String("IMAP4rev1"))) << qPrintable(capabilities.join(u' '));

    // A worker and the main thread on one session: their commands take turns, none reads the other's answer.
    std::atomic<int> workerFailures = 0;
    // A plain int will do here, since the worker has its own counter and both are read after the
    // join.
    int mainFailures = 0;
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            workerFailures += client.capability() ? 0 : 1;
    });
    for (int i = 0; i < 20; ++i)
        mainFailures += client.capability() ? 0 : 1;
    worker.join();
    EXPECT_EQ(workerFailures, 0);
    EXPECT_EQ(mainFailures, 0);

    // The hook captures these by reference and they are destroyed before the client, which was
    // declared earlier. That is why the hook is cleared further down, once the totals have been
    // checked.
    qint64 progressReceived = 0;
    qint64 progressSent = 0;
    client.setProgressHook([&](qint64 received, qint64 sent) {
        progressReceived = received;
        progressSent = sent;
    });

    // The new-mail check: STATUS on a second, short-lived session on another thread, greeting read as usual.
    int recent = -2;
    // If this login fails, recent stays at -2 and the check shows that instead of a count.
    std::thread checker([&] {
        ImapClient second;
        configure(second);
        if (second.login())
            recent = second.statusRecent(QStringLiteral("INBOX"));
        second.logout();
    });
    checker.join();
    // The three seeded messages are still recent because no session has selected INBOX yet; a
    // SELECT before this point could claim the \Recent flag and lower the count.
    EXPECT_EQ(recent, 3);

    const QString drafts = QString::fromUtf8("INBOX.Entw\xc3\xbcrfe");
    ASSERT_TRUE(client.createFolder(drafts)) << qPrintable(client.resultString());
    // On disk the folder has its wire name: U+00FC is 16 bits, padded to 18 as 000000 001111
    // 110000, which gives "APw" between "&" and "-".
    EXPECT_TRUE(QDir(m_server.maildirPath(QStringLiteral("alice"), QStringLiteral("INBOX.Entw&APw-rfe"))).exists());
    ASSERT_TRUE(client.subscribeFolder(drafts));
    QStringList folders;
    ASSERT_TRUE(client.listSubscribed(folders));
    EXPECT_TRUE(folders.contains(drafts)) << qPrintable(folders.join(u'|'));

    const QByteArray draft = message("draft \xc3\xa4");
    ASSERT_TRUE(client.append(drafts, draft, QStringLiteral("\\Draft"))) << qPrintable(client.resultString());
    ASSERT_TRUE(client.selectFolder(drafts));
    EXPECT_EQ(client.selectedFolder(), drafts);
    EXPECT_EQ(client.selectedCount(), 1u);
    QByteArray fetched;
    ASSERT_TRUE(client.fetchMessage(1, fetched)) << qPrintable(client.resultString());
    EXPECT_EQ(fetched, draft);
    // The counts run over the connection and had the whole message go by.
    EXPECT_GT(progressReceived, draft.size());
    EXPECT_GT(progressSent, draft.size());
    client.setProgressHook({});
    // The folder holds one message, so 99 is out of range. The failure must leave the session and
    // its selection usable, as the next calls rely on both.
    EXPECT_FALSE(client.fetchMessage(99, fetched));
    EXPECT_EQ(client.resultString(), QStringLiteral("The server sent no such message."));

    // Add keeps the \Draft flag set by the append, so both show up in the next fetch; Replace
    // further down drops them both.
    ASSERT_TRUE(client.storeFlags(1, ImapClient::StoreMode::Add, QStringLiteral("$Label1")));
    ASSERT_TRUE(client.fetchHeaders(1, 1));
    const QByteArray headers = client.fullResult();
    EXPECT_TRUE(headers.startsWith("* 1 FETCH (FLAGS (")) << headers.constData();
    EXPECT_TRUE(headers.contains("\\Draft") && headers.contains("$Label1")) << headers.constData();
    EXPECT_TRUE(headers.contains(" UID 1 ") && headers.contains("RFC822.SIZE ") && headers.contains("RFC822.HEADER {"))
        << headers.constData();
    ASSERT_TRUE(client.storeFlags(1, ImapClient::StoreMode::Replace, QStringLiteral("\\Seen")));
    ASSERT_TRUE(client.fetchHeaders(1, 1));
    EXPECT_TRUE(client.fullResult().contains("\\Seen")) << client.fullResult().constData();
    EXPECT_FALSE(client.fullResult().contains("$Label1") || client.fullResult().contains("\\Draft"))
        << client.fullResult().constData();

    // A move done by hand: the copy has to come before the expunge, which removes the only other
    // one.
    ASSERT_TRUE(client.copyMessage(1, QStringLiteral("INBOX")));
    ASSERT_TRUE(client.storeFlags(1, ImapClient::StoreMode::Add, QStringLiteral("\\Deleted")));
    ASSERT_TRUE(client.expunge());
    ASSERT_TRUE(client.closeFolder());
    EXPECT_TRUE(client.selectedFolder().isEmpty());

    ASSERT_TRUE(client.selectFolder(QStringLiteral("INBOX")));
    // Three seeded messages plus the copied draft.
    EXPECT_EQ(client.selectedCount(), 4u);
    ASSERT_TRUE(client.fetchHeaders(1, 4));
    EXPECT_EQ(client.fullResult().count(" FETCH (FLAGS ("), 4);

    const QString renamed = QStringLiteral("INBOX.Old & new");
    // An IMAP subscription is tied to the name, not the mailbox, so a rename doesn't carry it
    // along. Without this step the old name could stay in the list compared below.
    ASSERT_TRUE(client.unsubscribeFolder(drafts));
    ASSERT_TRUE(client.renameFolder(drafts, renamed)) << qPrintable(client.resultString());
    ASSERT_TRUE(client.subscribeFolder(renamed));
    ASSERT_TRUE(client.listSubscribed(folders));
    // The list still held the old name from the earlier call, so equality also shows that the call
    // replaces its contents.
    EXPECT_EQ(folders, QStringList { renamed });
    ASSERT_TRUE(client.deleteFolder(renamed)) << qPrintable(client.resultString());
    // A refusal by the server is an ordinary failure: the connection stays up and the logout below
    // still succeeds.
    EXPECT_FALSE(client.deleteFolder(renamed));
    EXPECT_TRUE(client.resultString().startsWith(QLatin1String("NO"))) << qPrintable(client.resultString());

    EXPECT_TRUE(client.logout());
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.capability());
    EXPECT_EQ(client.resultString(), QStringLiteral("Not connected."));

    // The account's password without its last three characters, the quote, the backslash and the
    // x.
    client.setPassword(QStringLiteral("se cret"));
    EXPECT_FALSE(client.login());
    EXPECT_TRUE(client.resultString().contains(QLatin1String("Authentication failed")))
        << qPrintable(client.resultString());
    EXPECT_FALSE(client.isConnected());

    // Three logins were sent: the first one, the checker thread's and the one just refused. "cret"
    // occurs in both passwords and has no character that quoting would change, so the search finds
    // it in escaped form too.
    const QStringList lines = trace.lines();
    // The LOGIN lines go out masked; nothing of the password shows anywhere.
    EXPECT_EQ(lines.count(QStringLiteral("> ***")), 3) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines.filter(QStringLiteral("cret")).isEmpty())
        << qPrintable(lines.filter(QStringLiteral("cret")).join(u'\n'));
}

// A session the server ends fails its next calls cleanly; nothing kills the process; a new login works.
TEST_F(ImapDovecotTest, AfterKickCallsFailAndTheClientLogsInAgain)
{
    ImapClient client;
    configure(client);
    ASSERT_TRUE(client.login()) << qPrintable(client.resultString());
    ASSERT_TRUE(m_server.kick(QStringLiteral("alice"))) << qPrintable(m_server.errorString());
    QStringList folders;
    // The client learns of the kick through this call, which marks it disconnected; the next call
    // then fails with the client's own text.
    EXPECT_FALSE(client.listSubscribed(folders));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.selectFolder(QStringLiteral("INBOX")));
    EXPECT_EQ(client.resultString(), QStringLiteral("Not connected."));
    // Host, port, user and password outlast the lost connection, so configure() isn't called
    // again.
    ASSERT_TRUE(client.login()) << qPrintable(client.resultString());
    EXPECT_TRUE(client.selectFolder(QStringLiteral("INBOX")));
}

} // namespace
