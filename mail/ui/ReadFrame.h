#pragma once

class QWidget;
class TLxMailClientUser;
class TLxMessage;

namespace mail {

// What the opener of a reading window uses of the reading frame that fills it. The frame is a widget owned by the
// window; it counts itself among the readers of the message it shows (TLxMessage::SetReaderCount) and lets go
// when it is freed.
class ReadFrame
{
public:
    virtual ~ReadFrame() = default;

    // The frame as a widget.
    virtual QWidget* Widget() = 0;
    virtual void SetMailClientUser(TLxMailClientUser* User) = 0;
    // The view of the message's body, which has the focus when the window opens.
    virtual QWidget* HVRead() = 0;
    // Whether the window may close now (a frame busy showing its message keeps it open).
    virtual bool OnParentCloseQueryEvent() { return true; }
    // The window's close was accepted.
    virtual void OnParentClose() = 0;
    virtual void ShowMessage(TLxMessage* Message) = 0;
};

} // namespace mail
