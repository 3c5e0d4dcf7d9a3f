// The compose window made by the message opener with the real compose frame.
#include "foundation/ProgramObjects.h"
#include "foundation/ui/LxLabel.h"
#include "mail/ComposeFields.h"
#include "mail/LxContacts.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/ui/LxMCWriteFrame.h"
#include "mail/ui/WriteForm.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"
#include "tests/mail/ui/ComposeWindows.h"
#include "tests/mail/ui/ToolbarFit.h"
#include "tests/support/EventWait.h"
#include "tests/support/TestPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TLxContactRef contact(const QString& First, const QString& Last, const QString& EMail)
{
    auto result = std::make_shared<TLxContact>();
    result->FirstName = First;
    result->LastName = Last;
    result->EMail = EMail;
    return result;
}

class WriteFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TLxFrameWrite::Register();
        m_user = std::make_unique<TLxMailClientUser>(&m_ftp, false, platform::ini::IniFile());
        m_user->Identity().FullName = QStringLiteral("Ann Lee");
        m_user->Identity().EMailAddress = QStringLiteral("ann@example.org");
        m_book.AddOrMerge(contact(QStringLiteral("Bob"), QStringLiteral("Stone"), QStringLiteral("bob@example.org")));
        m_book.AddOrMerge(contact(QStringLiteral("Cid"), QStringLiteral("Moss"), QStringLiteral("cid@example.net")));
        m_user->SetContacts(&m_book);
    }
    void TearDown() override { testsupport::deleteComposeWindows(); }

    static TWriteForm* window() { return testsupport::composeWindow(); }
    static TLxFrameWrite* frame() { return testsupport::composeFrame(); }

    foundation::ProgramObjects m_objects { foundation::Program::Client };
    TLxFtpClient m_ftp;
    TLxContacts m_book;
    std::unique_ptr<TLxMailClientUser> m_user;
};

