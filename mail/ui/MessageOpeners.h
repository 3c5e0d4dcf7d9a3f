#pragma once

#include <functional>

class QWidget;
class TLxMailClientUser;
class TLxMessage;

namespace mail {

class ReadFrame;
class WriteFrame;

// How TLxMessage::OpenForReading and OpenForWriting get their frames: each factory makes a frame as a child of
// the window it is given. The reading and compose frames register them when the mail client starts; until then
// an opener traces that it cannot open the window and does nothing.
using ReadFrameFactory = std::function<ReadFrame*(QWidget* Window)>;
using WriteFrameFactory = std::function<WriteFrame*(QWidget* Window)>;
void SetReadFrameFactory(ReadFrameFactory Factory);
void SetWriteFrameFactory(WriteFrameFactory Factory);

// How a message opened for reading has its new flags stored on the server: the user's IMAP session stores them.
// The outcome is not looked at: the reading window opens either way.
using FlagStore = std::function<void(TLxMailClientUser* User, TLxMessage& Message)>;
void SetFlagStore(FlagStore Store);

} // namespace mail
