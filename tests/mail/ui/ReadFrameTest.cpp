// The reading window on a logged-in mail user against a private dovecot: the download with its progress and the
// seen flag, delete, previous and next, and what Esc does at each stage.
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCThreads.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/ui/HtmlView.h"
#include "mail/ui/LxMCReadFrame.h"
#include "mail/ui/MessageOpeners.h"
#include "mail/ui/MessageWindow.h"
#include "mail/ui/ReadForm.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"

#include "foundation/Boss.h"
#include "foundation/ProgramObjects.h"
#include "foundation/ui/LxLabel.h"

#include "tests/mail/MailServerView.h"
#include "tests/mail/ui/FakeMessageFrames.h"
#include "tests/mail/ui/ToolbarFit.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImapTrace.h"
#include "tests/support/PictureServer.h"
#include "tests/support/RecordingLauncher.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TestPrinters.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

using testsupport::ImapTrace;
using testsupport::ScriptedDialogService;

using mailtest::kUser;

QByteArray plainMessage(const QByteArray& subject, const QByteArray& body = {}, const QByteArray& date = "06:10:00")
{
    return "From: \"Bob Smith\" <bob@example.org>\r\nTo: ann@example.org\r\nCc: carl@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 " + date + " +0100\r\n\r\n"
        + (body.isEmpty() ? "Body of " + subject + ".\r\n" : body);
}

// A text body of about Size bytes, in lines of 76 characters.
QByteArray bulkyBody(int Size)
{
    QByteArray body;
    const QByteArray line = QByteArray(74, 'x') + "\r\n";
    while (body.size() < Size)
        body += line;
    return body;
}

// A message with three attachments: a binary file, an attached message without name or description, and a text
// file; the body is plain text.
QByteArray attachmentsMessage(const QByteArray& subject)
{
    return "From: Carol <carol@example.org>\r\nTo: ann@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 07:10:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
          "--b1\r\nContent-Type: text/plain\r\n\r\nSee the files.\r\n"
          "--b1\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
          "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\nJVBERi0xLjQKJeLjz9MK\r\n"
          "--b1\r\nContent-Type: message/rfc822\r\n\r\n"
          "From: dave@example.org\r\nSubject: Inner\r\n\r\nInner body.\r\n"
          "--b1\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n"
          "Content-Disposition: inline; filename=\"notes.txt\"\r\n\r\nSome notes.\r\n"
          "--b1--\r\n";
}

// A solid 24 x 24 PNG of Colour, base64-encoded in lines.
QByteArray pngBase64(const QColor& Colour)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

// An HTML message whose body names a picture of its own by content id, a remote one at RemoteUrl, one at an https
// address and two local files, with three attachments.
QByteArray htmlMessage(const QByteArray& subject, const QString& RemoteUrl)
{
    return "From: Carol <carol@example.org>\r\nTo: ann@example.org\r\nSubject: " + subject
        + "\r\nDate: Sun, 13 Dec 2026 08:10:00 +0100\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=\"m1\"\r\n\r\n"
          "--m1\r\nContent-Type: multipart/related; boundary=\"r1\"\r\n\r\n"
          "--r1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
          "<html><body><h2>Quarterly news</h2><p>Our logo: <img src=\"cid:Logo@Example\"></p>"
          "<p>From the web: <img src=\""
        + RemoteUrl.toUtf8()
        + "\"></p><p><img src=\"ftp://127.0.0.1:1/other.png\"><img src=\"file:///etc/hosts\">"
          "<img src=\"/etc/hosts\"></p><p>Write to <a "
          "href=\"mailto:carol@example.org\">Carol</a>.</p></body></html>\r\n"
          "--r1\r\nContent-Type: image/png\r\nContent-ID: <logo@example>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + pngBase64(QColor(0, 0, 255))
        + "\r\n--r1--\r\n"
          "--m1\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
          "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\nJVBERi0xLjQKJeLjz9MK\r\n"
          "--m1\r\nContent-Type: text/csv; name=\"figures.csv\"\r\n"
          "Content-Disposition: attachment; filename=\"figures.csv\"\r\n\r\na,b\r\n1,2\r\n"
          "--m1\r\nContent-Type: message/rfc822\r\nContent-Description: Earlier mail\r\n\r\n"
          "From: dave@example.org\r\nSubject: Inner\r\n\r\nInner body.\r\n"
          "--m1--\r\n";
}

