#pragma once

#include <QStringList>

#include <functional>

class TSplash;

namespace client {

// What a test or a benchmark puts in place of the program's own: an empty member keeps the program's.
struct StartSeams
{
    // Whether no other client runs; the program asks the process list (IsFirstInstance).
    std::function<bool()> FirstInstance;
    // Holds the shown splash up; the program's is holdSplash for 3500 ms.
    std::function<void(TSplash&)> SplashWait;
};

// Holds the shown splash up for Milliseconds: events run, so the splash paints, but input waits until afterwards.
void holdSplash(TSplash& Splash, int Milliseconds);

} // namespace client

// The client's program block, from the command line to the end of its event loop; returns the exit code, 0 also
// when the user cancelled the language question or the program was asked to end during the start. Arguments are
// the program's arguments without its own name. Runs on the main thread with the application object, the client's
// ProgramObjects and a dialog service in place, and leaves them as it found them apart from the language switched,
// the proxy started and the application no longer quitting with its last window; it never ends the process itself.
//
// In order: the command line; the language (asked at the first start, and stored); the proxy; the splash when it
// is a plain interactive start of the first client; the data and skin modules; the main window with the help,
// server-copy and reconnect windows it owns; with "/open" the login from the shortcut file (the main window stays
// hidden, and is closed when that fails), else the main window shown; the event loop, which ends when the main
// window is closed; the main window freed.
int RunClientProgram(const QStringList& Arguments, const client::StartSeams& Seams = {});
