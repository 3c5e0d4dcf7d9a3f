#include "platform/crypto/orvancrypt/RelayServer.h"

#include "platform/crypto/orvancrypt/ControlSession.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

namespace orvancrypt {

namespace {

// Out of descriptors or memory: accepting again at once would spin, so the next try waits a little.
constexpr int exhaustedRetryMs = 100;

void serveSession(Socket client, std::vector<Endpoint> server)
{
    ControlSession(std::move(client), std::move(server)).run();
}

void acceptLoop(Socket listener, std::vector<Endpoint> server)
{
    // The relay runs inside the program that loaded it, and splice(2) into a socket the peer has reset raises
    // SIGPIPE, which would end that program. Blocked here, the signal stays away from every relay thread (they
    // all start from this one and inherit the mask); the call then only fails with EPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        Socket client(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.isValid()) {
            if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK)
                return;
            // Anything else concerns the one connection being accepted (or passes).
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                ::poll(nullptr, 0, exhaustedRetryMs);
            continue;
        }
        try {
            std::thread(serveSession, std::move(client), server).detach();
        } catch (const std::system_error&) {
            // The client sees its connection closed, as when the server is unreachable.
        }
    }
}

} // namespace

int RelayServer::start(std::vector<Endpoint> server)
{
    Socket listener = Socket::listenOnLoopback();
    const int port = listener.isValid() ? listener.localPort() : -1;
    if (port <= 0)
        return -1;
    try {
        std::thread(acceptLoop, std::move(listener), std::move(server)).detach();
    } catch (const std::system_error&) {
        return -1;
    }
    return port;
}

} // namespace orvancrypt
