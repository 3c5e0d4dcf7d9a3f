// The compose window against a private dovecot: the draft question on closing, and the download of the original
// with its abort.
#include "foundation/ProgramObjects.h"
#include "mail/ComposeFields.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/ui/LxMCWriteFrame.h"
#include "mail/ui/WriteForm.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"

#include "tests/mail/ui/ComposeWindows.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using foundation::MsgDlgType;
using testsupport::DovecotServer;
using testsupport::HoldingRelay;
using testsupport::ScriptedDialogService;

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("secret");
const QString kDrafts = QStringLiteral("INBOX.Drafts");

QByteArray message(const QByteArray& Subject, const QByteArray& Body, const QByteArray& Extra = {})
{
    return "From: Bob Stone <bob@example.org>\r\nTo: Ann Lee <ann@example.org>\r\nSubject: " + Subject
        + "\r\nDate: Sun, 13 Dec 2026 06:10:00 +0100\r\n" + Extra + "\r\n" + Body + "\r\n";
}

class WriteDraft : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
    void SetUp() override
    {
        TLxFrameWrite::Register();
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(kUser, kPassword)) << qPrintable(m_server.errorString());
    }
    void TearDown() override { testsupport::deleteComposeWindows(); }

    void seed(const QString& Folder, const QByteArray& Message)
    {
        ASSERT_TRUE(m_server.seedMessage(kUser, Folder, Message)) << qPrintable(m_server.errorString());
    }

    // Logs the user in.
    void start()
    {
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        login(m_server.port());
    }

    void login(quint16 Port)
    {
        m_ftp.SetUserName(kUser);
        m_ftp.SetPassWord(kPassword);
        m_user = std::make_unique<TLxMailClientUser>(&m_ftp, false, platform::ini::IniFile());
        identity().FullName = QStringLiteral("Ann Lee");
        identity().EMailAddress = QStringLiteral("ann@example.org");
        identity().SetImapPort(m_server.port());
        identity().SetImapTarget(QStringLiteral("127.0.0.1"), Port);
        identity().SetImapTimeout(10000);
        ASSERT_TRUE(identity().Login()) << qPrintable(identity().LastResult());
    }

    // The headers of Folder in the identity's list, as the mail view shows them.
    void openFolder(const QString& Folder)
    {
        ASSERT_TRUE(identity().DownloadHeaders(Folder, {})) << qPrintable(identity().LastResult());
    }

    // The messages of Folder, each fetched whole; the folder stays selected.
    QList<TLxMessage*> folderMessages(const QString& Folder)
    {
        openFolder(Folder);
        QList<TLxMessage*> messages;
        for (int i = 0; i < identity().Messages().Count(); ++i) {
            TLxMessage* message = identity().Messages().Items(i);
            EXPECT_TRUE(identity().FetchMessage(*message)) << qPrintable(identity().LastResult());
            messages << message;
        }
        return messages;
    }

    // Opens a compose window on the folder's only message and waits for its download.
    TLxFrameWrite* openOn(const QString& Folder, quint8 Mode)
    {
        openFolder(Folder);
        EXPECT_EQ(identity().Messages().Count(), 1);
        if (identity().Messages().Count() != 1)
            return nullptr;
        identity().Messages().Items(0)->OpenForWriting(Mode, m_user.get(), QString());
        TLxFrameWrite* write = frame();
        EXPECT_TRUE(write
            && testsupport::processEventsUntil([write] { return !write->Downloading(); }, std::chrono::seconds(30)));
        return write;
    }

    // A changed new message, made as the mail list makes it: its empty message goes right after the window.
    TLxFrameWrite* newMessage()
    {
        {
            TLxMessage empty;
            empty.OpenForWriting(cmNew, m_user.get(), QString());
        }
        TLxFrameWrite* write = frame();
        if (!write)
            return nullptr;
        write->MoTo()->setPlainText(QStringLiteral("bob@example.org"));
        write->EdSubject->setText(QStringLiteral("Plans"));
        write->MoMessage()->setFocus();
        QTest::keyClicks(write->MoMessage(), QStringLiteral("See you at noon."));
        return write;
    }

    // Closes the compose window; true when it went.
    static bool close()
    {
        QPointer<TWriteForm> form = window();
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }

    static TWriteForm* window() { return testsupport::composeWindow(); }
    static TLxFrameWrite* frame() { return testsupport::composeFrame(); }
    static QString body(TLxFrameWrite* Write)
    {
        return static_cast<QPlainTextEdit*>(Write->MoMessage())->toPlainText();
    }

    TLxIMAPIdentity& identity() const { return m_user->Identity(); }

    foundation::ProgramObjects m_objects { foundation::Program::Client };
    DovecotServer& m_server = testsupport::SuiteDovecot::server();
    TLxFtpClient m_ftp;
    std::unique_ptr<TLxMailClientUser> m_user;
};

