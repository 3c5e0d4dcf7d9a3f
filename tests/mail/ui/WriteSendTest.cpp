// Sending from the compose window against a private dovecot and an SMTP sink: the checks before sending, refused
// recipients, the sent copy in "INBOX.Sent", the draft a sent message replaces, and a second Ctrl+Enter.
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
#include "tests/mail/SendingMailTest.h"
#include "tests/mail/ui/ComposeWindows.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using foundation::MsgDlgType;
using testsupport::ScriptedDialogService;
using testsupport::SmtpSink;

// Sent copies are checked by comparing folderCount() of this folder before and after a send, so
// copies already stored there do not matter.
const QString kSent = QStringLiteral("INBOX.Sent");

// Every value the gauge took, in order.
struct GaugeTrace
{
    // QProgressBar emits valueChanged only when the value differs from the current one, so setting
    // the same value twice leaves a single entry.
    QList<int> values;
    // The lambda holds this trace by pointer and stays connected for as long as the gauge lives.
    // The trace must therefore not be copied, moved or destroyed while the gauge can still change.
    // Two traces may watch one gauge, and both then record every later change.
    void watch(QProgressBar* Gauge)
    {
        QObject::connect(Gauge, &QProgressBar::valueChanged, Gauge, [this](int Value) { values << Value; });
    }
};

// Each test opens a compose window, through compose() or OpenForWriting(), triggers AcSend and
// then looks at four places: the scripted dialogs, the SMTP sink, the IMAP folders and the window
// itself. The trigger returns only once the send has ended, so results can be checked on the next
// line. Dialog answers have to be queued before the action that asks for them.
class WriteSend : public testsupport::SendingMailTest
{
protected:
    void SetUp() override
    {
        SendingMailTest::SetUp();
        TLxFrameWrite::Register();
        // The baseline for sinkCount(), read after the base class has done its setup. A null sink
        // gives 0 here, while sinkCount() itself needs a sink.
        m_sentBefore = sink ? int(sink->messages().size()) : 0;
    }
    void TearDown() override
    {
        // Windows were opened with the raw m_user pointer. Those still open, for example after a
        // failed assertion, go first, while the base class's state is still in place.
        testsupport::deleteComposeWindows();
        SendingMailTest::TearDown();
    }

    static TWriteForm* window() { return testsupport::composeWindow(); }
    static TLxFrameWrite* frame() { return testsupport::composeFrame(); }

    // A new message in its window, filled as the user would.
    TLxFrameWrite* compose(const QString& To, const QString& Cc, const QString& Subject = QStringLiteral("Plans"))
    {
        // The window is opened from the member m_blank and not from a local, so the message object
        // outlives this call and also the window, which TearDown() deletes at the latest.
        m_blank.OpenForWriting(cmNew, m_user.get(), QString());
        TLxFrameWrite* write = frame();
        // Callers must check for null before going on, since they use the returned frame directly.
        if (!write)
            return nullptr;
        // To and Cc take one address per line; several recipients are passed with "\n" between
        // them.
        write->MoTo()->setPlainText(To);
        write->MoCC()->setPlainText(Cc);
        write->EdSubject->setText(Subject);
        write->FMoMessage->setPlainText(QStringLiteral("Meet at ten.\n"));
        return write;
    }

    // Runs the deferred deletion of a window that closed; true when no compose window is left.
    static bool windowGone()
    {
        // Deferred deletions normally wait for the event loop, and the tests run none of their own
        // at this point, so they are forced here. Once this has returned true, a TLxFrameWrite
        // pointer taken earlier is dangling and must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window() == nullptr;
    }

    // Counts from the start of the test, not from the last send: with 4 messages at SetUp() and 5
    // now it returns 1. Tests that send in a loop take their own baseline for each pass.
    int sinkCount() const { return int(sink->messages().size()) - m_sentBefore; }

    TLxMessage m_blank;
    int m_sentBefore = 0;
};

