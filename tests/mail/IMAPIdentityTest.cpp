/*
 * Runs TLxIMAPIdentity through whole sessions and judges it by its own state, by the texts it
 * reports and by the commands an ImapTrace records. The fixture's tests seed a Dovecot account,
 * start the server and then build an Identity on its port; a ScriptedLineServer takes Dovecot's
 * place where malformed answers are needed, and the port test does without a server. In the server
 * tests Login comes first, then DownloadHeaders fills Messages(), from which the later store,
 * fetch and delete steps take their messages.
 */
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "session/LxFtpClient.h"

#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/ScriptedLineServer.h"
#include "tests/support/TestPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using testsupport::DovecotServer;
using testsupport::ImapTrace;
using testsupport::ScriptedLineServer;

const QString kUser = QStringLiteral("ann");
// The space makes quoting necessary: the scripted server below expects LOGIN ann "pass word" with
// the quotes.
const QString kPassword = QStringLiteral("pass word");

// The minute is 10 + number % 50, which stays between 10 and 59 and so has two digits. Dates rise
// with the number only up to 49: message 1 is from 06:11 and message 49 from 06:59, but message 50
// is from 06:10 again. Tests that rely on the date order must stay below 50.
QByteArray message(int number)
{
    return "From: Bob <bob@example.org>\r\nTo: ann@example.org\r\nSubject: Message " + QByteArray::number(number)
        + "\r\nDate: Sun, 13 Dec 2026 06:" + QByteArray::number(10 + number % 50) + ":00 +0100\r\n\r\nBody.\r\n";
}

// The anchor keeps out commands that merely contain the word, such as UID FETCH, so the result can
// be compared with the expected batches one to one.
QStringList fetches(const ImapTrace& trace)
{
    return trace.commands().filter(QRegularExpression(QStringLiteral("^FETCH ")));
}

// One identity on a private FTP login's credentials, pointed at a server on 127.0.0.1.
struct Identity
{
    // The port setter also points the target at localhost, so a test that wants another target has
    // to set it after construction.
    explicit Identity(quint16 port, const QString& password = kPassword)
    {
        ftp.SetUserName(kUser);
        ftp.SetPassWord(password);
        identity = std::make_unique<TLxIMAPIdentity>(&ftp);
        identity->SetImapPort(port);
        identity->SetImapTimeout(10000);
    }
    TLxIMAPIdentity* operator->() const { return identity.get(); }

    // Declared before identity, which was given its address: members are destroyed in reverse
    // order, so the client outlives the identity.
    TLxFtpClient ftp;
    std::unique_ptr<TLxIMAPIdentity> identity;
};

// The tests share the one server that SuiteDovecot hands out by reference, and it is stopped after
// the last of them. SetUp asks for a fresh account before each test, so folders and flags of an
// earlier test do not count in the next.
class IMAPIdentityTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(kUser, kPassword)) << qPrintable(m_server.errorString());
    }
    // Numbers start at 1, so a count of 3 gives "Message 1" to "Message 3". A failing ASSERT
    // returns from this helper only; the calling test is marked as failed but runs on.
    void seed(const QString& folder, int count)
    {
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(m_server.seedMessage(kUser, folder, message(i))) << qPrintable(m_server.errorString());
    }
    void start() { ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString()); }

    DovecotServer& m_server = testsupport::SuiteDovecot::server();
};