// Closing a changed message asks about a draft: Yes stores it with its attachments, No stores nothing, a dismissed
// question keeps the window, and a draft that cannot be stored keeps it with the error.
TEST_F(WriteDraft, ClosingAChangedMessageAsksAboutADraft)
{
    start();
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QFile attachment(files.filePath(QStringLiteral("plan.pdf")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("%PDF");
    attachment.close();
    ScriptedDialogService dialogs;

    TLxFrameWrite* write = newMessage();
    ASSERT_NE(write, nullptr);
    write->AddAttachmentFiles({ attachment.fileName() });
    dialogs.answer(foundation::mrYes);
    ASSERT_TRUE(close());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Message not sent. Save as draft?"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Warning);
    EXPECT_EQ(dialogs.calls()[0].buttons,
        (foundation::MsgDlgButtons { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }));
    QList<TLxMessage*> drafts = folderMessages(kDrafts);
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_TRUE(drafts[0]->Flags() & mfDraft);
    EXPECT_EQ(drafts[0]->subject(), QStringLiteral("Plans"));
    EXPECT_EQ(drafts[0]->contentType(), QStringLiteral("multipart/mixed"));
    QByteArray stored;
    for (const platform::mime::MimePart& part : drafts[0]->parts()) {
        if (part.fileName() == QLatin1String("plan.pdf"))
            stored = part.bytes();
    }
    EXPECT_EQ(stored, QByteArray("%PDF"));
    EXPECT_TRUE(drafts[0]->lines().contains("See you at noon."));

    // No closes without storing; a question dismissed otherwise keeps the window and its text.
    write = newMessage();
    dialogs.answer(foundation::mrCancel);
    EXPECT_FALSE(close());
    EXPECT_EQ(body(write), QStringLiteral("See you at noon."));
    dialogs.answer(foundation::mrNo);
    EXPECT_TRUE(close());
    EXPECT_EQ(folderMessages(kDrafts).size(), 1);

    // Without the drafts folder on the server nothing is stored and the window stays with its text.
    ASSERT_TRUE(identity().DeleteFolder(kDrafts)) << qPrintable(identity().LastResult());
    write = newMessage();
    dialogs.answer(foundation::mrYes);
    dialogs.answer(foundation::mrOk);
    EXPECT_FALSE(close());
    ASSERT_EQ(dialogs.calls().size(), 5u);
    EXPECT_EQ(dialogs.calls()[4].text, QStringLiteral("Could not save the message as a new draft!"));
    EXPECT_EQ(dialogs.calls()[4].dlgType, MsgDlgType::Error);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(body(write), QStringLiteral("See you at noon."));
    dialogs.answer(foundation::mrNo);
    EXPECT_TRUE(close());
}

// A stored draft opened again and changed: the new draft is stored and only then is the old one marked deleted; a
// forwarded draft stays. A reply left as it was closes without a question, also after its list let the original go.
TEST_F(WriteDraft, EditedDraftReplacesTheOldOneAndAnUnchangedReplyClosesQuietly)
{
    seed(kDrafts, message("Plans", "First words.", "X-Note: old\r\n"));
    seed(QStringLiteral("INBOX"), message("Lunch", "At noon?"));
    start();
    ScriptedDialogService dialogs;
    openFolder(kDrafts);
    TLxMessage* stored = identity().Messages().Items(0);
    stored->SetFlags(stored->Flags() | mfDraft);
    ASSERT_TRUE(identity().StoreFlags(*stored));

    TLxFrameWrite* write = openOn(kDrafts, cmEditDraft);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->EdSubject->text(), QStringLiteral("Plans"));
    EXPECT_EQ(body(write), QStringLiteral("First words.\n"));
    QTest::keyClicks(write->MoMessage(), QStringLiteral("More. "));
    dialogs.answer(foundation::mrYes);
    ASSERT_TRUE(close());
    // The list leaves out what is marked deleted.
    const QList<TLxMessage*> drafts = folderMessages(kDrafts);
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(identity().Messages().Items(0)->UID, 2u);
    EXPECT_TRUE(drafts[0]->Flags() & mfDraft);
    EXPECT_TRUE(drafts[0]->lines().contains("More. First words."));
    EXPECT_FALSE(drafts[0]->lines().contains("X-Note: old"));

    // A draft forwarded and the forward kept as a draft: the forwarded draft stays.
    write = openOn(kDrafts, cmForward);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->EdSubject->text(), QStringLiteral("Fwd: Plans"));
    QTest::keyClicks(write->MoMessage(), QStringLiteral("FYI"));
    dialogs.answer(foundation::mrYes);
    ASSERT_TRUE(close());
    openFolder(kDrafts);
    ASSERT_EQ(identity().Messages().Count(), 2);
    EXPECT_EQ(identity().Messages().Items(0)->UID, 2u);
    EXPECT_EQ(identity().Messages().Items(1)->subject(), QStringLiteral("Fwd: Plans"));

    write = openOn(QStringLiteral("INBOX"), cmReply);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->MoTo()->toPlainText(), QStringLiteral("Bob Stone <bob@example.org>"));
    EXPECT_TRUE(body(write).contains(QLatin1String("------ Original Message ------\nFrom: Bob Stone")));
    EXPECT_TRUE(body(write).endsWith(QLatin1String("Subject: Lunch\nAt noon?\n"))) << qPrintable(body(write));
    EXPECT_EQ(write->StatusText(), QStringLiteral("Ready"));
    EXPECT_FALSE(write->Gauge->isVisible());
    window()->resize(640, 420);
    testsupport::saveScreenshot(*window(), "mail-write-reply-downloaded.png");

    // Another folder selected: the list lets its messages go, the window keeps its original.
    openFolder(kDrafts);
    ASSERT_NE(write->Original(), nullptr);
    EXPECT_EQ(write->Original()->Owner(), nullptr);
    EXPECT_EQ(write->Original()->subject(), QStringLiteral("Lunch"));
    const std::size_t asked = dialogs.calls().size();
    EXPECT_TRUE(close());
    EXPECT_EQ(dialogs.calls().size(), asked);
}

