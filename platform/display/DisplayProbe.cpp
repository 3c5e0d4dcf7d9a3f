#include "platform/display/DisplayProbe.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::display {

bool x11Answers(std::chrono::milliseconds timeout)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // xcb_connect blocks for as long as a server that took the connection keeps silent: it runs on a thread of its
    // own, which is left behind when it does not end in time.
    struct Attempt
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        bool answered = false;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool answered = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        const std::lock_guard<std::mutex> guard(attempt->lock);
        attempt->done = true;
        attempt->answered = answered;
        attempt->ended.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(attempt->lock);
    attempt->ended.wait_for(guard, timeout, [&] { return attempt->done; });
    return attempt->answered;
}

bool waylandAnswers()
{
    QByteArray path = qgetenv("WAYLAND_DISPLAY");
    if (path.isEmpty())
        return false;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + path;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A connect to a local socket does not wait: it is taken, or refused because nobody listens.
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answered;
}

DisplayKind probeDisplay(std::chrono::milliseconds timeout)
{
    if (x11Answers(timeout))
        return DisplayKind::X11;
    if (waylandAnswers())
        return DisplayKind::Wayland;
    return DisplayKind::None;
}

} // namespace platform::display