// How many pixels of the widget's grab are close to Colour.
int pixelsOf(QWidget& Widget, const QColor& Colour)
{
    const QImage image = Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - Colour.red()) < 30 && std::abs(pixel.green() - Colour.green()) < 30
                && std::abs(pixel.blue() - Colour.blue()) < 30)
                ++count;
        }
    return count;
}

// Calls Action on the main thread when the IMAP trace shows a command holding Text going out: a test's way into the
// moment the frame waits for the server.
class OnImapCommand
{
public:
    OnImapCommand(QString Text, std::function<void()> Action)
    {
        s_text = std::move(Text);
        s_action = std::move(Action);
        QLoggingCategory::setFilterRules(QStringLiteral("orvan.platform.imap.debug=true"));
        s_previous = qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext& Context, const QString& Line) {
            if (qstrcmp(Context.category, "orvan.platform.imap") == 0) {
                if (Line.startsWith(QLatin1String("> ")) && Line.contains(s_text)
                    && QThread::currentThread() == qApp->thread() && s_action)
                    std::exchange(s_action, nullptr)();
                return;
            }
            if (s_previous)
                s_previous(Type, Context, Line);
        });
    }
    ~OnImapCommand()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
        s_action = nullptr;
    }
    OnImapCommand(const OnImapCommand&) = delete;
    OnImapCommand& operator=(const OnImapCommand&) = delete;

    bool fired() const { return !s_action; }

private:
    static inline QString s_text;
    static inline std::function<void()> s_action;
    static inline QtMessageHandler s_previous = nullptr;
};

void saveScreenshot(QWidget& widget, const char* name)
{
    QDir().mkpath(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER));
    widget.grab().save(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/") + QLatin1String(name) + QStringLiteral(".png"));
}

class ReadFrameTest : public mailtest::LoggedInTest
{
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        TLxFrameRead::Register();
    }

    void TearDown() override
    {
        // Every reading window still open goes, and with it its hold on the messages.
        QList<QPointer<QWidget>> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<mail::MessageWindow*>(widget))
                windows.append(widget);
        qDeleteAll(windows);
        mail::SetReadFrameFactory({});
        mail::SetWriteFrameFactory({});
        // The user goes while the program's objects still stand.
        m_user.reset();
    }

    TLxMessageList& messages() const { return identity().Messages(); }

    // Opens the message as the list does and returns the frame of its new window, without waiting.
    static TLxFrameRead* open(TLxMessage* Message, TLxMailClientUser* User)
    {
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        Message->OpenForReading(User);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<TReadForm*>(widget);
            if (window && !before.contains(widget))
                return qobject_cast<TLxFrameRead*>(window->centralWidget());
        }
        return nullptr;
    }

    static bool waitIdle(TLxFrameRead* Frame)
    {
        return testsupport::processEventsUntil(
            [Frame] { return !Frame->Downloading() && !Frame->Loading(); }, std::chrono::seconds(60));
    }

    // Opens and waits until the parts are shown.
    TLxFrameRead* read(const QString& Subject)
    {
        TLxMessage* message = bySubject(Subject);
        EXPECT_NE(message, nullptr) << qPrintable(Subject);
        if (!message)
            return nullptr;
        TLxFrameRead* frame = open(message, m_user.get());
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(waitIdle(frame));
        }
        return frame;
    }

    const foundation::ProgramObjects m_objects { foundation::Program::Client };
    // What compose windows opened from the reading window were asked; they live until the test's end.
    QStringList m_writeLog;
};