TEST_F(WriteSend, ChecksBeforeSendingSendNothing)
{
    struct Case
    {
        const char* name;
        QString to;
        QString cc;
        QString subject;
        const char* text;
        // The object name of the field that must have the focus after the message, so that the
        // user can correct it at once.
        const char* focus;
    };
    // Each row fails one check. The second has a valid Cc and still fails, so a Cc alone does not
    // count as a recipient. The third shows that lines of blanks are no recipients either. The
    // last two put two addresses on one line, parted by a blank or by a comma.
    const Case cases[] = {
        { "empty subject", QStringLiteral("bob@example.org"), {}, QString(), "Message needs a subject.", "EdSubject" },
        { "no recipient", QString(), QStringLiteral("bob@example.org"), QStringLiteral("Hi"),
            "Message needs at least one recipient.", "MoTo" },
        { "blank To lines", QStringLiteral("\n  \n"), {}, QStringLiteral("Hi"), "Message needs at least one recipient.",
            "MoTo" },
        { "two addresses on a To line", QStringLiteral("bob@example.org cid@example.org"), {}, QStringLiteral("Hi"),
            "Invalid recipients. (Press Enter after each e-mail address.)", "MoTo" },
        { "bad Cc line", QStringLiteral("bob@example.org"), QStringLiteral("cid@example.org, dee@example.org"),
            QStringLiteral("Hi"), "Invalid recipients. (Press Enter after each e-mail address.)", "MoCC" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each row, so that calls() starts empty and index 0 is this row's
        // message.
        ScriptedDialogService dialogs;
        dialogs.answer(foundation::mrOk);
        TLxFrameWrite* write = compose(c.to, c.cc, c.subject);
        ASSERT_NE(write, nullptr);
        write->AcSend->trigger();
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.calls()[0].text, QLatin1String(c.text));
        EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Information);
        // QWidget::focusWidget() gives the child that last had setFocus() called on it, even if
        // the window is neither shown nor active, so this check needs no active window.
        ASSERT_NE(window()->focusWidget(), nullptr);
        EXPECT_EQ(window()->focusWidget()->objectName(), QLatin1String(c.focus));
        EXPECT_FALSE(write->Sent());
        // A failed check keeps the window, so it is removed before the next row opens its own.
        // Deleting it sends no close event, and so no question about a draft uses up a scripted
        // answer.
        delete window();
    }
    // A subject of blanks is a subject.
    ScriptedDialogService dialogs;
    TLxFrameWrite* write = compose(QStringLiteral("bob@example.org"), {}, QStringLiteral("  "));
    ASSERT_NE(write, nullptr);
    write->AcSend->trigger();
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_TRUE(windowGone());
    // The baseline dates from SetUp(), so a count of 1 also proves that none of the five rows
    // above sent anything.
    EXPECT_EQ(sinkCount(), 1);
}

TEST_F(WriteSend, FullNameAskedWhenTheIdentityHasNone)
{
    // Without a full name, sending has to ask for one first.
    identity().FullName.clear();
    ScriptedDialogService dialogs;
    TLxFrameWrite* write = compose(QStringLiteral("bob@example.org"), {});
    ASSERT_NE(write, nullptr);
    // Cancel, and an answer of blanks, send nothing and keep the window.
    dialogs.cancelInput();
    // Each of the three triggers asks once: the cancelled input is call 0, the blanks are call 1
    // and the accepted name is call 2.
    write->AcSend->trigger();
    dialogs.answerInput(QStringLiteral("   "));
    write->AcSend->trigger();
    EXPECT_EQ(sinkCount(), 0);
    ASSERT_NE(window(), nullptr);

    dialogs.answerInput(QStringLiteral("Ann Lee"));
    write->AcSend->trigger();
    ASSERT_EQ(dialogs.calls().size(), 3u);
    EXPECT_EQ(dialogs.calls()[2].caption, QStringLiteral("Your full name was not found"));
    EXPECT_EQ(dialogs.calls()[2].text, QStringLiteral("Please enter your full name:"));
    // The name is kept in the identity, not just used for this one message.
    EXPECT_EQ(identity().FullName, QStringLiteral("Ann Lee"));
    ASSERT_EQ(sinkCount(), 1);
    EXPECT_TRUE(sink->messages().constLast().data.contains("From: Ann Lee <ann@orvan.example>"));
    EXPECT_TRUE(windowGone());
}

