// Throughput of the stand-in proxy relay: 1 GiB fetched (RETR) and stored (STOR) in passive mode, once directly
// from the service emulator and once through the relay, in the same run. The relay should reach at least 95% of
// the direct rate. The emulator serves a sparse file, so the disk does not set the pace of the fetch.

#include "platform/crypto/orvancrypt/orvancrypt.h"
#include "tests/support/FtpFixtureServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long long fileSize = 1LL << 30;

int ports[2]; // [0]: the emulator itself, [1]: the relay in front of it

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

// A minimal blocking FTP client: enough for a login and passive transfers.
class Control
{
public:
    explicit Control(int port)
        : m_fd(connectLocal(port))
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
        for (;;) {
            const size_t end = m_buffer.find("\r\n");
            if (end != std::string::npos) {
                const std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 2);
                if (line.size() >= 4 && line[3] == ' ')
                    return line;
                continue;
            }
            char bytes[4096];
            const ssize_t received = ::recv(m_fd, bytes, sizeof bytes, 0);
            if (received <= 0)
                return {};
            m_buffer.append(bytes, static_cast<size_t>(received));
        }
    }

    std::string command(const std::string& line)
    {
        const std::string text = line + "\r\n";
        if (::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
            return {};
        return reply();
    }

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
    std::string m_buffer;
};

void fetch(benchmark::State& state)
{
    Control control(ports[state.range(0)]);
    if (!control.login()) {
        state.SkipWithError("login failed");
        return;
    }
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int data = control.passive();
        if (data < 0 || !control.command("RETR big.bin").starts_with("1")) {
            state.SkipWithError("RETR refused");
            return;
        }
        long long total = 0;
        for (ssize_t received; (received = ::recv(data, buffer.data(), buffer.size(), 0)) > 0;)
            total += received;
        ::close(data);
        if (total != fileSize || !control.reply().starts_with("226")) {
            state.SkipWithError("RETR incomplete");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void store(benchmark::State& state)
{
    Control control(ports[state.range(0)]);
    if (!control.login()) {
        state.SkipWithError("login failed");
        return;
    }
    const std::vector<char> buffer(1 << 20, 'x');
    for (auto _ : state) {
        const int data = control.passive();
        if (data < 0 || !control.command("STOR stored.bin").starts_with("1")) {
            state.SkipWithError("STOR refused");
            return;
        }
        bool sent = true;
        for (long long total = 0; sent && total < fileSize; total += static_cast<long long>(buffer.size()))
            sent = ::send(data, buffer.data(), buffer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(buffer.size());
        ::close(data);
        if (!sent || !control.reply().starts_with("226")) {
            state.SkipWithError("STOR incomplete");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

} // namespace

BENCHMARK(fetch)->ArgName("relay")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(store)->ArgName("relay")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    testsupport::FtpFixtureServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    QFile file(QDir(server.homePath()).filePath(QStringLiteral("big.bin")));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(fileSize)) {
        std::fprintf(stderr, "cannot make the test file\n");
        return 1;
    }
    file.close();
    ports[0] = server.port();
    ports[1] = startorvancrypt(("127.0.0.1:" + std::to_string(server.port())).c_str(), 0, 0);
    if (ports[1] <= 0) {
        std::fprintf(stderr, "the relay did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