// The message downloads with the gauge counting up to 100 %, its header lines show, and it is marked seen on the
// server; the gauge goes and the status says Ready.
TEST_F(ReadFrameTest, DownloadShowsProgressHeadersAndMarksTheMessageSeen)
{
    seed(QStringLiteral("INBOX"), plainMessage("Big one", bulkyBody(600000)));
    start();
    TLxMessage* message = bySubject(QStringLiteral("Big one"));
    ASSERT_NE(message, nullptr);
    // The opener marks the message read before the window shows it: take that back so that the frame's own store
    // is what the server shows.
    mail::SetFlagStore({});
    QList<int> percents;
    QStringList statuses;
    TLxFrameRead* frame = open(message, m_user.get());
    ASSERT_NE(frame, nullptr);
    QObject::connect(frame->Gauge, &QProgressBar::valueChanged, frame, [&](int Value) {
        percents.append(Value);
        statuses.append(frame->StatusText->text());
    });
    EXPECT_TRUE(frame->Downloading());
    EXPECT_TRUE(frame->Gauge->isVisible());
    ASSERT_TRUE(waitIdle(frame));

    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(statuses.back().startsWith(QStringLiteral("Downloading message... Received ")))
        << qPrintable(statuses.back());
    EXPECT_GE(frame->BytesReceived(), qint64(message->Size));
    EXPECT_FALSE(frame->Gauge->isVisible());
    EXPECT_EQ(frame->StatusText->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(message->Downloaded);

    EXPECT_EQ(frame->LblSubjectV->text(), QStringLiteral("Big one"));
    EXPECT_EQ(frame->LblFromV->text(), message->from());
    EXPECT_EQ(frame->LblToV->text(), QStringLiteral("ann@example.org (carl@example.org)"));
    EXPECT_EQ(frame->LblDateV->text(), message->LongDateText(false));
    EXPECT_EQ(frame->LblDateV->toolTip(), message->LongDateText(false));
    EXPECT_EQ(frame->window()->windowTitle(), QStringLiteral("Big one"));
    EXPECT_TRUE(message->Flags() & mfSeen);
    EXPECT_EQ(serverView(QStringLiteral("INBOX")), QStringList { "Big one seen" });
    EXPECT_EQ(message->ReaderCount(), 1);
    EXPECT_TRUE(frame->CanClose());
}

// A message that cannot be downloaded (the server has ended the session): the window says so, shows nothing of it
// and marks nothing; it may close.
TEST_F(ReadFrameTest, AMessageThatCannotBeDownloadedIsReportedAsSuch)
{
    seed(QStringLiteral("INBOX"), plainMessage("Cut off"));
    start();
    ASSERT_TRUE(m_server.kick(kUser));

    mail::SetFlagStore({});
    const ImapTrace trace;
    TLxFrameRead* frame = read(QStringLiteral("Cut off"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->StatusText->text(), QStringLiteral("Could not download the message!"));
    EXPECT_FALSE(frame->Message()->Downloaded);
    EXPECT_FALSE(frame->Gauge->isVisible());
    EXPECT_EQ(frame->Viewer()->toPlainText(), QString());
    EXPECT_TRUE(trace.commands().filter(QStringLiteral("STORE")).isEmpty());
    EXPECT_TRUE(frame->CanClose());
}

// Delete copies into the trash, flags and expunges, and closes the window; shown from the trash it makes no copy;
// with the trash gone on the server nothing is deleted and the user is told.
TEST_F(ReadFrameTest, DeleteIntoTheTrashFromTheTrashAndWithoutATrash)
{
    struct Case
    {
        const char* name;
        QString folder;
        QString subject;
        bool removeTrash;
        bool closed;
        QStringList inbox;
        QStringList trash;
    };
    // One server for the table: each row reads a message of its own.
    seed(QStringLiteral("INBOX"), plainMessage("Keep"));
    seed(QStringLiteral("INBOX"), plainMessage("Into trash"));
    seed(QStringLiteral("INBOX.Trash"), plainMessage("Old trash"));
    seed(QStringLiteral("INBOX"), plainMessage("No trash"));
    start();
    const Case cases[] = {
        { "into the trash", "INBOX", "Into trash", false, true, { "Keep", "No trash" },
            { "Into trash seen", "Old trash" } },
        { "from the trash", "INBOX.Trash", "Old trash", false, true, { "Keep", "No trash" }, { "Into trash seen" } },
        // The folder's mail is gone with it: the server view of the trash is empty.
        { "trash gone", "INBOX", "No trash", true, false, { "Keep", "No trash seen" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(identity().DownloadHeaders(c.folder, {}));
        if (c.removeTrash) {
            ASSERT_TRUE(QDir(m_server.maildirPath(kUser, QStringLiteral("INBOX.Trash"))).removeRecursively());
        }
        ScriptedDialogService dialogs;
        if (!c.closed)
            dialogs.answer(foundation::mrOk);
        const QPointer<TLxFrameRead> frame = read(c.subject);
        ASSERT_TRUE(frame);
        frame->EventHandler();
        ASSERT_TRUE(frame->AcDelete->isEnabled());
        const QPointer<QWidget> window = frame->window();
        const int listed = messages().Count();
        frame->AcDelete->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), c.closed);
        EXPECT_EQ(messages().Count(), c.closed ? listed - 1 : listed);
        if (!c.closed) {
            ASSERT_EQ(dialogs.calls().size(), 1u);
            EXPECT_EQ(dialogs.calls().back().text, QStringLiteral("Could not delete the message!"));
            EXPECT_EQ(frame->StatusText->text(), QStringLiteral("Ready"));
            delete window;
        }
        EXPECT_EQ(serverView(QStringLiteral("INBOX")), c.inbox);
        EXPECT_EQ(serverView(QStringLiteral("INBOX.Trash")), c.trash);
    }
}

// Previous and Next walk the list as the list frame shows it (newest on top), skip messages marked deleted, and are
// off at its ends; a second window on the message turns Delete off; once another folder is shown, the window keeps
// its message but Previous, Next and Delete are off.
TEST_F(ReadFrameTest, PreviousNextAndDeleteFollowTheList)
{
    seed(QStringLiteral("INBOX"), plainMessage("Oldest", {}, "06:00:00"));
    seed(QStringLiteral("INBOX"), plainMessage("Deleted", {}, "07:00:00"));
    seed(QStringLiteral("INBOX"), plainMessage("Middle", {}, "08:00:00"));
    seed(QStringLiteral("INBOX"), plainMessage("Newest", {}, "09:00:00"));
    seed(QStringLiteral("INBOX.Sent"), plainMessage("Elsewhere"));
    start();
    if (messages().Items(0)->subject() == QStringLiteral("Newest"))
        messages().Sort(TLxMessageList::skDate);
    TLxMessage* deleted = bySubject(QStringLiteral("Deleted"));
    ASSERT_NE(deleted, nullptr);
    deleted->SetFlags(deleted->Flags() | mfDeleted);

    TLxFrameRead* frame = read(QStringLiteral("Middle"));
    ASSERT_NE(frame, nullptr);
    const auto state = [frame] {
        frame->EventHandler();
        return QStringList { frame->LblSubjectV->text(), frame->AcPrevious->isEnabled() ? "previous" : "-",
            frame->AcNext->isEnabled() ? "next" : "-", frame->AcDelete->isEnabled() ? "delete" : "-" };
    };
    // The list's order by date puts the newest last; the list frame shows it on top.
    ASSERT_EQ(messages().Items(messages().Count() - 1)->subject(), QStringLiteral("Newest"));
    EXPECT_EQ(state(), (QStringList { "Middle", "previous", "next", "delete" }));
    frame->AcPrevious->trigger();
    ASSERT_TRUE(waitIdle(frame));
    EXPECT_EQ(state(), (QStringList { "Newest", "-", "next", "delete" }));
    EXPECT_EQ(frame->window()->windowTitle(), QStringLiteral("Newest"));
    EXPECT_EQ(bySubject(QStringLiteral("Middle"))->ReaderCount(), 0);
    frame->AcNext->trigger();
    ASSERT_TRUE(waitIdle(frame));
    frame->AcNext->trigger();
    ASSERT_TRUE(waitIdle(frame));
    EXPECT_EQ(state(), (QStringList { "Oldest", "previous", "-", "delete" }));
    // The body's keys: Alt+Left and Ctrl+Up go to the previous message, Ctrl+Down back.
    QTest::keyClick(frame->HVRead(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitIdle(frame));
    EXPECT_EQ(frame->LblSubjectV->text(), QStringLiteral("Middle"));
    QTest::keyClick(frame->HVRead(), Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(waitIdle(frame));
    EXPECT_EQ(frame->LblSubjectV->text(), QStringLiteral("Newest"));
    QTest::keyClick(frame->HVRead(), Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(waitIdle(frame));
    QTest::keyClick(frame->HVRead(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(waitIdle(frame));
    EXPECT_EQ(state(), (QStringList { "Oldest", "previous", "-", "delete" }));

    // A second window on the same message.
    TLxFrameRead* second = read(QStringLiteral("Oldest"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(state(), (QStringList { "Oldest", "previous", "-", "-" }));
    delete second->window();
    EXPECT_EQ(state(), (QStringList { "Oldest", "previous", "-", "delete" }));

    // While the header download fills the list, its messages are not looked at.
    messages().Updating = true;
    EXPECT_EQ(state(), (QStringList { "Oldest", "-", "-", "-" }));
    messages().Updating = false;

    // Another folder: the list lets its messages go, the window keeps its own.
    TLxMessage* shown = frame->Message();
    ASSERT_TRUE(identity().DownloadHeaders(QStringLiteral("INBOX.Sent"), {}));
    EXPECT_EQ(frame->Message(), shown);
    EXPECT_EQ(shown->Owner(), nullptr);
    EXPECT_EQ(state(), (QStringList { "Oldest", "-", "-", "-" }));
    EXPECT_TRUE(frame->AcReply->isEnabled());
}

// Esc closes an idle window; while the message downloads it aborts the download, logs the session in again with its
// folder selected and closes; while the parts are being shown it does nothing.
TEST_F(ReadFrameTest, EscapeClosesWhenIdleAbortsTheDownloadAndWaitsWhileThePartsShow)
{
    seed(QStringLiteral("INBOX.Sent"), plainMessage("Idle"));
    seed(QStringLiteral("INBOX.Sent"), plainMessage("Huge", bulkyBody(4000000)));
    seed(QStringLiteral("INBOX.Sent"), plainMessage("Showing"));
    start(QStringLiteral("INBOX.Sent"));
    const auto pressEscape = [](TLxFrameRead* Frame) {
        QWidget* window = Frame->window();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(Frame->HVRead(), Qt::Key_Escape);
    };

    // Idle.
    QPointer<TLxFrameRead> frame = read(QStringLiteral("Idle"));
    ASSERT_TRUE(frame);
    pressEscape(frame);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());

    // Downloading: Esc at the first sign of progress, when the worker is surely inside its FETCH.
    TLxMessage* huge = bySubject(QStringLiteral("Huge"));
    frame = open(huge, m_user.get());
    ASSERT_TRUE(frame);
    bool pressed = false;
    QObject::connect(frame->Gauge, &QProgressBar::valueChanged, frame, [&] {
        if (!std::exchange(pressed, true))
            pressEscape(frame);
    });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return frame.isNull(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(huge->Downloaded);
    EXPECT_TRUE(identity().IsLoggedIn());
    EXPECT_EQ(identity().SelectedFolder(), QStringLiteral("INBOX.Sent"));
    EXPECT_EQ(huge->ReaderCount(), 0);
    // The session works on: the headers come again.
    EXPECT_TRUE(identity().DownloadHeaders(QStringLiteral("INBOX.Sent"), {}));
    EXPECT_EQ(messages().Count(), 3);

    // Showing the parts: Esc while the seen flag is stored.
    frame = open(bySubject(QStringLiteral("Showing")), m_user.get());
    ASSERT_TRUE(frame);
    bool canCloseThen = true;
    const OnImapCommand whileStoring(QStringLiteral("STORE"), [&] {
        canCloseThen = frame->CanClose();
        pressEscape(frame);
    });
    ASSERT_TRUE(waitIdle(frame));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(whileStoring.fired());
    EXPECT_FALSE(canCloseThen);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->StatusText->text(), QStringLiteral("Ready"));
    EXPECT_TRUE(frame->CanClose());
}

// The attachments are listed by name (an attached message without name as "Message1.eml"); Open writes into a new
// folder of the temp folder each time and hands the file to the desktop; Save As proposes the name with its filter
// and asks before overwriting; Save All writes every attachment, numbering names that are taken.
TEST_F(ReadFrameTest, AttachmentsOpenSaveAsAndSaveAll)
{
    seed(QStringLiteral("INBOX"), attachmentsMessage("Files"));
    start();
    QTemporaryDir temp;
    m_user->TempFolder = temp.path();
    m_user->HeadersPanelWidth = 280;
    TLxFrameRead* frame = read(QStringLiteral("Files"));
    ASSERT_NE(frame, nullptr);
    frame->window()->resize(760, 520);
    QStringList captions;
    for (int row = 0; row < frame->LvAttach->count(); ++row)
        captions.append(frame->LvAttach->item(row)->text());
    EXPECT_EQ(captions, (QStringList { "report.pdf", "Message1.eml", "notes.txt" }));
    saveScreenshot(*frame->window(), "mail-read-attachments");
    // The tool bar fits a window of the client's default size.
    frame->window()->resize(610, 580);
    EXPECT_EQ(mailtest::overflowingButtons(*frame->TB), QStringList());
    saveScreenshot(*frame->window(), "mail-read-default-size");
    frame->window()->resize(760, 520);
    EXPECT_TRUE(frame->PnlAttach->isVisible());
    EXPECT_EQ(frame->PnlHeaders->width(), 280);
    const auto select = [frame](int Row) {
        frame->LvAttach->clearSelection();
        frame->LvAttach->item(Row)->setSelected(true);
        frame->EventHandler();
    };
    const auto contents = [](const QString& Path) {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    const QByteArray pdf = QByteArray::fromBase64("JVBERi0xLjQKJeLjz9MK");

    // Open, twice: two folders, the same name.
    testsupport::RecordingLauncher launcher;
    select(0);
    ASSERT_TRUE(frame->AcAttachmentsOpen->isEnabled());
    frame->AcAttachmentsOpen->trigger();
    frame->AcAttachmentsOpen->trigger();
    ASSERT_EQ(launcher.calls().size(), 2u);
    QStringList opened;
    for (const auto& call : launcher.calls()) {
        EXPECT_EQ(call.kind, testsupport::RecordingLauncher::Kind::OpenWithDefaultProgram);
        opened.append(call.filePath);
        EXPECT_EQ(QFileInfo(call.filePath).fileName(), QStringLiteral("report.pdf"));
        EXPECT_EQ(QFileInfo(QFileInfo(call.filePath).path()).path(), temp.path());
        EXPECT_EQ(contents(call.filePath), pdf);
    }
    EXPECT_NE(opened.at(0), opened.at(1));

    // Save As of the attached message: its lines; an existing file is overwritten only after Yes.
    ScriptedDialogService dialogs;
    QTemporaryDir target;
    const QString saved = target.filePath(QStringLiteral("inner.eml"));
    select(1);
    dialogs.answerSaveFile(saved);
    frame->AcAttachmentsSaveAs->trigger();
    EXPECT_TRUE(contents(saved).contains("Subject: Inner"));
    dialogs.answerSaveFile(saved);
    dialogs.answer(foundation::mrNo);
    dialogs.cancelSaveFile();
    frame->AcAttachmentsSaveAs->trigger();
    ASSERT_EQ(dialogs.calls().size(), 4u);
    EXPECT_EQ(dialogs.calls().at(0).fileName, QStringLiteral("Message1.eml"));
    EXPECT_EQ(dialogs.calls().at(0).value, QStringLiteral("EML files (*.EML);;All files (*.*)"));
    EXPECT_EQ(dialogs.calls().at(0).text, QStringLiteral("EML"));
    EXPECT_EQ(dialogs.calls().at(2).text, QStringLiteral("Overwrite existing file?"));
    EXPECT_EQ(dialogs.calls().at(3).fileName, saved);

    // Save All into a folder that holds the binary's name already, twice.
    QFile taken(target.filePath(QStringLiteral("report.pdf")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    for (int round = 0; round < 2; ++round) {
        dialogs.answerFolder(target.path());
        frame->AcAttachmentsSaveAll->trigger();
    }
    EXPECT_EQ(contents(target.filePath(QStringLiteral("report.pdf"))), QByteArray());
    EXPECT_EQ(contents(target.filePath(QStringLiteral("report(1).pdf"))), pdf);
    EXPECT_EQ(contents(target.filePath(QStringLiteral("report(2).pdf"))), pdf);
    EXPECT_TRUE(contents(target.filePath(QStringLiteral("notes(1).txt"))).startsWith("Some notes."));
    EXPECT_TRUE(contents(target.filePath(QStringLiteral("Message1.eml"))).contains("Subject: Inner"));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 8);

    // Dragged out: the selection's files in a private folder of the temp folder, the user's events around the drag.
    QStringList events;
    m_user->OnBeforeDropFromMail = [&](QObject* Sender) { events << (Sender == frame ? "before" : "other"); };
    m_user->OnAfterDropFromMail = [&](QObject* Sender) { events << (Sender == frame ? "after" : "other"); };
    frame->LvAttach->clearSelection();
    frame->LvAttach->item(0)->setSelected(true);
    frame->LvAttach->item(2)->setSelected(true);
    const std::unique_ptr<QMimeData> data(frame->AttachmentsDragData());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 2);
    const QString first = data->urls().at(0).toLocalFile();
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(contents(first), pdf);
    EXPECT_EQ(QFileInfo(data->urls().at(1).toLocalFile()).fileName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(QFileInfo(QFileInfo(first).path()).path(), temp.path());
    EXPECT_EQ(QFileInfo(QFileInfo(first).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // A drag that nobody takes: it is called off as soon as it runs.
    QTimer::singleShot(0, [] { QDrag::cancel(); });
    frame->StartAttachmentDrag();
    EXPECT_EQ(events, (QStringList { "before", "after" }));
}

// The picture of a part is drawn from its content id; the remote one, over http and over https alike, stays out
// with the notice shown until Show Images, then comes from the picture server once and the body grows; other
// schemes and local files load nothing.
TEST_F(ReadFrameTest, PicturesFromThePartsAndRemoteOnesOnlyAfterShowImages)
{
    using Scheme = testsupport::PictureServer::Scheme;
    const mail::ImageJobQueueScope pictureWorkers;
    // The https server's certificate is trusted the way a system trusts one: by the test, not by the program.
    const testsupport::TrustedPictureServerCertificate trust;
    const std::pair<Scheme, QByteArray> schemes[]
        = { { Scheme::Http, "Pictures" }, { Scheme::Https, "Secure pictures" } };
    std::map<Scheme, std::unique_ptr<testsupport::PictureServer>> servers;
    for (const auto& [scheme, subject] : schemes) {
        servers[scheme] = std::make_unique<testsupport::PictureServer>(scheme);
        ASSERT_TRUE(servers[scheme]->start()) << qPrintable(servers[scheme]->errorString());
        seed(QStringLiteral("INBOX"), htmlMessage(subject, servers[scheme]->url(QStringLiteral("/picture.png"))));
    }
    start();
    for (const auto& [scheme, subject] : schemes) {
        SCOPED_TRACE(subject.constData());
        testsupport::PictureServer& pictures = *servers[scheme];
        const QString remote = pictures.url(QStringLiteral("/picture.png"));
        TLxFrameRead* frame = read(QString::fromLatin1(subject));
        ASSERT_NE(frame, nullptr);
        frame->window()->resize(760, 560);
        mail::HtmlView& view = *frame->Viewer();
        const QColor blue(0, 0, 255);
        const QColor red(255, 0, 0);
        EXPECT_GT(pixelsOf(view, blue), 300);
        EXPECT_EQ(pixelsOf(view, red), 0);
        EXPECT_TRUE(frame->PnlDisableImages->isVisible());
        EXPECT_EQ(frame->LblImageDisabled->text(),
            QStringLiteral("Orvan has disabled remote images in this message in order to protect your identity."));
        const QStringList asked = view.RequestLog();
        for (const QString& address :
            { QStringLiteral("cid:Logo@Example"), remote, QStringLiteral("ftp://127.0.0.1:1/other.png"),
                QStringLiteral("file:///etc/hosts"), QStringLiteral("/etc/hosts") })
            EXPECT_TRUE(asked.contains(address)) << qPrintable(address);
        EXPECT_TRUE(pictures.requestLines().isEmpty());
        if (scheme == Scheme::Http)
            saveScreenshot(*frame->window(), "mail-read-remote-notice");

        const qreal height = view.document()->size().height();
        frame->BtnShowImages->click();
        EXPECT_TRUE(frame->ShowImages());
        EXPECT_FALSE(frame->PnlDisableImages->isVisible());
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] { return view.PendingPictures().isEmpty() && pixelsOf(view, red) > 300; }, std::chrono::seconds(30)));
        EXPECT_GT(view.document()->size().height(), height);
        EXPECT_GT(pixelsOf(view, blue), 300);
        EXPECT_EQ(pictures.requestLines(), QStringList { "GET /picture.png HTTP/1.1" });
        if (scheme == Scheme::Http)
            saveScreenshot(*frame->window(), "mail-read-html");

        // A message shown next starts blocked again.
        frame->ShowMessage(frame->Message());
        ASSERT_TRUE(waitIdle(frame));
        EXPECT_FALSE(frame->ShowImages());
        EXPECT_TRUE(frame->PnlDisableImages->isVisible());
        frame->AcClose->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closing a window while its picture is still downloading ends the job at once and crashes nothing.
TEST_F(ReadFrameTest, ClosingStopsThePictureJobs)
{
    const mail::ImageJobQueueScope pictureWorkers;
    testsupport::PictureServer pictures;
    ASSERT_TRUE(pictures.start()) << qPrintable(pictures.errorString());
    seed(QStringLiteral("INBOX"), htmlMessage("Slow picture", pictures.url(QStringLiteral("/slow"))));
    start();
    QPointer<TLxFrameRead> frame = read(QStringLiteral("Slow picture"));
    ASSERT_TRUE(frame);
    frame->window()->resize(600, 400);
    frame->Viewer()->grab();
    frame->BtnShowImages->click();
    frame->Viewer()->grab();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return ImageJobQueue()->Count() == 1 && !pictures.requestLines().isEmpty(); }, std::chrono::seconds(30)));
    frame->AcClose->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(ImageJobQueue()->Count(), 0);
}

// A link: mailto opens a compose window to its address, web addresses go to the desktop's browser, and anything
// else is not opened and only shows in the status line; the pointer over a link shows its address.
TEST_F(ReadFrameTest, LinksOpenByTheirKind)
{
    seed(QStringLiteral("INBOX"), plainMessage("Links"));
    start();
    QStringList composedTo;
    mail::SetWriteFrameFactory([&](QWidget* Window) {
        auto* frame = new mailtest::FakeWriteFrame(Window, m_writeLog, {}, {});
        QObject::connect(frame->MoTo(), &QPlainTextEdit::textChanged, frame,
            [&composedTo, frame] { composedTo.append(frame->MoTo()->toPlainText()); });
        return frame;
    });
    TLxFrameRead* frame = read(QStringLiteral("Links"));
    ASSERT_NE(frame, nullptr);
    testsupport::RecordingLauncher launcher;
    struct Case
    {
        QString address;
        QString opened; // handed to the desktop
        QString composed; // a compose window's To
        QString status;
    };
    const Case cases[] = {
        { "mailto:carol@example.org", {}, "carol@example.org", {} },
        { "MAILTO:dave@example.org", {}, "dave@example.org", {} },
        { "http://example.org/a", "http://example.org/a", {}, {} },
        { "https://example.org/b?c=d", "https://example.org/b?c=d", {}, {} },
        { "file:///etc/passwd", {}, {}, "file:///etc/passwd" },
        { "smb://server/share", {}, {}, "smb://server/share" },
        { "javascript:alert(1)", {}, {}, "javascript:alert(1)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.address));
        const std::size_t calls = launcher.calls().size();
        composedTo.clear();
        frame->ShowStatus(QStringLiteral("Ready"));
        emit frame->Viewer()->HotSpotClicked(c.address);
        if (c.opened.isEmpty()) {
            EXPECT_EQ(launcher.calls().size(), calls);
        } else {
            ASSERT_EQ(launcher.calls().size(), calls + 1);
            EXPECT_EQ(launcher.calls().back().kind, testsupport::RecordingLauncher::Kind::OpenUrl);
            EXPECT_EQ(launcher.calls().back().url.toString(), c.opened);
        }
        EXPECT_EQ(composedTo.isEmpty() ? QString() : composedTo.back(), c.composed);
        EXPECT_EQ(frame->StatusText->text(), c.status.isEmpty() ? QStringLiteral("Ready") : c.status);
    }
    emit frame->Viewer()->HotSpotCovered(QStringLiteral("http://example.org/hover"));
    EXPECT_EQ(frame->StatusText->text(), QStringLiteral("http://example.org/hover"));
}

// A message of two pages printed to PDF: page 1 carries From, Subject and Date above the body, page 2 none.
TEST_F(ReadFrameTest, PrintingPutsTheHeaderOnPageOneOnly)
{
    QByteArray body;
    for (int line = 1; line <= 90; ++line)
        body += "Line " + QByteArray::number(line) + " of the long message.\r\n";
    seed(QStringLiteral("INBOX"), plainMessage("Two pages", body));
    start();
    TLxFrameRead* frame = read(QStringLiteral("Two pages"));
    ASSERT_NE(frame, nullptr);
    saveScreenshot(*frame->window(), "mail-read-plain");
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("message.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(frame->PrintTo(printer));
    const auto pageText = [&pdf](int Page) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"), QString::number(Page), pdf,
                QStringLiteral("-") });
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        return QString::fromUtf8(pdftotext.readAllStandardOutput());
    };
    const QString first = pageText(1);
    const QString second = pageText(2);
    EXPECT_TRUE(first.contains(QStringLiteral("From:"))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("Subject: Two pages"))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("Date:"))) << qPrintable(first);
    EXPECT_TRUE(first.contains(frame->Message()->LongDateText(false))) << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("Line 1 of")));
    EXPECT_TRUE(second.contains(QStringLiteral("Line 90 of"))) << qPrintable(second);
    EXPECT_FALSE(second.contains(QStringLiteral("Subject:")));
    EXPECT_FALSE(second.contains(QStringLiteral("From:")));
    QProcess::execute(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
            QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/mail-read-print") });
}

} // namespace