TEST_F(WriteFrame, CaptionAndFocusPerMode)
{
    struct Case
    {
        quint8 mode;
        const char* caption;
        const char* focus;
    };
    // The original is not downloaded here, so its recipients are not in the fields when the focus is chosen.
    const Case cases[] = {
        { 0, "New Message", "MoTo" },
        { 1, "Lunch", "MoTo" },
        { 2, "Reply Message", "MoMessage" },
        { 3, "Reply Message", "MoTo" },
        { 4, "Forward Message", "MoTo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TLxMessage original;
        original.setSubject(QStringLiteral("Lunch"));
        original.OpenForWriting(c.mode, m_user.get(), QString());
        ASSERT_NE(frame(), nullptr);
        EXPECT_EQ(window()->windowTitle(), QLatin1String(c.caption));
        EXPECT_EQ(window()->ActiveControl()->objectName(), QLatin1String(c.focus));
        EXPECT_EQ(frame()->Mode(), c.mode);
        EXPECT_TRUE(frame()->lblTopStatus->text().endsWith(QLatin1String(" Mail Editor")));
        EXPECT_EQ(frame()->CbFrom->currentText(), QStringLiteral("Ann Lee <ann@example.org>"));
        delete window();
    }
}

TEST_F(WriteFrame, NewMessageWithContactsAndAttachments)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QStringList chosen;
    for (const char* name : { "notes.txt", "photo.png" }) {
        QFile file(files.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        chosen << file.fileName();
    }
    m_user->ContactsVisible = true;
    TLxMessage empty;
    empty.OpenForWriting(0, m_user.get(), QString());
    TLxFrameWrite* write = frame();
    ASSERT_NE(write, nullptr);
    EXPECT_TRUE(m_user->ContactsVisible);
    ASSERT_EQ(write->LBContacts->count(), 2);

    // A folder among the dropped files cannot be attached and is passed over.
    write->AddAttachmentFiles(chosen + QStringList { files.path() });
    ASSERT_EQ(write->Attachments.size(), 2);
    EXPECT_EQ(write->Attachments[0].FilePath, chosen[0]);
    EXPECT_EQ(write->Attachments[1].FilePath, chosen[1]);
    EXPECT_EQ(write->LvAttach->count(), 2);
    EXPECT_TRUE(write->Modified);

    write->EdContactSearch->setText(QStringLiteral("EXAMPLE.NET"));
    ASSERT_EQ(write->LBContacts->count(), 1);
    write->AcContactsAddToFound->trigger();
    write->EdContactSearch->clear();
    write->LBContacts->item(0)->setSelected(true);
    write->AcContactsAddCC->trigger();
    EXPECT_EQ(write->MoTo()->toPlainText(), QStringLiteral("Cid Moss <cid@example.net>"));
    EXPECT_EQ(write->MoCC()->toPlainText(), QStringLiteral("Bob Stone <bob@example.org>"));
    window()->resize(760, 520);
    testsupport::saveScreenshot(*window(), "mail-write-new.png");
    window()->resize(610, 580);
    EXPECT_EQ(mailtest::overflowingButtons(*write->TB), QStringList());
}

TEST_F(WriteFrame, RecipientLinesAndTheirCheck)
{
    TLxMessage empty;
    empty.OpenForWriting(0, m_user.get(), QString());
    TLxFrameWrite* write = frame();
    ASSERT_NE(write, nullptr);
    window()->resize(640, 360);
    window()->show();

    // Separators typed between addresses start new lines, so each address stands alone and passes.
    QTest::keyClicks(write->MoTo(), QStringLiteral("bob@example.org,\"Doe, Jo\" <jo@example.org>;cid@x.net"));
    EXPECT_EQ(
        write->MoTo()->toPlainText(), QStringLiteral("bob@example.org\n\"Doe\n Jo\" <jo@example.org>\ncid@x.net"));
    write->MoTo()->setPlainText(QStringLiteral("bob@example.org\n\"Doe, Jo\" <jo@example.org>"));
    EXPECT_TRUE(write->CheckRecipients());
    EXPECT_EQ(write->StatusText(), QStringLiteral("Ready"));
    const int threeLines = write->MoTo()->height();
    EXPECT_GT(threeLines, write->MoCC()->height());

    // Two addresses on one line turn To red with the hint; Cc stays as it is.
    write->MoTo()->setPlainText(QStringLiteral("bob@example.org cid@x.net"));
    EXPECT_FALSE(write->CheckRecipients());
    EXPECT_FALSE(write->ToValid);
    EXPECT_TRUE(write->CcValid);
    EXPECT_EQ(write->StatusText(), QStringLiteral("Press Enter after each e-mail address."));
    EXPECT_EQ(write->MoTo()->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_NE(write->MoCC()->palette().color(QPalette::Text), QColor(Qt::red));
    testsupport::saveScreenshot(*window(), "mail-write-bad-to.png");

    // The memo grows with its lines up to 100 pixels, then scrolls.
    write->MoTo()->setPlainText(
        QStringLiteral("a@x.org\nb@x.org\nc@x.org\nd@x.org\ne@x.org\nf@x.org\ng@x.org\nh@x.org"));
    EXPECT_LE(write->MoTo()->height(), 100);
    EXPECT_EQ(write->MoTo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(write->CheckRecipients());
    EXPECT_EQ(write->MoTo()->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
}

// The fields a reply to all starts with once its original is at hand: the sender first, the user left out, the
// quote block in front of the text with the caret before it, nothing counted as changed.
TEST_F(WriteFrame, ReplyToAllFromTheOriginal)
{
    TLxMessage original;
    ASSERT_TRUE(original.parse(QByteArrayLiteral("From: Bob Stone <bob@example.org>\r\n"
                                                 "To: Ann Lee <ann@example.org>, cid@example.net\r\n"
                                                 "Cc: ANN@example.org, dee@example.net\r\n"
                                                 "Subject: Lunch\r\n"
                                                 "Date: Fri, 11 Dec 2026 12:30:00 +0000\r\n"
                                                 "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                                                 "At noon?\r\n")));
    original.Downloaded = true;
    original.OpenForWriting(cmReplyAll, m_user.get(), QString());
    TLxFrameWrite* write = frame();
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->StatusText(), QStringLiteral("Downloading message... (Press ESC to cancel)"));
    ASSERT_TRUE(testsupport::processEventsUntil([write] { return !write->Downloading(); }, std::chrono::seconds(30)));

    EXPECT_EQ(write->MoTo()->toPlainText(), QStringLiteral("Bob Stone <bob@example.org>\ncid@example.net"));
    EXPECT_EQ(write->MoCC()->toPlainText(), QStringLiteral("dee@example.net"));
    EXPECT_EQ(write->EdSubject->text(), QStringLiteral("Re: Lunch"));
    const QString body = write->findChild<QPlainTextEdit*>(QStringLiteral("MoMessage"))->toPlainText();
    EXPECT_TRUE(body.startsWith(QLatin1String("\n\n------ Original Message ------\nFrom: Bob Stone")))
        << qPrintable(body);
    EXPECT_TRUE(body.endsWith(QLatin1String("Subject: Lunch\nAt noon?\n"))) << qPrintable(body);
    EXPECT_FALSE(write->Modified);
    EXPECT_TRUE(write->OnParentCloseQueryEvent());
    window()->resize(640, 420);
    testsupport::saveScreenshot(*window(), "mail-write-reply.png");
}

// The fields' keys, contacts and files dropped on the fields, and the tool buttons' hints in the top label.
TEST_F(WriteFrame, KeysDropsAndToolButtonHints)
{
    m_user->ContactsVisible = true;
    TLxMessage empty;
    empty.OpenForWriting(cmNew, m_user.get(), QString());
    TLxFrameWrite* write = frame();
    ASSERT_NE(write, nullptr);
    window()->show();
    auto* body = static_cast<QPlainTextEdit*>(write->MoMessage());
    body->setPlainText(QStringLiteral("Hello there"));
    write->MoTo()->setPlainText(QStringLiteral("dee@example.org"));

    // Ctrl+A in a recipient field selects the message's text, not the field's.
    QTest::keyClick(write->MoTo(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(body->textCursor().selectedText(), QStringLiteral("Hello there"));
    EXPECT_FALSE(write->MoTo()->textCursor().hasSelection());

    // Enter in the contact list adds the selected contact to To.
    write->LBContacts->item(0)->setSelected(true);
    QTest::keyClick(write->LBContacts, Qt::Key_Return);
    EXPECT_EQ(write->MoTo()->toPlainText(), QStringLiteral("dee@example.org\nBob Stone <bob@example.org>"));

    // Contacts dragged from the list: on Cc's caption into Cc, on the To field into To. A drag that offers a move
    // (Shift held) is taken as a copy, so that the source keeps what was dragged.
    const auto drop = [](QWidget* Target, const QMimeData& Data) {
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(Target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(dropped.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(Target, &dropped);
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
        return dropped.isAccepted();
    };
    write->LBContacts->selectAll();
    std::unique_ptr<QMimeData> dragged(
        write->LBContacts->model()->mimeData(write->LBContacts->selectionModel()->selectedIndexes()));
    ASSERT_NE(dragged, nullptr);
    QLabel* ccCaption = write->PnlCC->findChild<QLabel*>();
    ASSERT_NE(ccCaption, nullptr);
    EXPECT_TRUE(drop(ccCaption, *dragged));
    EXPECT_EQ(write->MoCC()->toPlainText(), QStringLiteral("Bob Stone <bob@example.org>\nCid Moss <cid@example.net>"));
    EXPECT_TRUE(drop(write->MoTo()->viewport(), *dragged));
    EXPECT_EQ(write->MoTo()->toPlainText().count(QLatin1Char('\n')), 3);
    // The message body takes no contacts; a file dropped on it is attached, not written into the text.
    EXPECT_FALSE(drop(body->viewport(), *dragged));
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    QFile file(files.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QMimeData urls;
    urls.setUrls({ QUrl::fromLocalFile(file.fileName()) });
    EXPECT_TRUE(drop(body->viewport(), urls));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("Hello there"));
    EXPECT_TRUE(drop(write, urls));
    ASSERT_EQ(write->Attachments.size(), 2);
    EXPECT_EQ(write->Attachments[0].Caption, QStringLiteral("notes.txt"));

    // Hovering a tool button shows its hint in the top label until the mouse leaves.
    const QString title = write->lblTopStatus->text();
    auto* send = write->findChild<QWidget*>(QStringLiteral("btnSend"));
    ASSERT_NE(send, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(send, &enter);
    EXPECT_EQ(write->lblTopStatus->text(), QStringLiteral("Send message"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(send, &leave);
    EXPECT_EQ(write->lblTopStatus->text(), title);
    delete window();

    // Esc and Alt+F4 in a field close an unchanged window without a question.
    for (const QKeyCombination key :
        { QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::AltModifier, Qt::Key_F4) }) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        empty.OpenForWriting(cmNew, m_user.get(), QString());
        ASSERT_NE(frame(), nullptr);
        QPointer<TWriteForm> form = window();
        form->show();
        QTest::keyClick(frame()->EdSubject, key.key(), key.keyboardModifiers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull());
    }
}

} // namespace