// The session's walk: the system folders made once, headers in batches of 25, deleted messages left out, flags
// stored without \Recent and with the server's keywords.
TEST_F(IMAPIdentityTest, FoldersBatchesAndFlags)
{
    seed(QStringLiteral("INBOX.Sixty"), 60);
    seed(QStringLiteral("INBOX.Fifty"), 50);
    seed(QStringLiteral("INBOX.Fresh"), 3);
    start();
    Identity session(m_server.port());
    // The trace has to exist before Login, because the CREATE commands checked next are sent
    // during it.
    const ImapTrace trace;

    ASSERT_TRUE(session->Login()) << qPrintable(session->LastResult());
    EXPECT_TRUE(session->IsLoggedIn());
    EXPECT_EQ(trace.commands().filter(QStringLiteral("CREATE")),
        (QStringList { QStringLiteral("CREATE \"INBOX.Drafts\""), QStringLiteral("CREATE \"INBOX.Sent\""),
            QStringLiteral("CREATE \"INBOX.Trash\"") }));
    ASSERT_TRUE(session->CreateFolder(QStringLiteral("INBOX.Empty")));
    // Creating is not enough to be listed: Sixty, Fifty and Fresh exist on the server too, but
    // nothing subscribed to them and they are missing from Folders below.
    ASSERT_TRUE(session->SubscribeFolder(QStringLiteral("INBOX.Empty")));
    ASSERT_TRUE(session->ListFolders());
    EXPECT_EQ(session->Folders,
        (QStringList { QStringLiteral("INBOX.Drafts"), QStringLiteral("INBOX.Empty"), QStringLiteral("INBOX.Sent"),
            QStringLiteral("INBOX.Trash") }));

    // A second login in the same run finds the folders.
    const qsizetype creates = trace.commands().filter(QStringLiteral("CREATE")).size();
    ASSERT_TRUE(session->Logout());
    EXPECT_FALSE(session->IsLoggedIn());
    // With the list emptied, the second login cannot lean on the names left from the first one.
    EXPECT_TRUE(session->Folders.isEmpty());
    session->SetImapCredentials(kUser, kPassword);
    ASSERT_TRUE(session->Login()) << qPrintable(session->LastResult());
    EXPECT_EQ(trace.commands().filter(QStringLiteral("CREATE")).size(), creates);

    struct Batches
    {
        const char* folder;
        int messages;
        QStringList fetches;
    };
    // Sixty ends in a short batch of 10. Fifty fills two batches exactly and must not ask for a
    // third, 51:50. Empty must succeed without any FETCH, as there is no valid range for it.
    const Batches table[] = {
        { "INBOX.Sixty", 60,
            { QStringLiteral("FETCH 1:25 (FLAGS UID RFC822.SIZE RFC822.HEADER)"),
                QStringLiteral("FETCH 26:50 (FLAGS UID RFC822.SIZE RFC822.HEADER)"),
                QStringLiteral("FETCH 51:60 (FLAGS UID RFC822.SIZE RFC822.HEADER)") } },
        { "INBOX.Fifty", 50,
            { QStringLiteral("FETCH 1:25 (FLAGS UID RFC822.SIZE RFC822.HEADER)"),
                QStringLiteral("FETCH 26:50 (FLAGS UID RFC822.SIZE RFC822.HEADER)") } },
        { "INBOX.Empty", 0, {} },
    };
    for (const Batches& row : table) {
        // The trace keeps growing through the test, so the count before the download marks where
        // this row's own commands begin.
        const qsizetype before = fetches(trace).size();
        QStringList texts;
        ASSERT_TRUE(session->DownloadHeaders(QLatin1String(row.folder), [&](const QString& text) { texts << text; }))
            << row.folder << ": " << qPrintable(session->LastResult());
        EXPECT_EQ(fetches(trace).mid(before), row.fetches) << row.folder;
        EXPECT_EQ(session->Messages().Count(), row.messages) << row.folder;
        // One status text is told for each batch, hence none for the empty folder.
        EXPECT_EQ(texts.size(), row.fetches.size()) << row.folder;
        EXPECT_EQ(session->SelectedFolder(), QLatin1String(row.folder));
    }

    // Messages are \Recent for the session that selects their folder first after delivery.
    ASSERT_TRUE(session->DownloadHeaders(QStringLiteral("INBOX.Fresh"), {}));
    // A reference, so after the second download below the same name shows the new content. Message
    // pointers taken from it do not last that long, which is why the UIDs are copied out.
    const TLxMessageList& list = session->Messages();
    ASSERT_EQ(list.Count(), 3);
    // Sorted by date, the list's key at creation, ascending.
    EXPECT_EQ(list.Items(0)->subject(), QStringLiteral("Message 1"));
    TLxMessage* gone = list.Items(2);
    const quint32 goneUid = gone->UID;
    ASSERT_TRUE(session->DeleteMessage(*gone));

    // A store naming \Recent would be refused: dovecot answers BAD.
    TLxMessage* kept = list.Items(0);
    ASSERT_TRUE(kept->Flags() & mfRecent) << qPrintable(kept->FlagText());
    const quint32 keptUid = kept->UID;
    // The keyword goes in through the text and \Seen through the bit; the download that follows
    // must bring both back from the server.
    kept->SetFlagText(kept->FlagText() + QStringLiteral(" $Forwarded"));
    kept->SetFlags(kept->Flags() | mfSeen);
    ASSERT_TRUE(session->StoreFlags(*kept)) << qPrintable(session->LastResult());
    EXPECT_FALSE(trace.commands().filter(QStringLiteral("STORE")).join(u'|').contains(QLatin1String("Recent")));

    const QDateTime stored = session->LastSuccessTime();
    ASSERT_TRUE(session->DownloadHeaders(QStringLiteral("INBOX.Fresh"), {}));
    // Equal times are accepted, since two commands can end within one tick of the clock.
    EXPECT_GE(session->LastSuccessTime(), stored);
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_NE(list.Items(i)->UID, goneUid);
        if (list.Items(i)->UID == keptUid) {
            EXPECT_TRUE(list.Items(i)->Flags() & mfSeen);
            EXPECT_TRUE(list.Items(i)->FlagText().contains(QLatin1String("$Forwarded")))
                << qPrintable(list.Items(i)->FlagText());
        }
    }

    QStringList texts;
    EXPECT_FALSE(
        session->DownloadHeaders(QStringLiteral("INBOX.Missing"), [&](const QString& text) { texts << text; }));
    EXPECT_EQ(texts, QStringList { QStringLiteral("Unable to open the folder \"INBOX.Missing\"") });
    EXPECT_FALSE(session->LastResultOk());
}