// Three recipients, one refused: the information names it, the other two get the message, the copy is stored and
// the window closes. A refusal for now (4xx) counts as one too.
TEST_F(WriteSend, RefusedRecipientNamedTheOthersGetIt)
{
    // The address itself carries the reply code under test: 550 is a permanent refusal in SMTP,
    // 450 a temporary one. Both must lead to the same outcome.
    for (const char* refused : { "550-carl@example.org", "450-carl@example.org" }) {
        SCOPED_TRACE(refused);
        // Both passes share one sink and one folder, so the counts are taken anew: in the second
        // pass atSink is already 1.
        const int sentCopies = folderCount(kSent);
        const int atSink = sinkCount();
        ScriptedDialogService dialogs;
        dialogs.answer(foundation::mrOk);
        // The comma in the quoted name must not split the recipient. The sink later has to see the
        // bare address, without the name.
        TLxFrameWrite* write
            = compose(QStringLiteral("bob@example.org\n\"Doe, Jo\" <jo@example.org>"), QString::fromLatin1(refused));
        ASSERT_NE(write, nullptr);
        GaugeTrace gauge;
        gauge.watch(write->Gauge);
        write->AcSend->trigger();

        ASSERT_EQ(dialogs.calls().size(), 1u);
        // The dialog service records the text and its argument apart, so the "%s" is still in the
        // text and the address is in arg1.
        EXPECT_EQ(
            dialogs.calls()[0].text, QStringLiteral("Message sent, but server rejected the following recipients: %s"));
        EXPECT_EQ(dialogs.calls()[0].arg1, QString::fromLatin1(refused));
        EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Information);
        ASSERT_EQ(sinkCount(), atSink + 1);
        const SmtpSink::Message got = sink->messages().constLast();
        // The envelope lists just the accepted recipients, in the order To was filled in; the
        // refused Cc address is missing.
        EXPECT_EQ(got.rcptTos, (QStringList { QStringLiteral("bob@example.org"), QStringLiteral("jo@example.org") }));
        EXPECT_TRUE(got.data.contains("X-Mailer: Orvan Mail"));
        EXPECT_EQ(folderCount(kSent), sentCopies + 1);
        // The gauge counts the commands too, against the message alone, and stops at 100 %.
        ASSERT_FALSE(gauge.values.isEmpty());
        EXPECT_EQ(*std::max_element(gauge.values.begin(), gauge.values.end()), 100);
        EXPECT_TRUE(windowGone());
    }
}

TEST_F(WriteSend, EveryRecipientRefusedKeepsTheWindowAndSendingAgainStartsAtZero)
{
    const int sentCopies = folderCount(kSent);
    ScriptedDialogService dialogs;
    dialogs.answer(foundation::mrOk);
    TLxFrameWrite* write = compose(QStringLiteral("550-bob@example.org"), QStringLiteral("550-cid@example.org"));
    ASSERT_NE(write, nullptr);
    GaugeTrace first;
    first.watch(write->Gauge);
    write->AcSend->trigger();

    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Message not sent. Server replied: %s"));
    // Only the fixed beginning is compared, since the server's own reply follows it.
    EXPECT_TRUE(dialogs.calls()[0].arg1.startsWith(QLatin1String("(All recipients rejected.) ")))
        << qPrintable(dialogs.calls()[0].arg1);
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
    EXPECT_FALSE(write->Sent());
    EXPECT_EQ(sinkCount(), 0);
    EXPECT_EQ(folderCount(kSent), sentCopies);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(write->Gauge->isVisible());
    EXPECT_EQ(write->StatusText(), QStringLiteral("Ready"));
    EXPECT_TRUE(write->AcSend->isEnabled());
    ASSERT_FALSE(first.values.isEmpty());
    // Read before the second send, because this trace goes on recording then. It also gives the
    // check for 0 below its meaning: the gauge was left above 0, so going back to 0 is a change
    // that gets signalled.
    EXPECT_GT(first.values.constLast(), 0);

    // The same window is used again with only the recipients replaced; subject and text are still
    // those from compose().
    write->MoTo()->setPlainText(QStringLiteral("bob@example.org"));
    write->MoCC()->clear();
    GaugeTrace second;
    second.watch(write->Gauge);
    write->AcSend->trigger();
    ASSERT_FALSE(second.values.isEmpty());
    EXPECT_EQ(second.values.constFirst(), 0);
    EXPECT_EQ(sinkCount(), 1);
    EXPECT_EQ(folderCount(kSent), sentCopies + 1);
    EXPECT_TRUE(windowGone());
}

