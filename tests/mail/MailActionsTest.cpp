// The mail list's folder and message work against a private dovecot: the header download, delete into the trash or
// for good, move and copy with the draft rule, a copy that fails, the trash emptied, and an end while work runs.
#include "mail/FolderActions.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/MessageActions.h"
#include "session/LxFtpClient.h"

#include "tests/mail/MailServerView.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/TestPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using mail::FolderActions;
using mail::MessageActions;
using mailtest::kPassword;
using testsupport::DovecotServer;
using testsupport::ImapTrace;

QByteArray plainMessage(const QByteArray& subject)
{
    return "From: Bob <bob@example.org>\r\nTo: ann@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 06:10:00 +0100\r\n\r\nBody of " + subject + ".\r\n";
}

QStringList commandsLike(const ImapTrace& trace, const char* command)
{
    return trace.commands().filter(
        QRegularExpression(QLatin1String(command), QRegularExpression::CaseInsensitiveOption));
}

// One user's logged-in session with the two kinds of work on it, and the record of what they told.
struct Account
{
    Account(DovecotServer& server, const QString& user)
        : m_server(server)
        , m_user(user)
    {
        ftp.SetUserName(user);
        ftp.SetPassWord(kPassword);
        identity = std::make_unique<TLxIMAPIdentity>(&ftp);
        identity->SetImapPort(server.port());
        identity->SetImapTimeout(10000);
        EXPECT_TRUE(identity->Login()) << qPrintable(identity->LastResult());
        folders = std::make_unique<FolderActions>(*identity);
        messages = std::make_unique<MessageActions>(*identity);
        QObject::connect(folders.get(), &FolderActions::headersDownloaded,
            [this](bool Ok) { log.append(Ok ? QStringLiteral("headers") : QStringLiteral("headers failed")); });
        QObject::connect(
            messages.get(), &MessageActions::statusChanged, [this](const QString& Text) { log.append(Text); });
        QObject::connect(messages.get(), &MessageActions::finished, [this](bool CopyFailed) {
            log.append(CopyFailed ? QStringLiteral("finished, copy failed") : QStringLiteral("finished"));
        });
    }

    // Downloads Folder's headers and clears the record.
    void open(const QString& folder)
    {
        log.clear();
        EXPECT_TRUE(folders->startHeaderDownload(folder));
        EXPECT_TRUE(testsupport::processEventsUntil([this] { return !log.isEmpty(); }, std::chrono::seconds(30)));
        EXPECT_EQ(log, QStringList { "headers" });
        EXPECT_EQ(identity->SelectedFolder(), folder);
        log.clear();
    }

    // Clear the record before the start.
    bool waitForFinished() const
    {
        return testsupport::processEventsUntil(
            [this] { return !log.isEmpty() && log.back().startsWith(QStringLiteral("finished")); },
            std::chrono::seconds(30));
    }

    QList<TLxMessage*> all() const
    {
        QList<TLxMessage*> list;
        for (int i = 0; i < identity->Messages().Count(); ++i)
            list.append(identity->Messages().Items(i));
        return list;
    }

    QList<TLxMessage*> withSubjects(const QStringList& subjects) const
    {
        QList<TLxMessage*> list = all();
        list.removeIf([&subjects](TLxMessage* message) { return !subjects.contains(message->subject()); });
        return list;
    }

    QStringList listed() const
    {
        QStringList subjects;
        for (TLxMessage* message : all())
            subjects.append(message->subject());
        subjects.sort();
        return subjects;
    }

    QStringList serverView(const QString& folder) const
    {
        return mailtest::serverView(m_server.port(), m_user, kPassword, folder);
    }

    DovecotServer& m_server;
    const QString m_user;
    TLxFtpClient ftp;
    std::unique_ptr<TLxIMAPIdentity> identity;
    std::unique_ptr<FolderActions> folders;
    std::unique_ptr<MessageActions> messages;
    QStringList log;
};

class MailActionsTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }

    // A fresh account of User with the messages of Seeds ({folder, subject}).
    void addUser(const QString& user, const QList<std::pair<QString, QByteArray>>& seeds)
    {
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(user, kPassword)) << qPrintable(m_server.errorString());
        for (const auto& [folder, subject] : seeds)
            ASSERT_TRUE(m_server.seedMessage(user, folder, plainMessage(subject)))
                << qPrintable(m_server.errorString());
    }

    std::unique_ptr<Account> login(const QString& user) { return std::make_unique<Account>(m_server, user); }

    std::unique_ptr<Account> account(const QString& user, const QList<std::pair<QString, QByteArray>>& seeds)
    {
        addUser(user, seeds);
        return login(user);
    }

    DovecotServer& m_server = testsupport::SuiteDovecot::server();
};

// The headers come in batches with a status text each and are handed over once; one download at a time; a folder
// that cannot be opened says so in the last status.
TEST_F(MailActionsTest, HeaderDownloadTellsItsBatchesAndHandsTheListOver)
{
    QList<std::pair<QString, QByteArray>> seeds;
    for (int i = 1; i <= 30; ++i)
        seeds.append({ QStringLiteral("INBOX.Thirty"), "Message " + QByteArray::number(i) });
    const auto ann = account(QStringLiteral("ann"), seeds);
    QStringList statuses;
    QObject::connect(
        ann->folders.get(), &FolderActions::statusChanged, [&statuses](const QString& Text) { statuses.append(Text); });
    int changes = 0;
    QObject::connect(ann->folders.get(), &FolderActions::messagesChanged, [&changes] { ++changes; });

    ASSERT_TRUE(ann->folders->startHeaderDownload(QStringLiteral("INBOX.Thirty")));
    EXPECT_EQ(ann->folders->state(), FolderActions::State::DownloadingHeaders);
    EXPECT_FALSE(ann->folders->startHeaderDownload(QStringLiteral("INBOX")));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !ann->log.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(ann->log, QStringList { "headers" });
    EXPECT_EQ(statuses,
        (QStringList { "Downloading headers 1 to 25 of 30, press ESC to cancel",
            "Downloading headers 26 to 30 of 30, press ESC to cancel" }));
    EXPECT_EQ(ann->folders->state(), FolderActions::State::Idle);
    EXPECT_EQ(ann->folders->messages().Count(), 30);
    EXPECT_EQ(changes, 0) << "the list stays quiet while it is filled";

    statuses.clear();
    ann->log.clear();
    ASSERT_TRUE(ann->folders->startHeaderDownload(QStringLiteral("INBOX.Gone")));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !ann->log.isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(ann->log, QStringList { "headers failed" });
    EXPECT_EQ(statuses, QStringList { "Unable to open the folder \"INBOX.Gone\"" });

    // Its end gives the identity's events back.
    ann->folders.reset();
    EXPECT_FALSE(ann->identity->Messages().OnChange);
    EXPECT_FALSE(ann->identity->FOnImapNotConnected);
    EXPECT_FALSE(ann->identity->FOnImapReconnected);
    EXPECT_FALSE(ann->identity->OnStatus);
}

// The abort closes the download's connection, hands over what was read, logs in again with the folder selected, and
// the next download reads it whole.
TEST_F(MailActionsTest, AnAbortedDownloadEndsAndTheSessionComesBack)
{
    QList<std::pair<QString, QByteArray>> seeds;
    for (int i = 0; i < 3000; ++i)
        seeds.append({ QStringLiteral("INBOX.Big"), "Big " + QByteArray::number(i) });
    const auto ann = account(QStringLiteral("ann"), seeds);
    // Status texts and the download's end, in the order they came.
    QStringList told;
    QObject::connect(
        ann->folders.get(), &FolderActions::statusChanged, [&told](const QString& Text) { told.append(Text); });
    QObject::connect(ann->folders.get(), &FolderActions::headersDownloaded,
        [&told](bool Ok) { told.append(Ok ? QStringLiteral("headers") : QStringLiteral("headers failed")); });
    const QString second = QStringLiteral("Downloading headers 26 to 50 of 3000, press ESC to cancel");
    ASSERT_TRUE(ann->folders->startHeaderDownload(QStringLiteral("INBOX.Big")));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return told.contains(second); }, std::chrono::seconds(30)));
    told.clear();
    ann->folders->abortHeaderDownload();
    // Batch texts already posted may come between the first two.
    ASSERT_GE(told.size(), 3);
    EXPECT_EQ(told.first(), QStringLiteral("Aborting download..."));
    EXPECT_EQ(told.mid(told.size() - 2), (QStringList { "headers failed", "Download aborted." }));
    EXPECT_EQ(ann->folders->state(), FolderActions::State::Idle);
    EXPECT_TRUE(ann->identity->IsLoggedIn());
    EXPECT_EQ(ann->identity->SelectedFolder(), QStringLiteral("INBOX.Big"));
    EXPECT_LT(ann->folders->messages().Count(), 3000);

    ann->open(QStringLiteral("INBOX.Big"));
    EXPECT_EQ(ann->folders->messages().Count(), 3000);
}