// The progress handler hears each command's bytes once, as amounts since the last report: a whole message fetched
// adds up to its size, a new connection's counting from 0 again gives no negative amount, and a removed handler hears
// nothing more.
TEST_F(IMAPIdentityTest, ProgressTellsEachChunkOnce)
{
    // The loop adds 608,890 bytes: 20000 lines of 26 fixed characters each, plus 88,890 digits. A
    // message of that size arrives in several reads, so the handler is called more than once.
    QByteArray big = message(1);
    for (int i = 0; i < 20000; ++i)
        big += "Line " + QByteArray::number(i) + " of a long message.\r\n";
    ASSERT_TRUE(m_server.seedMessage(kUser, QStringLiteral("INBOX"), big)) << qPrintable(m_server.errorString());
    start();
    Identity session(m_server.port());
    ASSERT_TRUE(session->Login()) << qPrintable(session->LastResult());
    ASSERT_TRUE(session->DownloadHeaders(QStringLiteral("INBOX"), {}));
    ASSERT_EQ(session->Messages().Count(), 1);
    TLxMessage& fetched = *session->Messages().Items(0);

    qint64 received = 0;
    qint64 sent = 0;
    int reports = 0;
    bool negative = false;
    session->SetProgressHandler([&](qint64 Received, qint64 Sent) {
        received += Received;
        sent += Sent;
        ++reports;
        negative = negative || Received < 0 || Sent < 0;
    });
    ASSERT_TRUE(session->FetchMessage(fetched)) << qPrintable(session->LastResult());
    EXPECT_GT(reports, 1);
    // The margin of 1000 bytes leaves room for the protocol text around the message. Running
    // totals instead of amounts would overshoot it: reports of 300,000 and then 600,000 would add
    // up to 900,000. The upper bound on sent does the same for the one short command.
    EXPECT_GE(received, qint64(fetched.Size));
    EXPECT_LT(received, qint64(fetched.Size) + 1000);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 100);

    // The flag negative is left as it is, so its check after the login covers both the fetch and
    // the new connection.
    received = 0;
    sent = 0;
    ASSERT_TRUE(session->Logout());
    session->SetImapCredentials(kUser, kPassword);
    ASSERT_TRUE(session->Login()) << qPrintable(session->LastResult());
    EXPECT_FALSE(negative);
    EXPECT_GT(received, 0);
    // Far below the size of the message, so the bytes counted on the old connection cannot have
    // been reported again.
    EXPECT_LT(received, 10000);

    // The counters are declared after session and are destroyed before it, so the handler that
    // refers to them must be gone by then.
    session->SetProgressHandler({});
    reports = 0;
    ASSERT_TRUE(session->ListFolders());
    EXPECT_EQ(reports, 0);
}

