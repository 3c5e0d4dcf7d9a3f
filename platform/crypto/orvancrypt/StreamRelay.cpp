#include "platform/crypto/orvancrypt/StreamRelay.h"

#include "platform/crypto/orvancrypt/RelayCounters.h"
#include "platform/crypto/orvancrypt/StreamFilter.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace orvancrypt {

namespace {

    constexpr size_t chunkSize = 256 * 1024;

    // One direction: bytes read from one socket wait in the buffer until the other socket has taken them all.
    struct Direction
    {
        int from;
        int to;
        StreamFilter* filter;
        std::atomic<long long>& carried;
        std::vector<char> buffer = std::vector<char>(chunkSize);
        size_t begin = 0;
        size_t end = 0;

        bool pending() const { return begin < end; }

        void store(const std::string& bytes)
        {
            if (bytes.size() > buffer.size())
                buffer.resize(bytes.size());
            std::memcpy(buffer.data(), bytes.data(), bytes.size());
            begin = 0;
            end = bytes.size();
        }
    };

    enum class Step { Carried, Ended, Failed };

    bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

    Step readFrom(Direction& direction)
    {
        ssize_t received;
        if (!direction.filter) {
            received = ::recv(direction.from, direction.buffer.data(), direction.buffer.size(), 0);
            if (received > 0) {
                direction.begin = 0;
                direction.end = static_cast<size_t>(received);
            }
        } else {
            char bytes[16 * 1024];
            received = ::recv(direction.from, bytes, sizeof bytes, 0);
            const int error = errno;
            std::string out;
            if (received > 0)
                direction.filter->feed(std::string_view(bytes, static_cast<size_t>(received)), out);
            else if (received == 0 || !transient(error))
                direction.filter->finish(out);
            direction.store(out);
            errno = error;
        }
        if (received > 0)
            return Step::Carried;
        if (received == 0)
            return Step::Ended;
        return transient(errno) ? Step::Carried : Step::Ended;
    }

    Step writeTo(Direction& direction)
    {
        const ssize_t sent = ::send(direction.to, direction.buffer.data() + direction.begin,
                                    direction.end - direction.begin, MSG_NOSIGNAL);
        if (sent < 0)
            return transient(errno) ? Step::Carried : Step::Failed;
        direction.begin += static_cast<size_t>(sent);
        direction.carried += sent;
        return Step::Carried;
    }

} // namespace

void relayStreams(Socket client, Socket server, StreamFilter* serverToClient)
{
    RelayCounters& counters = RelayCounters::instance();
    ++counters.openConnections;
    if (client.setNonBlocking() && server.setNonBlocking()) {
        Direction directions[2] = {
            { client.fd(), server.fd(), nullptr, counters.bytesToServer },
            { server.fd(), client.fd(), serverToClient, counters.bytesToClient },
        };
        // Once either side has closed, nothing more is read; what is buffered still goes out.
        bool closing = false;
        bool failed = false;
        while (!failed) {
            pollfd sockets[2] = { { client.fd(), 0, 0 }, { server.fd(), 0, 0 } };
            const auto slot = [&](int fd) -> pollfd& { return fd == client.fd() ? sockets[0] : sockets[1]; };
            for (const Direction& direction : directions) {
                if (direction.pending())
                    slot(direction.to).events |= POLLOUT;
                else if (!closing)
                    slot(direction.from).events |= POLLIN;
            }
            if (!sockets[0].events && !sockets[1].events)
                break;
            // A socket that is not waited on must not wake the loop with its hang-up over and over.
            for (pollfd& socket : sockets) {
                if (!socket.events)
                    socket.fd = -1;
            }
            if (::poll(sockets, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (Direction& direction : directions) {
                const short fromEvents = slot(direction.from).revents;
                const short toEvents = slot(direction.to).revents;
                if (direction.pending()) {
                    if ((toEvents & (POLLOUT | POLLERR | POLLHUP)) && writeTo(direction) == Step::Failed)
                        failed = true;
                } else if (!closing && (fromEvents & (POLLIN | POLLERR | POLLHUP))) {
                    if (readFrom(direction) == Step::Ended)
                        closing = true;
                }
            }
        }
    }
    ::shutdown(client.fd(), SHUT_RDWR);
    ::shutdown(server.fd(), SHUT_RDWR);
    client.close();
    server.close();
    --counters.openConnections;
}

} // namespace orvancrypt