TEST_F(WriteSend, SentFolderMissingKeepsTheWindowAndClosingAsksNothing)
{
    // With the folder gone, SMTP delivery succeeds and only storing the copy afterwards fails.
    ASSERT_TRUE(identity().DeleteFolder(kSent)) << qPrintable(identity().LastResult());
    ScriptedDialogService dialogs;
    dialogs.answer(foundation::mrOk);
    TLxFrameWrite* write = compose(QStringLiteral("bob@example.org"), {});
    ASSERT_NE(write, nullptr);
    write->AcSend->trigger();

    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Could not store message in sent folder!"));
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
    EXPECT_EQ(sinkCount(), 1);
    // Sent() tells that the message was delivered, not that all went well: it is true here
    // although the window stays open after the error.
    EXPECT_TRUE(write->Sent());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(write->StatusText(), QStringLiteral("Ready"));

    // The message went out: closing asks nothing about a draft.
    write->Modified = true;
    EXPECT_TRUE(window()->close());
    EXPECT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(windowGone());
    ASSERT_TRUE(identity().CreateFolder(kSent)) << qPrintable(identity().LastResult());
}

// Ctrl+Enter and a close pressed while the first send waits for the server: one message reaches the sink, and the
// window stays until the send has ended.
TEST_F(WriteSend, SecondCtrlEnterWhileSendingSendsNothing)
{
    ScriptedDialogService dialogs;
    TLxFrameWrite* write = compose(QStringLiteral("bob@example.org"), {});
    ASSERT_NE(write, nullptr);
    window()->show();
    // Ctrl+Enter arrives as a key press, and Qt matches shortcuts only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    write->FMoMessage->setFocus();
    // Both flags start with the value that fails the test, so a callback that never ran cannot
    // pass unnoticed.
    bool pressedWhileSending = false;
    bool closedWhileSending = true;
    // The timer can fire only when events are processed. The key click below blocks until the send
    // has ended, so the callback runs inside the send's own wait, and the locals it captures by
    // reference are still alive.
    QTimer::singleShot(0, write, [&] {
        pressedWhileSending = write->Sending();
        QTest::keyClick(write->FMoMessage, Qt::Key_Return, Qt::ControlModifier);
        closedWhileSending = window()->close();
        testsupport::saveScreenshot(*window(), "mail-write-sending.png");
    });
    QTest::keyClick(write->FMoMessage, Qt::Key_Return, Qt::ControlModifier);

    EXPECT_TRUE(pressedWhileSending);
    EXPECT_FALSE(closedWhileSending);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(sinkCount(), 1);
    // The refused close is not what removes the window; it goes when the send has finished.
    EXPECT_TRUE(windowGone());
}

TEST_F(WriteSend, UnreadableAttachmentIsNamedAndNothingIsSent)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString path = files.filePath(QStringLiteral("budget.ods"));
    {
        // The inner block closes the file, so its content is on disk before the window attaches
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    ScriptedDialogService dialogs;
    dialogs.answer(foundation::mrOk);
    TLxFrameWrite* write = compose(QStringLiteral("bob@example.org"), {});
    ASSERT_NE(write, nullptr);
    write->AddAttachmentFiles({ path });
    // Gone by the time of sending: unreadable for any user, root included.
    ASSERT_TRUE(QFile::remove(path));
    write->AcSend->trigger();

    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].dlgType, MsgDlgType::Error);
    // The argument must name the file, whatever text stands around it.
    EXPECT_TRUE(dialogs.calls()[0].arg1.contains(QLatin1String("budget.ods"))) << qPrintable(dialogs.calls()[0].arg1);
    EXPECT_EQ(sinkCount(), 0);
    EXPECT_FALSE(write->Sent());
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(write->Gauge->isVisible());
    // After the failure the window is ready for another try: gauge hidden, send action enabled.
    EXPECT_TRUE(write->AcSend->isEnabled());
}

