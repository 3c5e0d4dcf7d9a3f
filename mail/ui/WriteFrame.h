#pragma once

#include <QtGlobal>

class QPlainTextEdit;
class QWidget;
class TLxMailClientUser;
class TLxMessage;

namespace mail {

// What the opener of a compose window uses of the compose frame that fills it. The frame is a widget owned by the
// window.
class WriteFrame
{
public:
    virtual ~WriteFrame() = default;

    // The frame as a widget.
    virtual QWidget* Widget() = 0;
    virtual void SetMailClientUser(TLxMailClientUser* User) = 0;
    // The recipients, one per line.
    virtual QPlainTextEdit* MoTo() = 0;
    virtual QPlainTextEdit* MoCC() = 0;
    // The message's body.
    virtual QWidget* MoMessage() = 0;
    // Whether the window may close now (the frame may ask the user about unsaved text).
    virtual bool OnParentCloseQueryEvent() = 0;
    // The window's close was accepted.
    virtual void OnParentClose() = 0;
    // The window was shown.
    virtual void AcSetCoherentMarginExecute() = 0;
    // Prepares the frame for Mode (0 new, 1 edit a draft, 2 reply, 3 reply to all, 4 forward) on Original.
    virtual void LoadMessage(TLxMessage* Original, quint8 Mode) = 0;
};

} // namespace mail