// Esc while the original downloads ends the download, logs in again with the folder selected, and keeps the window;
// closing the window during a download does the same and closes it.
TEST_F(WriteDraft, AbortingTheDownloadOfTheOriginal)
{
    QByteArray big;
    for (int i = 0; i < 40000; ++i)
        big += "Line " + QByteArray::number(i) + " of a long message that takes a while to arrive.\r\n";
    seed(QStringLiteral("INBOX"), message("Report", big));
    ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
    HoldingRelay relay(m_server.port(), 64 * 1024);
    ASSERT_NE(relay.port(), 0);
    login(relay.port());
    openFolder(QStringLiteral("INBOX"));
    ASSERT_EQ(identity().Messages().Count(), 1);
    TLxMessage* original = identity().Messages().Items(0);
    ScriptedDialogService dialogs;

    original->OpenForWriting(cmReply, m_user.get(), QString());
    TLxFrameWrite* write = frame();
    ASSERT_NE(write, nullptr);
    window()->show();
    ASSERT_TRUE(write->Downloading());
    // The first bytes arrive and are shown; the rest is held back.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return relay.held() > 0 && write->BytesReceived() > 0; }, std::chrono::seconds(30)));
    EXPECT_TRUE(write->StatusText().startsWith(QLatin1String("Downloading message... Received ")))
        << qPrintable(write->StatusText());
    EXPECT_GT(write->Gauge->value(), 0);
    EXPECT_LT(write->Gauge->value(), 100);
    EXPECT_TRUE(write->Gauge->isVisible());
    window()->resize(640, 420);
    testsupport::saveScreenshot(*window(), "mail-write-downloading.png");

    const testsupport::ImapTrace trace;
    QTest::keyClick(window()->ActiveControl(), Qt::Key_Escape);
    EXPECT_FALSE(write->Downloading());
    EXPECT_EQ(write->StatusText(), QStringLiteral("Download aborted."));
    EXPECT_FALSE(write->Gauge->isVisible());
    EXPECT_EQ(window(), write->window());
    EXPECT_TRUE(identity().IsLoggedIn());
    EXPECT_EQ(identity().SelectedFolder(), QStringLiteral("INBOX"));
    const QStringList commands = trace.commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("SELECT INBOX"))) << qPrintable(commands.join(QLatin1Char('\n')));
    // Nothing of the original was shown, so nothing of it counts: the window now writes a message of its own.
    EXPECT_EQ(write->Original(), nullptr);
    EXPECT_TRUE(write->MoTo()->toPlainText().isEmpty());
    EXPECT_FALSE(original->Downloaded);
    EXPECT_EQ(identity().Messages().Count(), 1);
    // The session works again.
    EXPECT_TRUE(identity().StoreFlags(*original)) << qPrintable(identity().LastResult());
    EXPECT_TRUE(close());

    original->OpenForWriting(cmForward, m_user.get(), QString());
    write = frame();
    ASSERT_NE(write, nullptr);
    const qint64 heldBefore = relay.held();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return relay.held() > heldBefore && write->BytesReceived() > 0; }, std::chrono::seconds(30)));
    const qsizetype selected = trace.commands().count(QStringLiteral("SELECT INBOX"));
    EXPECT_TRUE(close());
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(identity().IsLoggedIn());
    EXPECT_EQ(identity().SelectedFolder(), QStringLiteral("INBOX"));
    EXPECT_EQ(trace.commands().count(QStringLiteral("SELECT INBOX")), selected + 1);
    EXPECT_TRUE(identity().StoreFlags(*original)) << qPrintable(identity().LastResult());

    // A download that fails by itself: without the original's text the window would lose what it quotes or edits,
    // so it is told and the window goes.
    ASSERT_TRUE(m_server.kick(kUser)) << qPrintable(m_server.errorString());
    original->OpenForWriting(cmEditDraft, m_user.get(), QString());
    QPointer<TWriteForm> failed = window();
    ASSERT_FALSE(failed.isNull());
    dialogs.answer(foundation::mrOk);
    ASSERT_TRUE(
        testsupport::processEventsUntil([&dialogs] { return !dialogs.calls().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Could not download the message!\\n%s"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
    EXPECT_FALSE(dialogs.calls()[0].arg1.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(failed.isNull());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_FALSE(original->Downloaded);
}

} // namespace