// An edited draft that is sent leaves "INBOX.Drafts" once the sent copy is stored. After another folder was
// selected its UID may name another message of the session's folder, so it stays.
TEST_F(WriteSend, SentDraftRemovedOnlyWhileItsFolderIsSelected)
{
    const QString drafts = QStringLiteral("INBOX.Drafts");
    struct Case
    {
        const char* name;
        bool otherFolderSelected;
        // Added to the number of drafts before the pass: 0 means the sent draft was removed, 1
        // that it stayed.
        int draftsLeft;
    };
    const Case cases[] = {
        { "its folder selected", false, 0 },
        { "another folder selected", true, 1 },
    };
    // The other folder holds messages under the UIDs the drafts get, which must stay untouched.
    const QString inbox = QStringLiteral("INBOX");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dovecot->seedMessage(kUser, inbox, "From: bob@example.org\r\nSubject: Kept\r\n\r\nText.\r\n"));
    const int inboxCount = folderCount(inbox);
    // One service for both passes with no answers queued: neither pass may ask or report anything.
    ScriptedDialogService dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int draftsBefore = folderCount(drafts);
        const int sentCopies = folderCount(kSent);
        const int sentBefore = sinkCount();
        TLxMessage draft;
        draft.setFrom(identity().FromText());
        draft.setTo({ QStringLiteral("bob@example.org") });
        draft.setSubject(QStringLiteral("Half done"));
        draft.composeText(QStringLiteral("To be finished.\n"));
        ASSERT_TRUE(identity().AppendDraft(draft)) << qPrintable(identity().LastResult());
        // Selects the drafts folder and fills the session's message list from it; the removal
        // after sending depends on that selection.
        ASSERT_TRUE(identity().DownloadHeaders(drafts, {})) << qPrintable(identity().LastResult());
        TLxMessageList& list = identity().Messages();
        ASSERT_EQ(list.Count(), draftsBefore + 1);
        // IMAP gives out rising UIDs within a folder, so the highest one is the draft just
        // appended, whatever the order of the list. Item 0 exists because the count was asserted
        // to be at least 1.
        TLxMessage* stored = list.Items(0);
        for (int i = 1; i < list.Count(); ++i) {
            if (list.Items(i)->UID > stored->UID)
                stored = list.Items(i);
        }
        ASSERT_TRUE(stored->Flags() & mfDraft);

        // The draft belongs to the session's list, which the next DownloadHeaders() fills again,
        // so it is not used after the window has been opened.
        stored->OpenForWriting(cmEditDraft, m_user.get(), QString());
        TLxFrameWrite* write = frame();
        ASSERT_NE(write, nullptr);
        // The downloaded draft reaches the window only through its events: until then nothing is sent.
        ASSERT_TRUE(write->Downloading());
        write->AcSend->trigger();
        EXPECT_EQ(sinkCount(), sentBefore);
        ASSERT_TRUE(
            testsupport::processEventsUntil([write] { return !write->Downloading(); }, std::chrono::seconds(60)));
        EXPECT_EQ(write->MoTo()->toPlainText(), QStringLiteral("bob@example.org"));
        EXPECT_EQ(write->EdSubject->text(), QStringLiteral("Half done"));
        if (c.otherFolderSelected) {
            // UIDs are unique only within a folder. If the draft has UID 2, then with INBOX
            // selected UID 2 would name one of the messages seeded there.
            ASSERT_TRUE(identity().DownloadHeaders(inbox, {}));
        }
        write->FMoMessage->appendPlainText(QStringLiteral("Done."));
        write->AcSend->trigger();

        EXPECT_TRUE(dialogs.calls().empty());
        EXPECT_TRUE(windowGone());
        EXPECT_EQ(folderCount(kSent), sentCopies + 1);
        EXPECT_EQ(folderCount(drafts), draftsBefore + c.draftsLeft);
        // Would drop by one if the draft's UID had been deleted in the wrong folder.
        EXPECT_EQ(folderCount(inbox), inboxCount);
        if (!c.otherFolderSelected) {
            // The session's list shows the drafts only if that folder is still selected. It must
            // have lost the sent draft too, going from draftsBefore + 1 back to draftsBefore.
            EXPECT_EQ(identity().Messages().Count(), draftsBefore);
        }
    }
}