TEST_F(MailActionsTest, DeleteIntoTheTrashOrForGood)
{
    struct Case
    {
        const char* name;
        QString folder;
        bool withoutTrash;
        QStringList statuses;
        int copies;
        QStringList trashAfter;
    };
    const QString inbox = QStringLiteral("INBOX");
    const QString trash = QStringLiteral("INBOX.Trash");
    const std::vector<Case> cases {
        // The ordinary Delete: copied into the trash, then flagged and expunged.
        { "into the trash", inbox, false,
            { "Moving message 1 of 2 to Trash folder", "Moving message 2 of 2 to Trash folder" }, 2,
            { "A", "B", "Old" } },
        // Shift: no copy.
        { "for good", inbox, true, { "Deleting message 1 of 2", "Deleting message 2 of 2" }, 0, { "Old" } },
        // In the trash itself there is nowhere to copy to.
        { "in the trash", trash, false, { "Deleting message 1 of 2", "Deleting message 2 of 2" }, 0, { "Old" } },
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        addUser(QStringLiteral("user%1").arg(i),
            { { cases[i].folder, "A" }, { cases[i].folder, "B" }, { cases[i].folder, "C" }, { trash, "Old" } });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto ann = login(QStringLiteral("user%1").arg(i));
        ann->open(c.folder);
        const ImapTrace trace;
        ASSERT_TRUE(ann->messages->startDelete(ann->withSubjects({ "A", "B" }), c.withoutTrash));
        EXPECT_FALSE(ann->messages->startDelete(ann->all(), c.withoutTrash)) << "one at a time";
        ASSERT_TRUE(ann->waitForFinished());
        EXPECT_EQ(ann->log, QStringList(c.statuses) << QStringLiteral("finished"));
        EXPECT_EQ(ann->messages->state(), MessageActions::State::Idle);
        EXPECT_EQ(commandsLike(trace, "COPY").size(), c.copies);
        EXPECT_EQ(commandsLike(trace, "EXPUNGE").size(), 1);
        const QStringList left = c.folder == trash ? QStringList { "C", "Old" } : QStringList { "C" };
        EXPECT_EQ(ann->listed(), left);
        EXPECT_EQ(ann->serverView(c.folder), left);
        if (c.folder != trash) {
            EXPECT_EQ(ann->serverView(trash), c.trashAfter);
        }
    }
}

