#pragma once

#include <QtGlobal>

namespace testsupport {

// A sound card for the audio tests, with no sound server: a GStreamer audio sink of the desktop sinks' own kind (a
// ring buffer that a thread of the sink keeps emptying into the device), which plays in real time and counts the
// bytes it is given. Installed, it ranks above every other audio sink, so that the desktop output
// ("autoaudiosink") picks it. Any thread.
class TestSoundCard
{
public:
    // Registers the sink with GStreamer once per process (starting GStreamer when needed); false when that fails.
    static bool install();
    // Bytes written into the card since the process started, silence included.
    static qint64 bytesWritten();
};

} // namespace testsupport