// A draft with two attachments is saved, opened again, saved again and sent: the draft on the server and the sent
// message (at the sink and in "INBOX.Sent") hold both files byte for byte, and the old draft is marked deleted only
// after the new one is stored.
TEST_F(WriteSend, DraftKeepsItsAttachmentsThroughSaveOpenSaveAndSend)
{
    const QString drafts = QStringLiteral("INBOX.Drafts");
    const QString subject = QStringLiteral("Two files");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 3000 bytes run through all 256 values eleven times and then up to 183, so NUL, CR and LF all
    // occur.
    QByteArray photo;
    for (int i = 0; i < 3000; ++i)
        photo += char(i % 256);
    // Mixed line ends and a Latin-1 byte: a text file must not come back converted.
    const QByteArray notes("one\ntwo\r\nthr\xe9\xe9\r\n\r\n.\nlast");
    const QMap<QString, QByteArray> files { { QStringLiteral("photo.jpg"), photo },
        { QStringLiteral("notes.txt"), notes } };
    QStringList paths;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        // Closed and flushed at the end of each pass, before the window reads the files.
        QFile out(dir.filePath(file.key()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.value());
        paths << out.fileName();
    }
    const auto attachmentsOf = [](const platform::mime::MimeMessage& Message) {
        QMap<QString, QByteArray> found;
        // Parts without a file name, such as the message text, are passed over. The result is a
        // map, so comparing it with files does not depend on the order of the parts.
        for (const platform::mime::MimePart& part : Message.parts()) {
            if (!part.fileName().isEmpty())
                found.insert(part.fileName(), part.bytes());
        }
        return found;
    };
    // The one message of Folder with the subject, fetched whole; null when there is not exactly one.
    const auto stored = [&](const QString& Folder) -> TLxMessage* {
        // EXPECT and not ASSERT, because ASSERT returns void and this lambda returns a pointer.
        // The pointer leads into the session's list, so it is good only until the next call fills
        // that list again.
        EXPECT_TRUE(identity().DownloadHeaders(Folder, {})) << qPrintable(identity().LastResult());
        TLxMessage* found = nullptr;
        for (int i = 0; i < identity().Messages().Count(); ++i) {
            TLxMessage* message = identity().Messages().Items(i);
            if (message->subject() != subject)
                continue;
            if (found)
                return nullptr;
            found = message;
        }
        if (found) {
            EXPECT_TRUE(identity().FetchMessage(*found)) << qPrintable(identity().LastResult());
        }
        return found;
    };
    ScriptedDialogService dialogs;

    TLxFrameWrite* write = compose(QStringLiteral("bob@example.org"), {}, subject);
    ASSERT_NE(write, nullptr);
    write->AddAttachmentFiles(paths);
    // The answer is queued first because close() asks about saving the draft before it returns.
    dialogs.answer(foundation::mrYes);
    EXPECT_TRUE(window()->close());
    ASSERT_TRUE(windowGone());
    TLxMessage* draft = stored(drafts);
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(attachmentsOf(*draft), files);

    // Opened again: both files are in the window, from the draft; the files on disk are gone meanwhile.
    ASSERT_TRUE(dir.remove());
    draft->OpenForWriting(cmEditDraft, m_user.get(), QString());
    write = frame();
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(testsupport::processEventsUntil([write] { return !write->Downloading(); }, std::chrono::seconds(60)));
    ASSERT_EQ(write->LvAttach->count(), 2);
    EXPECT_TRUE(write->PnlAttach->isVisibleTo(window()));
    write->FMoMessage->appendPlainText(QStringLiteral("Second go."));
    // Copied now, since the draft pointer does not outlast the next reading of the folder.
    const quint32 firstUid = draft->UID;
    {
        // Lives only for this one save, so the APPEND of the first save is not among the commands.
        const testsupport::ImapTrace trace;
        dialogs.answer(foundation::mrYes);
        EXPECT_TRUE(window()->close());
        ASSERT_TRUE(windowGone());
        const QStringList commands = trace.commands();
        // Gives the index of the first match or -1. The cast on -1 keeps both return statements at
        // the same type, which the deduced return type requires.
        const auto position = [&commands](const QString& Start, const QString& Holding) {
            for (qsizetype i = 0; i < commands.size(); ++i) {
                if (commands.at(i).startsWith(Start) && commands.at(i).contains(Holding))
                    return i;
            }
            return qsizetype(-1);
        };
        const qsizetype appended = position(QStringLiteral("APPEND"), drafts);
        const qsizetype deleted
            = position(QStringLiteral("UID STORE ") + QString::number(firstUid), QStringLiteral("\\Deleted"));
        ASSERT_GE(appended, 0) << qPrintable(commands.join(QLatin1Char('\n')));
        // A missing delete gives -1 and fails as well, since appended is at least 0 by now. The
        // order matters: deleting first would lose the draft if the APPEND then failed.
        EXPECT_GT(deleted, appended) << qPrintable(commands.join(QLatin1Char('\n')));
    }
    draft = stored(drafts);
    // Not null also means that the old draft is gone, since two messages with this subject would
    // have given null.
    ASSERT_NE(draft, nullptr);
    EXPECT_NE(draft->UID, firstUid);
    EXPECT_EQ(attachmentsOf(*draft), files);
    EXPECT_TRUE(draft->lines().contains("Second go."));

    // Sent from the draft: the sink and the sent copy get both files; the draft goes.
    draft->OpenForWriting(cmEditDraft, m_user.get(), QString());
    write = frame();
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(testsupport::processEventsUntil([write] { return !write->Downloading(); }, std::chrono::seconds(60)));
    write->AcSend->trigger();
    // The two calls are the questions from the two saves; sending added none.
    EXPECT_TRUE(dialogs.calls().size() == 2u) << dialogs.calls().size();
    ASSERT_TRUE(windowGone());
    ASSERT_EQ(sinkCount(), 1);
    platform::mime::MimeMessage delivered;
    ASSERT_TRUE(delivered.parse(sink->messages().constLast().data));
    EXPECT_EQ(attachmentsOf(delivered), files);
    TLxMessage* sentCopy = stored(kSent);
    ASSERT_NE(sentCopy, nullptr);
    EXPECT_EQ(attachmentsOf(*sentCopy), files);
    EXPECT_EQ(stored(drafts), nullptr);
}

