// Opening a message for reading and for writing, with frames that record what the opener asks of them.
#include "mail/ui/MessageOpeners.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/ui/ReadForm.h"
#include "mail/ui/WriteForm.h"
#include "tests/mail/ui/FakeMessageFrames.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using mailtest::FakeReadFrame;
using mailtest::FakeWriteFrame;

// Counts freed messages over a whole test. It is a global because the destructor has no way to
// reach the fixture, and SetUp resets it.
int destroyed = 0;

class CountedMessage : public TLxMessage
{
public:
    using TLxMessage::TLxMessage;
    // Overrides a virtual destructor, so a message deleted through a TLxMessage pointer is counted
    // too.
    ~CountedMessage() override { ++destroyed; }
};

// Stands for the signed-in user: the openers only hand it on.
TLxMailClientUser* const someUser = reinterpret_cast<TLxMailClientUser*>(quintptr(0x1000));

// A failing assertion returns from this helper only; the calling test carries on.
void saveScreenshot(QWidget& Window, const char* Name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(Window.grab().save(shots + QLatin1Char('/') + QLatin1String(Name)));
}

// Lets the windows closed so far go (a closed window frees itself with the next deferred deletions).
void freeClosedWindows()
{
    // The tests run no event loop, so without this call a closed window would stay in memory and
    // checks for freed windows and messages would fail. A null receiver means the deletions of all
    // objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MessageOpeners : public ::testing::Test
{
protected:
    void SetUp() override
    {
        destroyed = 0;
        // Notes whether the user was passed through, the UID and the flags as they are at the
        // moment of the call. A store made before \Seen was set would therefore show in the text.
        mail::SetFlagStore([this](TLxMailClientUser* User, TLxMessage& Message) {
            stored << QStringLiteral("%1 %2 %3").arg(User == someUser).arg(Message.UID).arg(Message.FlagText());
        });
    }
    void TearDown() override
    {
        // Windows go first, while the log their frames write to still exists. The factories and
        // the flag store are emptied afterwards because their lambdas hold this fixture, which is
        // about to be destroyed.
        for (QWidget* window : QApplication::topLevelWidgets())
            delete window;
        mail::SetReadFrameFactory({});
        mail::SetWriteFrameFactory({});
        mail::SetFlagStore({});
    }

    void useReadFrames()
    {
        // The opener calls this with the window it has made. The window owns the frame, so
        // readFrame is a QPointer that turns null when the window is freed.
        mail::SetReadFrameFactory([this](QWidget* Window) {
            readFrame = new FakeReadFrame(Window, log);
            return readFrame.data();
        });
    }
    void useWriteFrames(const QString& To = QString(), const QString& Cc = QString())
    {
        // To and Cc are what the fake frame's fields already hold, as if loaded from a message.
        // They are captured by value because the factory runs long after this call has returned.
        mail::SetWriteFrameFactory([this, To, Cc](QWidget* Window) {
            writeFrame = new FakeWriteFrame(Window, log, To, Cc);
            return writeFrame.data();
        });
    }

    // A message of List as the header download makes it.
    TLxMessage* addMessage(TLxMessageList& List, const char* Subject, const char* Flags)
    {
        // The list takes over the message and frees it, unless a reading window still shows it.
        // The first argument is the UID that turns up in the stored lines.
        auto* message
            = new CountedMessage(QStringLiteral("17"), &List, QString::fromLatin1(Flags), QStringLiteral("900"));
        // Subject becomes the window caption of messages being read and of drafts. The blank line
        // at the end closes the header block.
        message->parseHeaders(QByteArray("From: Bob <bob@example.org>\r\nTo: ann@example.org\r\nSubject: ") + Subject
            + "\r\nDate: Tue, 5 Mar 2024 13:03:07 +0000\r\n\r\n");
        List.Add(message);
        return message;
    }

    QStringList log;
    QStringList stored;
    QPointer<FakeReadFrame> readFrame;
    QPointer<FakeWriteFrame> writeFrame;
};

// SetUp installs only the flag store, so both openers find no factory here. Each must then do
// nothing but trace a line: no window, no \Seen, no busy cursor left behind.
TEST_F(MessageOpeners, WithoutFramesNothingOpens)
{
    TLxMessageList list;
    TLxMessage* message = addMessage(list, "Hello", "$Later");
    const testsupport::TraceCapture trace;
    message->OpenForReading(someUser);
    message->OpenForWriting(2, someUser, QString());

    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_EQ(message->FlagText(), QStringLiteral("$Later"));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_EQ(trace.lines(),
        (QStringList { QStringLiteral("TLxMessage.OpenForReading: no reading frame to show the message in"),
            QStringLiteral("TLxMessage.OpenForWriting: no compose frame to write the message in") }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MessageOpeners, ReadingMarksTheMessageSeenAndShowsIt)
{
    useReadFrames();
    TLxMessageList list;
    TLxMessage* message = addMessage(list, "Quarterly figures", "\\Recent $Forwarded");
    message->OpenForReading(someUser);

    // Only the system flags are bits here. $Forwarded is a keyword and appears just in the flag
    // text, which is why the stored line below has three entries.
    EXPECT_EQ(message->Flags(), mfSeen | mfRecent);
    // Stored with \Seen already set, the keyword kept.
    EXPECT_EQ(stored, (QStringList { QStringLiteral("1 17 \\Seen \\Recent $Forwarded") }));
    ASSERT_TRUE(readFrame);
    auto* window = dynamic_cast<TReadForm*>(readFrame->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->centralWidget(), readFrame.data());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarterly figures"));
    EXPECT_EQ(window->focusWidget(), readFrame->HVRead());
    EXPECT_EQ(readFrame->user, someUser);
    // The open window counts as one reader, which keeps the message alive should the list let go
    // of it.
    EXPECT_EQ(message->ReaderCount(), 1);
    // Shown first, then given the message.
    EXPECT_EQ(log,
        (QStringList {
            QStringLiteral("made"), QStringLiteral("SetMailClientUser"), QStringLiteral("ShowMessage shown=1") }));
    saveScreenshot(*window, "read_form.png");

    const QPointer<TReadForm> closed(window);
    // The close only schedules the deletion; the frame and the window are gone after the next
    // call.
    EXPECT_TRUE(window->close());
    freeClosedWindows();
    EXPECT_TRUE(closed.isNull());
    // Skips the three entries written while opening, leaving those of the close.
    EXPECT_EQ(log.mid(3), (QStringList { QStringLiteral("OnParentClose"), QStringLiteral("freed") }));
    // The list still holds the message.
    EXPECT_EQ(message->ReaderCount(), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(destroyed, 0);
}

// The download clears the list while a reading window shows one of its messages: the message lives until that
// window closes, and is freed once.
TEST_F(MessageOpeners, ClearedMessageIsFreedWhenItsReadingWindowCloses)
{
    // Opening the same message twice gives two windows and two readers. Clear then frees only
    // "Other", so destroyed is 1. Closing the first window leaves one reader and the count at 1,
    // and closing the second frees the message and makes it 2.
    useReadFrames();
    TLxMessageList list;
    TLxMessage* message = addMessage(list, "Read me", "");
    addMessage(list, "Other", "");
    message->OpenForReading(someUser);
    message->OpenForReading(someUser);
    EXPECT_EQ(message->ReaderCount(), 2);

    list.Clear();
    EXPECT_EQ(destroyed, 1);
    // Both windows show the same message, so it does not matter which of them comes first in this
    // list.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    ASSERT_EQ(windows.size(), 2);
    windows[0]->close();
    freeClosedWindows();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(message->ReaderCount(), 1);
    windows[1]->close();
    freeClosedWindows();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

struct WriteCase : NamedCase
{
    // As the table uses it: 0 new, 1 draft, 2 reply, 3 reply to all, 4 forward.
    quint8 mode;
    const char* toText; // given to the opener
    const char* to; // what the frame's fields hold before the opener looks at them
    const char* cc;
    const char* caption;
    const char* focused;
    const char* toAfter;
};

// Takes the factories and logs from the plain fixture and adds only the parameter, so the
// fixture's other tests stay without one.
class WritingModes : public MessageOpeners, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(WritingModes, CaptionFocusAndFrameSteps)
{
    const WriteCase& row = GetParam();
    useWriteFrames(QString::fromUtf8(row.to), QString::fromUtf8(row.cc));
    TLxMessageList list;
    TLxMessage* message = addMessage(list, "Plans", "\\Seen");
    message->OpenForWriting(row.mode, someUser, QString::fromUtf8(row.toText));

    ASSERT_TRUE(writeFrame);
    auto* window = dynamic_cast<TWriteForm*>(writeFrame->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->centralWidget(), writeFrame.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(row.caption));
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_EQ(window->focusWidget()->objectName(), QString::fromUtf8(row.focused));
    // The opener's To text reaches the field for mode 0 alone. For "reply" it is given but the
    // field stays empty.
    EXPECT_EQ(writeFrame->MoTo()->toPlainText(), QString::fromUtf8(row.toAfter));
    EXPECT_TRUE(writeFrame->acceptDrops());
    EXPECT_EQ(writeFrame->user, someUser);
    EXPECT_EQ(writeFrame->original, message);
    // Writing changes no flag and stores nothing.
    EXPECT_EQ(message->FlagText(), QStringLiteral("\\Seen"));
    EXPECT_TRUE(stored.isEmpty());
    // The message is loaded under the hourglass before the window shows; the cursor is back afterwards.
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("made"), QStringLiteral("SetMailClientUser"),
            QStringLiteral("LoadMessage %1 hourglass=1 shown=0").arg(row.mode),
            QStringLiteral("AcSetCoherentMarginExecute") }));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    saveScreenshot(*window, (std::string("write_form_") + row.name + ".png").c_str());
}

// The focus goes where typing is needed next. A draft with To filled and a reply to all with Cc
// filled start in MoMessage; with the field empty they start in MoTo. A plain reply goes to
// MoMessage even with empty fields, while a new message and a forward start in MoTo, the new one
// even when To is given.
INSTANTIATE_TEST_SUITE_P(Table, WritingModes,
    ::testing::Values(
        WriteCase { { "new_with_to" }, 0, "bob@example.org", "", "", "New Message", "MoTo", "bob@example.org" },
        WriteCase { { "new" }, 0, "", "", "", "New Message", "MoTo", "" },
        WriteCase { { "draft" }, 1, "", "", "", "Plans", "MoTo", "" },
        WriteCase { { "draft_with_to" }, 1, "", "cy@example.org", "", "Plans", "MoMessage", "cy@example.org" },
        // The To text is for a new message only.
        WriteCase { { "reply" }, 2, "ignored@example.org", "", "", "Reply Message", "MoMessage", "" },
        WriteCase { { "reply_all" }, 3, "", "", "", "Reply Message", "MoTo", "" },
        WriteCase { { "reply_all_with_cc" }, 3, "", "", "cy@example.org", "Reply Message", "MoMessage", "" },
        WriteCase { { "forward" }, 4, "", "", "", "Forward Message", "MoTo", "" }),
    ::testing::PrintToStringParamName());

TEST_F(MessageOpeners, ComposeWindowClosesWhenTheFrameAllowsIt)
{
    useWriteFrames();
    TLxMessage draft;
    draft.OpenForWriting(0, someUser, QString());
    ASSERT_TRUE(writeFrame);
    const QPointer<QWidget> window(writeFrame->window());
    // Drops the entries of the opening, so the final comparison holds only the two attempts to
    // close.
    log.clear();

    writeFrame->mayClose = false;
    EXPECT_FALSE(window->close());
    // Run after the refused close as well, to show that no deletion was scheduled for the window.
    freeClosedWindows();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());

    writeFrame->mayClose = true;
    EXPECT_TRUE(window->close());
    freeClosedWindows();
    EXPECT_TRUE(window.isNull());
    // The frame is asked at both attempts but told of the close just once, after it agreed, and
    // only then freed.
    EXPECT_EQ(log,
        (QStringList { QStringLiteral("OnParentCloseQueryEvent"), QStringLiteral("OnParentCloseQueryEvent"),
            QStringLiteral("OnParentClose"), QStringLiteral("freed") }));
}

} // namespace
