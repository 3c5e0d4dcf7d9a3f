#include "platform/crypto/orvancrypt/ControlSession.h"

#include "platform/crypto/orvancrypt/PassiveReplyRewriter.h"
#include "platform/crypto/orvancrypt/RelayCounters.h"
#include "platform/crypto/orvancrypt/StreamRelay.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <thread>

namespace orvancrypt {

namespace {

constexpr int connectTimeoutMs = 30 * 1000;
// How long an announced data port waits for the client; a client that does not come has given up the transfer.
constexpr int dataAcceptTimeoutMs = 60 * 1000;

// Readable once the control session has ended; shared with the data listeners it started.
class SessionEnd
{
public:
    SessionEnd()
        : m_fd(::eventfd(0, EFD_CLOEXEC))
    {
    }
    ~SessionEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    int fd() const { return m_fd; }
    void signal()
    {
        const eventfd_t one = 1;
        if (m_fd >= 0)
            ::eventfd_write(m_fd, one);
    }

private:
    int m_fd;
};

void relayDataConnection(Socket listener, Endpoint server, std::shared_ptr<SessionEnd> sessionEnd)
{
    Socket client = listener.acceptOne(dataAcceptTimeoutMs, sessionEnd->fd());
    listener.close();
    sessionEnd.reset();
    if (!client.isValid())
        return;
    Socket upstream = Socket::connectTo({ server }, connectTimeoutMs);
    if (!upstream.isValid())
        return;
    ++RelayCounters::instance().dataConnections;
    relayStreams(std::move(client), std::move(upstream), nullptr);
}

} // namespace

ControlSession::ControlSession(Socket client, std::vector<Endpoint> server)
    : m_client(std::move(client))
    , m_server(std::move(server))
{
}

void ControlSession::run()
{
    Socket upstream = Socket::connectTo(m_server, connectTimeoutMs);
    Endpoint serverAddress;
    if (!upstream.isValid() || !upstream.peer(&serverAddress))
        return;
    ++RelayCounters::instance().controlConnections;
    m_client.setNoDelay();
    upstream.setNoDelay();

    const auto sessionEnd = std::make_shared<SessionEnd>();
    // The data connection goes to the host this control connection reached, whatever address the reply named:
    // a server behind a gateway names addresses the client cannot reach.
    PassiveReplyRewriter rewriter([&serverAddress, &sessionEnd](int serverPort) {
        Socket listener = Socket::listenOnLoopback();
        const int localPort = listener.isValid() ? listener.localPort() : -1;
        if (localPort <= 0)
            return -1;
        Endpoint dataAddress = serverAddress;
        dataAddress.setPort(serverPort);
        try {
            std::thread(relayDataConnection, std::move(listener), dataAddress, sessionEnd).detach();
        } catch (const std::system_error&) {
            return -1;
        }
        return localPort;
    });
    relayStreams(std::move(m_client), std::move(upstream), &rewriter);
    sessionEnd->signal();
}

} // namespace orvancrypt