// The ports given for a session always win over a target that the settings file brought, also the same port again.
TEST(IMAPIdentityPorts, EveryPortSetsTheTarget)
{
    TLxFtpClient ftp;
    TLxIMAPIdentity identity(&ftp);
    EXPECT_EQ(identity.ImapPort(), 0);
    // The second round sets the port that is already there. A setter that returned early on an
    // unchanged value would leave mail.elsewhere.example in place and fail here.
    for (const int port : { 1430, 1430 }) {
        identity.SetImapTarget(QStringLiteral("mail.elsewhere.example"), 993);
        identity.SmtpClient.TargetHost = QStringLiteral("smtp.elsewhere.example");
        identity.SmtpClient.TargetPort = QStringLiteral("25");
        identity.SetImapPort(port);
        identity.SetSmtpPort(port + 1);
        EXPECT_EQ(identity.ImapTargetHost(), QStringLiteral("localhost"));
        EXPECT_EQ(identity.ImapTargetPort(), port);
        EXPECT_EQ(identity.SmtpClient.TargetHost, QStringLiteral("localhost"));
        EXPECT_EQ(identity.SmtpClient.TargetPort, QString::number(port + 1));
        EXPECT_EQ(identity.ImapPort(), port);
        EXPECT_EQ(identity.SmtpPort(), port + 1);
    }
}

// The header download on a worker while the main thread stores flags and probes: the commands take turns, each
// one's answer ending it before the next is sent.
TEST_F(IMAPIdentityTest, OneCommandAtATime)
{
    // At 25 headers a batch this makes 8 FETCH commands, time enough for the main thread to get
    // its turns in between.
    seed(QStringLiteral("INBOX"), 200);
    start();
    Identity session(m_server.port());
    ASSERT_TRUE(session->Login()) << qPrintable(session->LastResult());
    ASSERT_TRUE(session->DownloadHeaders(QStringLiteral("INBOX"), {}));
    TLxMessage* first = session->Messages().Items(0);
    const quint32 uid = first->UID;
    // The download replaces the list's messages: the main thread stores through a message of its own.
    TLxMessage own(QString::number(uid), nullptr, QStringLiteral("\\Seen"), QStringLiteral("1"));

    // Made after the login and the first download, so it holds only commands from the part where
    // two threads are at work.
    const ImapTrace trace;
    std::atomic<bool> done { false };
    // A plain bool will do: the worker writes it before it sets done, and the main thread reads it
    // only after join.
    bool downloaded = false;
    std::thread worker([&] {
        downloaded = session->DownloadHeaders(QStringLiteral("INBOX"), {});
        done = true;
    });
    int stores = 0;
    int probes = 0;
    while (!done) {
        stores += session->StoreFlags(own) ? 1 : 0;
        probes += session->IsAlive() ? 1 : 0;
    }
    worker.join();
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(session->Messages().Count(), 200);
    EXPECT_GT(stores, 0);
    EXPECT_GT(probes, 0);

    // "> tag command" opens a command, "= result" ends it; another command inside one is two at once.
    QString open;
    int commands = 0;
    for (const QString& line : trace.lines()) {
        static const QRegularExpression sent(QStringLiteral("^> (\\d+) "));
        const QRegularExpressionMatch match = sent.match(line);
        if (match.hasMatch()) {
            // A further line with the same tag is allowed, as it belongs to the command already
            // open.
            EXPECT_TRUE(open.isEmpty() || open == match.captured(1))
                << "sent while " << qPrintable(open) << " ran: " << qPrintable(line);
            open = match.captured(1);
        } else if (line.startsWith(QLatin1String("= "))) {
            open.clear();
            ++commands;
        }
    }
    // The 8 batches and each successful store are certain to have been sent. Probes are left out
    // of the bound.
    EXPECT_GE(commands, 8 + stores);
}

