// Throughput of the stand-in proxy relay: a file fetched (RETR) and stored (STOR) in passive mode, once directly
// from a fast FTP server and once through the relay, in turns within each iteration, so that both meet the machine
// in the same state. The relay should take at most 1.05 times as long as the direct transfer.
//
// The server is this benchmark's own: it serves bytes from memory and drops what it receives, so it is far faster
// than the service emulator, behind which the relay's cost would hide.
//
//   build-release/bench/relay_throughput_bench [--size_mib=N] [benchmark flags]
//
// The time is that of the relayed transfer; the counters give both rates, the ratio of the times (relay_ratio)
// and the CPU seconds of the whole process (server, relay and client) per transfer each way.

#include "platform/crypto/orvancrypt/orvancrypt.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

long long fileSize = 1LL << 30;
constexpr size_t chunk = 1 << 20;

int serverPort = 0;
int relayPort = 0;

int connectLocal(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A listening socket on loopback at a free port; the port goes to *port.
int listenLocal(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

bool sendAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool sendLine(int fd, const std::string& line)
{
    const std::string text = line + "\r\n";
    return sendAll(fd, text.data(), text.size());
}

// Lines of a control connection, CRLF removed; false once the peer has gone.
class LineReader
{
public:
    explicit LineReader(int fd)
        : m_fd(fd)
    {
    }

    bool next(std::string* line)
    {
        for (;;) {
            const size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                *line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                return true;
            }
            char bytes[4096];
            const ssize_t received = ::recv(m_fd, bytes, sizeof bytes, 0);
            if (received <= 0)
                return false;
            m_buffer.append(bytes, static_cast<size_t>(received));
        }
    }

private:
    int m_fd;
    std::string m_buffer;
};

// The fast server: any login, passive mode only; RETR of any name sends fileSize bytes from memory, STOR reads
// and drops what comes.
void serveControl(int control)
{
    LineReader reader(control);
    std::vector<char> buffer(chunk);
    int passive = -1;
    bool open = sendLine(control, "220 Ready.");
    for (std::string line; open && reader.next(&line);) {
        const std::string verb = line.substr(0, line.find(' '));
        if (verb == "USER") {
            open = sendLine(control, "331 Password.");
        } else if (verb == "PASS") {
            open = sendLine(control, "230 Logged in.");
        } else if (verb == "TYPE") {
            open = sendLine(control, "200 Type set.");
        } else if (verb == "PASV") {
            if (passive >= 0)
                ::close(passive);
            int port = 0;
            passive = listenLocal(&port);
            open = sendLine(control,
                "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256)
                    + ").");
        } else if ((verb == "RETR" || verb == "STOR") && passive >= 0) {
            const int data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(passive);
            passive = -1;
            bool complete = data >= 0 && sendLine(control, "150 Opening data connection.");
            if (verb == "RETR") {
                for (long long left = fileSize; complete && left > 0; left -= static_cast<long long>(chunk))
                    complete = sendAll(data, buffer.data(), static_cast<size_t>(std::min<long long>(left, chunk)));
            } else {
                ssize_t received;
                while (complete && (received = ::recv(data, buffer.data(), buffer.size(), 0)) > 0) { }
                complete = complete && received == 0;
            }
            if (data >= 0)
                ::close(data);
            open = sendLine(control, complete ? "226 Transfer complete." : "426 Transfer aborted.");
        } else if (verb == "QUIT") {
            sendLine(control, "221 Goodbye.");
            break;
        } else {
            open = sendLine(control, "502 Not here.");
        }
    }
    if (passive >= 0)
        ::close(passive);
    ::close(control);
}

void serve(int listener)
{
    for (int control; (control = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
        std::thread(serveControl, control).detach();
}

// A minimal blocking FTP client: enough for a login and passive transfers.
class Control
{
public:
    explicit Control(int port)
        : m_fd(connectLocal(port))
        , m_reader(m_fd)
    {
    }
    ~Control()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The final line of the next reply; empty when the connection failed.
    std::string reply()
    {
        for (std::string line; m_reader.next(&line);) {
            if (line.size() >= 4 && line[3] == ' ')
                return line;
        }
        return {};
    }

    std::string command(const std::string& line) { return sendLine(m_fd, line) ? reply() : std::string(); }

    bool login()
    {
        return reply().starts_with("220") && command("USER alice").starts_with("331")
            && command("PASS secret").starts_with("230") && command("TYPE I").starts_with("200");
    }

    // Opens a passive data connection; -1 when that fails.
    int passive()
    {
        const std::string line = command("PASV");
        const size_t open = line.find('(');
        int numbers[6];
        if (!line.starts_with("227") || open == std::string::npos
            || std::sscanf(line.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &numbers[0], &numbers[1], &numbers[2],
                   &numbers[3], &numbers[4], &numbers[5])
                != 6)
            return -1;
        return connectLocal(numbers[4] * 256 + numbers[5]);
    }

private:
    int m_fd;
    LineReader m_reader;
};

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One whole transfer on a logged-in connection; empty, or what went wrong.
std::string fetchOnce(Control& control)
{
    static std::vector<char> buffer(chunk);
    const int data = control.passive();
    if (data < 0 || !control.command("RETR big.bin").starts_with("1"))
        return "RETR refused";
    long long total = 0;
    for (ssize_t received; (received = ::recv(data, buffer.data(), buffer.size(), 0)) > 0;)
        total += received;
    ::close(data);
    return total == fileSize && control.reply().starts_with("226") ? std::string() : "RETR incomplete";
}

std::string storeOnce(Control& control)
{
    static const std::vector<char> buffer(chunk, 'x');
    const int data = control.passive();
    if (data < 0 || !control.command("STOR stored.bin").starts_with("1"))
        return "STOR refused";
    bool sent = true;
    for (long long left = fileSize; sent && left > 0; left -= static_cast<long long>(chunk))
        sent = sendAll(data, buffer.data(), static_cast<size_t>(std::min<long long>(left, chunk)));
    ::close(data);
    return sent && control.reply().starts_with("226") ? std::string() : "STOR incomplete";
}

struct Timing
{
    double seconds = 0;
    double cpu = 0;
};

template <typename Transfer> std::string timed(Control& control, Transfer transfer, Timing* timing)
{
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::string error = transfer(control);
    timing->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing->cpu += cpuSeconds() - cpuBefore;
    return error;
}

template <typename Transfer> void compare(benchmark::State& state, Transfer transfer)
{
    Control direct(serverPort);
    Control relayed(relayPort);
    if (!direct.login() || !relayed.login()) {
        state.SkipWithError("login failed");
        return;
    }
    Timing directTiming;
    Timing relayTiming;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error = timed(direct, transfer, &directTiming);
        state.ResumeTiming();
        if (error.empty())
            error = timed(relayed, transfer, &relayTiming);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const double iterations = double(state.iterations());
    const double mib = double(fileSize) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["direct_MiBps"] = mib * iterations / directTiming.seconds;
    state.counters["relay_MiBps"] = mib * iterations / relayTiming.seconds;
    state.counters["relay_ratio"] = relayTiming.seconds / directTiming.seconds;
    state.counters["direct_cpu_s"] = directTiming.cpu / iterations;
    state.counters["relay_cpu_s"] = relayTiming.cpu / iterations;
}

void fetch(benchmark::State& state)
{
    compare(state, fetchOnce);
}

void store(benchmark::State& state)
{
    compare(state, storeOnce);
}

} // namespace

BENCHMARK(fetch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(store)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size_mib=", 11) == 0)
            fileSize = std::atoll(argv[i] + 11) << 20;
    }
    const int listener = listenLocal(&serverPort);
    if (listener < 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    std::thread(serve, listener).detach();
    relayPort = startorvancrypt(("127.0.0.1:" + std::to_string(serverPort)).c_str(), 0, 0);
    if (relayPort <= 0) {
        std::fprintf(stderr, "the relay did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