// A reply sent from the window is In-Reply-To its original, and the copy in "INBOX.Sent" is the message that went
// out, under the same Message-ID.
TEST_F(WriteSend, ReplyIsInReplyToItsOriginal)
{
    const QString inbox = QStringLiteral("INBOX");
    ASSERT_TRUE(dovecot->seedMessage(kUser, inbox,
        "From: Bob <bob@example.org>\r\nTo: ann@orvan.example\r\nSubject: Lunch?\r\n"
        "Message-ID: <lunch.42@example.org>\r\n\r\nAt noon?\r\n"));
    ASSERT_TRUE(identity().DownloadHeaders(inbox, {})) << qPrintable(identity().LastResult());
    TLxMessage* original = nullptr;
    for (int i = 0; i < identity().Messages().Count(); ++i) {
        if (identity().Messages().Items(i)->subject() == QLatin1String("Lunch?"))
            original = identity().Messages().Items(i);
    }
    ASSERT_NE(original, nullptr);
    original->OpenForWriting(cmReply, m_user.get(), QString());
    TLxFrameWrite* write = frame();
    ASSERT_NE(write, nullptr);
    // The window takes in the original through its events, so the reply is complete only once the
    // download has ended.
    ASSERT_TRUE(testsupport::processEventsUntil([write] { return !write->Downloading(); }, std::chrono::seconds(60)));
    ScriptedDialogService dialogs;
    // The reply goes out as the window prepared it: recipient and subject were filled in from the
    // original, not by the test.
    write->AcSend->trigger();
    ASSERT_TRUE(windowGone());
    ASSERT_EQ(sinkCount(), 1);
    platform::mime::MimeMessage delivered;
    ASSERT_TRUE(delivered.parse(sink->messages().constLast().data));
    EXPECT_EQ(delivered.header(QStringLiteral("In-Reply-To")), QStringLiteral("<lunch.42@example.org>"));
    // The original has no References header of its own, so the reply's holds just the original's
    // Message-ID.
    EXPECT_EQ(delivered.header(QStringLiteral("References")), QStringLiteral("<lunch.42@example.org>"));
    EXPECT_TRUE(delivered.messageId().endsWith(QLatin1String("@orvan.example"))) << qPrintable(delivered.messageId());

    ASSERT_TRUE(identity().DownloadHeaders(kSent, {})) << qPrintable(identity().LastResult());
    QStringList sentIds;
    for (int i = 0; i < identity().Messages().Count(); ++i) {
        TLxMessage* copy = identity().Messages().Items(i);
        // The folder may hold other copies, so every one is fetched and its Message-ID collected;
        // the test then looks for the delivered one among them and relies on no position.
        ASSERT_TRUE(identity().FetchMessage(*copy)) << qPrintable(identity().LastResult());
        sentIds << copy->messageId();
    }
    EXPECT_TRUE(sentIds.contains(delivered.messageId())) << qPrintable(sentIds.join(QLatin1Char(' ')));
}

} // namespace