// A scripted server's broken FETCH answers end the download with the text of what is missing.
TEST(IMAPIdentityScripted, BrokenAnswersGiveTheirTexts)
{
    const QByteArray header = "Subject: s\r\n\r\n";
    // The length is computed from the header, 14 bytes here, so the literal itself is well formed
    // and each case fails for its own reason only.
    const QByteArray literal = "{" + QByteArray::number(header.size()) + "}\r\n" + header;
    const QByteArray good = "* 1 FETCH (FLAGS (\\Seen) UID 5 RFC822.SIZE 9 RFC822.HEADER " + literal + ")\r\n";
    struct Case
    {
        const char* why;
        QByteArray second;
        QString text;
    };
    // The first four answers each lack one item. The last is complete but numbered 3, although the
    // request was for 1:2 and message 1 has been answered.
    const Case cases[] = {
        { "no flags", "* 2 FETCH (UID 6 RFC822.SIZE 9 RFC822.HEADER " + literal + ")\r\n",
            QStringLiteral("Fetch error 9") },
        { "no UID", "* 2 FETCH (FLAGS () RFC822.SIZE 9 RFC822.HEADER " + literal + ")\r\n",
            QStringLiteral("Fetch error 7") },
        { "no size", "* 2 FETCH (FLAGS () UID 6 RFC822.HEADER " + literal + ")\r\n", QStringLiteral("Fetch error 5") },
        { "no header", "* 2 FETCH (FLAGS () UID 6 RFC822.SIZE 9)\r\n", QStringLiteral("Fetch error 3") },
        { "another number", "* 3 FETCH (FLAGS () UID 6 RFC822.SIZE 9 RFC822.HEADER " + literal + ")\r\n",
            QStringLiteral("Fetch error 10") },
    };
    for (const Case& c : cases) {
        ScriptedLineServer server;
        // The tags are part of the script, so one command more or fewer breaks it. LSUB names the
        // three system folders, which leaves the login nothing to create and makes SELECT the
        // fourth command.
        server.accept()
            .expect("1 CAPABILITY\r\n")
            .send("* OK ready\r\n* CAPABILITY IMAP4rev1\r\n1 OK done\r\n")
            .expect("2 LOGIN ann \"pass word\"\r\n")
            .send("2 OK logged in\r\n")
            .expect("3 LSUB \"\" \"*\"\r\n")
            .send("* LSUB () \".\" INBOX.Drafts\r\n* LSUB () \".\" INBOX.Sent\r\n* LSUB () \".\" INBOX.Trash\r\n"
                  "3 OK done\r\n")
            .expect("4 SELECT INBOX\r\n")
            .send("* 2 EXISTS\r\n* 0 RECENT\r\n4 OK [READ-WRITE] selected\r\n")
            .expect("5 FETCH 1:2 (FLAGS UID RFC822.SIZE RFC822.HEADER)\r\n")
            .send(good + c.second + "5 OK done\r\n");
        server.start();
        Identity session(server.port());
        session->SetImapTimeout(3000);
        // Must follow the constructor, whose SetImapPort has set the target host to localhost.
        session->SetImapTarget(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_TRUE(session->Login()) << c.why << ": " << qPrintable(session->LastResult());
        QStringList texts;
        EXPECT_FALSE(session->DownloadHeaders(QStringLiteral("INBOX"), [&](const QString& text) { texts << text; }))
            << c.why;
        // The batch is announced before its answer is read; then come the cause and the closing
        // text that names the folder.
        EXPECT_EQ(texts,
            (QStringList { QStringLiteral("Downloading headers 1 to 2 of 2, press ESC to cancel"), c.text,
                QStringLiteral("Unable to start download of messages from the mail folder \"INBOX\"") }))
            << c.why;
        // The good answer before the broken one stays in the list although the download returns
        // false.
        ASSERT_EQ(session->Messages().Count(), 1) << c.why;
        EXPECT_EQ(session->Messages().Items(0)->UID, 5u) << c.why;
        // Ends the client before the script is asked for its result; session-> must not be used
        // after this.
        session.identity.reset();
        EXPECT_EQ(server.finish(), QStringList()) << c.why;
    }
}

} // namespace
