#include "platform/crypto/orvancrypt/StreamRelay.h"

#include "platform/crypto/orvancrypt/RelayCounters.h"
#include "platform/crypto/orvancrypt/StreamFilter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace orvancrypt {

namespace {

// What a pipe between the two sockets may hold; the system may grant less.
constexpr int pipeCapacity = 1024 * 1024;
constexpr size_t filteredChunkSize = 16 * 1024;
constexpr int maxRoundsPerWakeUp = 64;

bool transient(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Idle: nothing could move without waiting.
enum class Step { Carried, Idle, Ended, Reset };

// A read of 0 is the peer's orderly end; any other failure means the connection was reset or broke.
Step readResult(ssize_t received, int error)
{
    if (received > 0)
        return Step::Carried;
    if (received == 0)
        return Step::Ended;
    return transient(error) ? Step::Idle : Step::Reset;
}

Step writeResult(ssize_t sent, int error)
{
    if (sent > 0)
        return Step::Carried;
    return sent == 0 || transient(error) ? Step::Idle : Step::Reset;
}

// Bytes not yet sent on in one direction.
class Buffer
{
public:
    virtual ~Buffer() = default;
    virtual bool pending() const = 0;
    virtual bool hasRoom() const = 0;
    // Reads what the source offers, up to the room left.
    virtual Step fill(int from) = 0;
    // Sends what it can; Reset when the destination refuses. Adds what went out to carried.
    virtual Step drain(int to, std::atomic<long long>& carried) = 0;
};

// Moves bytes through a pipe with splice(2): they never enter this process.
class PipeBuffer final : public Buffer
{
public:
    PipeBuffer()
    {
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
            return;
        }
        // The larger pipe lets one wake-up carry more; without it the default size still works.
        const int granted = ::fcntl(m_pipe[1], F_SETPIPE_SZ, pipeCapacity);
        m_capacity = granted > 0 ? static_cast<size_t>(granted) : 64 * 1024;
    }
    ~PipeBuffer() override
    {
        if (m_pipe[0] >= 0) {
            ::close(m_pipe[0]);
            ::close(m_pipe[1]);
        }
    }
    PipeBuffer(const PipeBuffer&) = delete;
    PipeBuffer& operator=(const PipeBuffer&) = delete;

    bool isValid() const { return m_pipe[0] >= 0; }
    bool pending() const override { return m_held > 0; }
    bool hasRoom() const override { return m_held < m_capacity; }

    Step fill(int from) override
    {
        const ssize_t moved
            = ::splice(from, nullptr, m_pipe[1], nullptr, m_capacity - m_held, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (moved > 0)
            m_held += static_cast<size_t>(moved);
        return readResult(moved, errno);
    }

    Step drain(int to, std::atomic<long long>& carried) override
    {
        const ssize_t moved = ::splice(m_pipe[0], nullptr, to, nullptr, m_held, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (moved > 0) {
            m_held -= static_cast<size_t>(moved);
            carried += moved;
        }
        return writeResult(moved, errno);
    }

private:
    int m_pipe[2] = { -1, -1 };
    size_t m_capacity = 0;
    size_t m_held = 0;
};

// Passes bytes through a filter that may rewrite them; only the small control stream goes this way.
class FilteredBuffer final : public Buffer
{
public:
    explicit FilteredBuffer(StreamFilter& filter)
        : m_filter(filter)
    {
    }

    bool pending() const override { return m_begin < m_bytes.size(); }
    bool hasRoom() const override { return !pending(); }

    Step fill(int from) override
    {
        char bytes[filteredChunkSize];
        const ssize_t received = ::recv(from, bytes, sizeof bytes, 0);
        const Step step = readResult(received, errno);
        m_bytes.clear();
        m_begin = 0;
        if (received > 0)
            m_filter.feed(std::string_view(bytes, static_cast<size_t>(received)), m_bytes);
        else if (step == Step::Ended)
            m_filter.finish(m_bytes);
        return step;
    }

    Step drain(int to, std::atomic<long long>& carried) override
    {
        const ssize_t sent = ::send(to, m_bytes.data() + m_begin, m_bytes.size() - m_begin, MSG_NOSIGNAL);
        if (sent > 0) {
            m_begin += static_cast<size_t>(sent);
            carried += sent;
        }
        return writeResult(sent, errno);
    }

private:
    StreamFilter& m_filter;
    std::string m_bytes;
    size_t m_begin = 0;
};

struct Direction
{
    int from;
    int to;
    Buffer& buffer;
    std::atomic<long long>& carried;
    // The source has ended in order; once the buffer is empty the destination is told the same.
    bool ended = false;
    bool shutDown = false;
};

// Closes at once with a reset: the peer must learn that the stream broke off, not that it ended.
void abortSocket(Socket& socket)
{
    const linger immediate { 1, 0 };
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    socket.close();
}

// Carries both directions until both have ended in order (true) or one side reset or broke (false).
bool carry(Direction (&directions)[2], int clientFd, int serverFd)
{
    for (;;) {
        pollfd sockets[2] = { { clientFd, 0, 0 }, { serverFd, 0, 0 } };
        const auto slot = [&](int fd) -> pollfd& { return fd == clientFd ? sockets[0] : sockets[1]; };
        for (const Direction& direction : directions) {
            if (direction.buffer.pending())
                slot(direction.to).events |= POLLOUT;
            if (!direction.ended && direction.buffer.hasRoom())
                slot(direction.from).events |= POLLIN;
        }
        if (directions[0].shutDown && directions[1].shutDown)
            return true;
        // A socket that is not waited on must not wake the loop with its hang-up over and over; a reset there
        // shows at the next read from it or write to it.
        for (pollfd& socket : sockets) {
            if (!socket.events)
                socket.fd = -1;
        }
        if (::poll(sockets, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (Direction& direction : directions) {
            const short fromEvents = slot(direction.from).revents;
            const short toEvents = slot(direction.to).revents;
            bool writable = toEvents & (POLLOUT | POLLERR | POLLHUP);
            bool readable = fromEvents & (POLLIN | POLLERR | POLLHUP);
            // Moves on while either end keeps up, instead of waiting once per chunk; bounded, so that the
            // other direction gets its turn.
            for (int round = 0; round < maxRoundsPerWakeUp && (writable || readable); ++round) {
                if (direction.buffer.pending()) {
                    const Step step = direction.buffer.drain(direction.to, direction.carried);
                    if (step == Step::Reset)
                        return false;
                    writable = step == Step::Carried;
                }
                if (!direction.ended && direction.buffer.hasRoom()) {
                    const Step step = direction.buffer.fill(direction.from);
                    if (step == Step::Reset)
                        return false;
                    direction.ended = step == Step::Ended;
                    readable = step == Step::Carried;
                    // A read just done makes bytes to send, worth trying at once.
                    writable = writable || readable;
                } else {
                    readable = false;
                }
            }
            if (direction.ended && !direction.buffer.pending() && !direction.shutDown) {
                ::shutdown(direction.to, SHUT_WR);
                direction.shutDown = true;
            }
        }
    }
}

} // namespace

void relayStreams(Socket client, Socket server, StreamFilter* serverToClient)
{
    RelayCounters& counters = RelayCounters::instance();
    ++counters.openConnections;
    PipeBuffer toServer;
    PipeBuffer toClient;
    std::optional<FilteredBuffer> filtered;
    if (serverToClient)
        filtered.emplace(*serverToClient);
    bool ended = false;
    if (client.setNonBlocking() && server.setNonBlocking() && toServer.isValid() && toClient.isValid()) {
        Direction directions[2] = {
            { client.fd(), server.fd(), toServer, counters.bytesToServer },
            { server.fd(), client.fd(), filtered ? static_cast<Buffer&>(*filtered) : toClient, counters.bytesToClient },
        };
        ended = carry(directions, client.fd(), server.fd());
    }
    if (ended) {
        client.close();
        server.close();
    } else {
        abortSocket(client);
        abortSocket(server);
    }
    --counters.openConnections;
}

} // namespace orvancrypt
