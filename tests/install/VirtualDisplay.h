#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace installtest {

// A private X server (Xvfb) for a test that runs installed programs as real processes with their windows, and the
// X tools (xdotool, xwd) that find, press and picture those windows.
//
// Contract: a test constructs it on its main thread and calls start(), which blocks until the server has chosen a
// free display or 15 s have passed; on failure errorString() holds the reason and the server's output. The
// destructor stops the server by its own process id.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool start();
    QString errorString() const { return m_error; }

    // Base with DISPLAY naming this server and the X11 window system chosen; nothing of Wayland.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // The visible windows of that X11 class, oldest first, waited for until count of them show or the deadline
    // passes.
    QStringList waitForWindows(const QString& windowClass, int count, std::chrono::seconds deadline) const;
    // Clicks into the window at x, y (relative to it), which activates it without a window manager.
    bool click(const QString& window, int x, int y) const;
    bool key(const QString& keyName) const;
    // Saves a picture of the window as PNG once the window has painted more than one colour (a window that is
    // mapped but not yet painted pictures black), waiting for that until the deadline passes; false when it never
    // did or a tool failed.
    bool saveWindow(const QString& window, const QString& pngFile, std::chrono::seconds deadline) const;

private:
    // Runs an X tool on this display; its standard output, or nothing when it failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) const;

    QProcess m_server;
    QString m_display;
    QString m_error;
};

} // namespace installtest
