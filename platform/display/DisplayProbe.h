#pragma once

#include <chrono>

namespace platform::display {

enum class DisplayKind {
    None, // nothing answers: a program must run without windows
    X11,
    Wayland,
};

// Which display answers, by trying it rather than by trusting the environment: a DISPLAY or WAYLAND_DISPLAY left
// from a session that has ended (a scheduled start after logout) names a display that no longer answers, and a
// program that builds a QApplication on it is aborted by Qt before it can log anything.
//
// X11: a whole connection to the server DISPLAY names, with the user's authority, as Qt makes it. Wayland: a
// connection to the socket WAYLAND_DISPLAY names (below XDG_RUNTIME_DIR unless absolute). The first that answers
// wins, X11 first (only X11 places windows where asked). A server that accepts but does not answer within timeout
// counts as none; the attempt is then left to end on its own thread.
//
// Plain C++ on Qt Core's environment access; any thread, no application object needed.
DisplayKind probeDisplay(std::chrono::milliseconds timeout = std::chrono::seconds(5));

bool x11Answers(std::chrono::milliseconds timeout);
bool waylandAnswers();

} // namespace platform::display
