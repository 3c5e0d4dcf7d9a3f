// The two members of TLxMessage that open windows, kept out of the window-less library that holds the class.
#include "mail/ui/MessageOpeners.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "mail/LxMessage.h"
#include "mail/ui/ReadForm.h"
#include "mail/ui/ReadFrame.h"
#include "mail/ui/WriteForm.h"
#include "mail/ui/WriteFrame.h"

#include <QGuiApplication>
#include <QPlainTextEdit>

namespace mail {

namespace {

// A local static is created on first call, so a factory set during another file's static
// initialisation finds it ready. It starts empty, which the openers test before use.
ReadFrameFactory& readFrameFactory()
{
    static ReadFrameFactory factory;
    return factory;
}

WriteFrameFactory& writeFrameFactory()
{
    static WriteFrameFactory factory;
    return factory;
}

FlagStore& flagStore()
{
    static FlagStore store;
    return store;
}

// Qt keeps override cursors on a stack, so the destructor pairs the restore with the set on every
// way out. A copy would restore twice and pop someone else's cursor, hence no copying.
class HourglassCursor
{
public:
    HourglassCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QGuiApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

} // namespace

void SetReadFrameFactory(ReadFrameFactory Factory)
{
    readFrameFactory() = std::move(Factory);
}

void SetWriteFrameFactory(WriteFrameFactory Factory)
{
    writeFrameFactory() = std::move(Factory);
}

void SetFlagStore(FlagStore Store)
{
    flagStore() = std::move(Store);
}

} // namespace mail

// mfSeen is added to the existing flags before the store is called, so the store receives the
// message with its new flags. The store is optional; the frame factory is not, and without one
// nothing is marked as seen.
void TLxMessage::OpenForReading(TLxMailClientUser* User)
{
    if (!mail::readFrameFactory()) {
        DebugTrace(QStringLiteral("TLxMessage.OpenForReading: no reading frame to show the message in"));
        return;
    }
    SetFlags(Flags() | mfSeen);
    if (mail::flagStore())
        mail::flagStore()(User, *this);

    auto* window = new TReadForm;
    mail::ReadFrame* frame = mail::readFrameFactory()(window);
    window->setCentralWidget(frame->Widget());
    window->setWindowTitle(subject());
    frame->SetMailClientUser(User);
    window->SetActiveControl(frame->HVRead());
    // The raw frame pointer stays good in these handlers because the frame, as the central widget,
    // belongs to the window.
    window->OnCloseQuery = [frame] { return frame->OnParentCloseQueryEvent(); };
    window->OnClose = [frame] { frame->OnParentClose(); };
    window->show();
    frame->ShowMessage(this);
}

void TLxMessage::OpenForWriting(quint8 Mode, TLxMailClientUser* User, const QString& ToText)
{
    if (!mail::writeFrameFactory()) {
        DebugTrace(QStringLiteral("TLxMessage.OpenForWriting: no compose frame to write the message in"));
        return;
    }
    // Holds the wait cursor until the function returns, which includes starting the load.
    const mail::HourglassCursor hourglass;
    auto* window = new TWriteForm;
    mail::WriteFrame* frame = mail::writeFrameFactory()(window);
    window->setCentralWidget(frame->Widget());
    window->setWindowTitle(subject());
    frame->Widget()->setAcceptDrops(true);
    frame->SetMailClientUser(User);

    // The fields as they are before the frame loads the message.
    const bool toEmpty = frame->MoTo()->toPlainText().isEmpty();
    const bool ccEmpty = frame->MoCC()->toPlainText().isEmpty();
    switch (Mode) {
    case 0:
        window->setWindowTitle(_("New Message"));
        // ToText is used in this mode only, and the compose frame's LoadMessage leaves it in
        // place.
        if (!ToText.isEmpty())
            frame->MoTo()->setPlainText(ToText);
        window->SetActiveControl(frame->MoTo());
        break;
    // The title stays the message's own subject here, as set above.
    case 1:
        window->SetActiveControl(toEmpty ? static_cast<QWidget*>(frame->MoTo()) : frame->MoMessage());
        break;
    case 2:
        window->setWindowTitle(_("Reply Message"));
        window->SetActiveControl(frame->MoMessage());
        break;
    case 3:
        window->setWindowTitle(_("Reply Message"));
        window->SetActiveControl(toEmpty && ccEmpty ? static_cast<QWidget*>(frame->MoTo()) : frame->MoMessage());
        break;
    case 4:
        window->setWindowTitle(_("Forward Message"));
        window->SetActiveControl(frame->MoTo());
        break;
    default:
        break;
    }

    // Set before LoadMessage and show(): a failed download closes the window from within the frame
    // and then needs the close handlers, and OnShow would miss the first showing.
    window->OnCloseQuery = [frame] { return frame->OnParentCloseQueryEvent(); };
    window->OnClose = [frame] { frame->OnParentClose(); };
    window->OnShow = [frame] { frame->AcSetCoherentMarginExecute(); };
    frame->LoadMessage(this, Mode);
    window->show();
}