// A move into Drafts sets \Draft on the copy, a copy of a draft leaves its source a draft, a move out of Drafts
// clears it; a copy that fails keeps the message here and there and is told.
TEST_F(MailActionsTest, MoveAndCopyKeepTheDraftRule)
{
    const auto ann
        = account(QStringLiteral("ann"), { { QStringLiteral("INBOX"), "Note" }, { QStringLiteral("INBOX"), "Keep" } });
    ann->open(QStringLiteral("INBOX"));
    ASSERT_TRUE(ann->messages->startMove(
        ann->withSubjects({ "Note" }), QStringLiteral("INBOX.Drafts"), QStringLiteral("Drafts"), false));
    ASSERT_TRUE(ann->waitForFinished());
    EXPECT_EQ(ann->log, (QStringList { "Moving message 1 of 1 to Drafts", "finished" }));
    EXPECT_EQ(ann->listed(), QStringList { "Keep" });
    EXPECT_EQ(ann->serverView(QStringLiteral("INBOX.Drafts")), QStringList { "Note draft" });

    ann->open(QStringLiteral("INBOX.Drafts"));
    ASSERT_TRUE(ann->messages->startMove(ann->all(), QStringLiteral("INBOX.Sent"), QStringLiteral("Sent"), true));
    ASSERT_TRUE(ann->waitForFinished());
    EXPECT_EQ(ann->listed(), QStringList { "Note" });
    EXPECT_TRUE(ann->all().front()->Flags() & mfDraft);
    EXPECT_EQ(ann->serverView(QStringLiteral("INBOX.Drafts")), QStringList { "Note draft" });
    EXPECT_EQ(ann->serverView(QStringLiteral("INBOX.Sent")), QStringList { "Note" });

    ann->log.clear();
    ASSERT_TRUE(
        ann->messages->startMove(ann->all(), QStringLiteral("INBOX.Missing"), QStringLiteral("Missing"), false));
    ASSERT_TRUE(ann->waitForFinished());
    EXPECT_EQ(ann->log.back(), QStringLiteral("finished, copy failed"));
    EXPECT_EQ(ann->listed(), QStringList { "Note" });
    EXPECT_TRUE(ann->all().front()->Flags() & mfDraft);
    EXPECT_EQ(ann->serverView(QStringLiteral("INBOX.Drafts")), QStringList { "Note draft" });

    ann->log.clear();
    ASSERT_TRUE(ann->messages->startMove(ann->all(), QStringLiteral("INBOX"), QStringLiteral("Inbox"), false));
    ASSERT_TRUE(ann->waitForFinished());
    EXPECT_TRUE(ann->listed().isEmpty());
    EXPECT_TRUE(ann->serverView(QStringLiteral("INBOX.Drafts")).isEmpty());
    EXPECT_EQ(ann->serverView(QStringLiteral("INBOX")), (QStringList { "Keep", "Note" }));
}

// Emptying needs the trash selected; it flags every message and expunges once. A message a reading window shows
// leaves the list but stays with the window, which frees it.
TEST_F(MailActionsTest, EmptyTrashLeavesShownMessagesToTheirWindow)
{
    const QString trash = QStringLiteral("INBOX.Trash");
    const auto ann
        = account(QStringLiteral("ann"), { { trash, "X" }, { trash, "Y" }, { QStringLiteral("INBOX"), "Z" } });
    ann->open(QStringLiteral("INBOX"));
    EXPECT_FALSE(ann->messages->startEmptyTrash());
    EXPECT_EQ(ann->messages->state(), MessageActions::State::Idle);

    ann->open(trash);
    TLxMessage* shown = ann->withSubjects({ "X" }).front();
    shown->SetReaderCount(1);
    const ImapTrace trace;
    ASSERT_TRUE(ann->messages->startEmptyTrash());
    ASSERT_TRUE(ann->waitForFinished());
    EXPECT_EQ(ann->log, (QStringList { "Deleting message 1 of 2", "Deleting message 2 of 2", "finished" }));
    EXPECT_EQ(commandsLike(trace, "EXPUNGE").size(), 1);
    EXPECT_EQ(ann->identity->Messages().Count(), 0);
    EXPECT_EQ(shown->Owner(), nullptr);
    EXPECT_TRUE(shown->Flags() & mfDeleted);
    shown->SetReaderCount(0);
    EXPECT_TRUE(ann->serverView(trash).isEmpty());
    EXPECT_EQ(ann->serverView(QStringLiteral("INBOX")), QStringList { "Z" });
}

// The work's end while it runs: the message under way is finished and expunged, the list hands over what left it,
// and the list and the server agree.
TEST_F(MailActionsTest, AnEndWhileDeletingKeepsListAndServerAlike)
{
    QList<std::pair<QString, QByteArray>> seeds;
    for (int i = 1; i <= 40; ++i)
        seeds.append({ QStringLiteral("INBOX"), "Message " + QByteArray::number(i) });
    const auto ann = account(QStringLiteral("ann"), seeds);
    ann->open(QStringLiteral("INBOX"));
    ASSERT_TRUE(ann->messages->startDelete(ann->all(), true));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !ann->log.isEmpty(); }, std::chrono::seconds(30)));
    ann->messages.reset();
    EXPECT_EQ(ann->listed(), ann->serverView(QStringLiteral("INBOX")));
    EXPECT_LT(ann->listed().size(), 40);
}

} // namespace
