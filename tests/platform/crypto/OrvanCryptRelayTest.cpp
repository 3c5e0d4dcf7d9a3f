/*
 * Runs the real relay library between a client and a server on the loopback address.
 * startOrvanCrypt takes the server's address and returns the local port on which the relay accepts
 * clients, or a negative number on failure. The transfer tests put Python's ftplib in front and an
 * FTP emulator behind; the connection tests hold both ends as plain sockets, to see how closing,
 * half-closing and resetting pass through. The relay and its counters live in this process and
 * outlast a single test, so the transfer test compares counters before and after.
 */
#include "platform/crypto/OrvanCryptLoader.h"
#include "platform/crypto/orvancrypt/orvancrypt.h"
#include "tests/support/EventWait.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <chrono>
#include <memory>

using platform::crypto::startOrvanCrypt;
using testsupport::readFile;

namespace {

// The loader gets this folder, while relayCounters() builds its path from the same macro; both
// must name the same library, or the counters read would not be those of the running relay.
const QString relayFolder = QStringLiteral(ORVANCRYPT_DIR);

// The counters of the relay library the loader loaded (the same path gives the same library).
orvancrypt_counters relayCounters()
{
    orvancrypt_counters counters {};
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so before the first start
    // the counters stay zero. The dlclose below gives back just the reference taken here.
    void* library = ::dlopen(ORVANCRYPT_DIR "/liborvancrypt.so", RTLD_NOW | RTLD_NOLOAD);
    if (library) {
        reinterpret_cast<void (*)(orvancrypt_counters*)>(::dlsym(library, "orvancrypt_stats"))(&counters);
        ::dlclose(library);
    }
    return counters;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Fills whole 32-bit words, so size must be a multiple of 4, or the last bytes stay
    // uninitialized. The smaller case, 65 536 bytes, makes 16 384 words.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// An FTP client that is not ours: Python's ftplib, in passive mode, stores a file and fetches it back.
const char* const storeAndFetch = R"(
import ftplib, sys
port, upload, download = int(sys.argv[1]), sys.argv[2], sys.argv[3]
ftp = ftplib.FTP()
ftp.connect('127.0.0.1', port, timeout=60)
ftp.login('alice', 'secret')
ftp.set_pasv(True)
with open(upload, 'rb') as f:
    ftp.storbinary('STOR big.bin', f)
with open(download, 'wb') as f:
    ftp.retrbinary('RETR big.bin', f.write)
ftp.quit()
)";

// Stores part of a file and then resets the data connection, the way a client aborts an upload; prints the
// server's reply to STOR.
const char* const abortedStore = R"(
import ftplib, socket, struct, sys
ftp = ftplib.FTP()
ftp.connect('127.0.0.1', int(sys.argv[1]), timeout=60)
ftp.login('alice', 'secret')
conn = ftp.transfercmd('STOR cut.bin')
conn.sendall(bytes(256 * 1024))
conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
conn.close()
print(ftp.getmultiline())
)";

// Waits until the socket has something to read, then reads once without Qt: 0 for an orderly end, -errno for
// a failure, else the count of bytes read.
ssize_t rawRead(int fd)
{
    pollfd socket { fd, POLLIN, 0 };
    if (::poll(&socket, 1, 10000) != 1)
        return -ETIMEDOUT;
    // One read takes at most 64 bytes; the messages sent in these tests have 10 bytes or fewer.
    char byte[64];
    const ssize_t received = ::recv(fd, byte, sizeof byte, 0);
    return received < 0 ? -errno : received;
}

void resetAndClose(QTcpSocket& socket)
{
    // Lingering switched on with a time of 0 makes the close send a reset instead of an orderly
    // end. It must be set before abort(), which closes the descriptor.
    const linger immediate { 1, 0 };
    ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    socket.abort();
}

} // namespace

TEST(RelayAbortedUpload, IsAnsweredAsAFailure)
{
    testsupport::FtpFixtureServer server({}, testsupport::Emulator::Shared);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const int relayPort = startOrvanCrypt(relayFolder, "127.0.0.1:" + QByteArray::number(server.port()), 0, 0);
    ASSERT_GT(relayPort, 0);
    QProcess client;
    client.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromUtf8(abortedStore), QString::number(relayPort) });
    ASSERT_TRUE(client.waitForFinished(60000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    const QByteArray reply = client.readAllStandardOutput();
    // Had the relay turned the client's reset into an orderly end, the server would take the cut
    // file as complete and answer 2xx.
    EXPECT_TRUE(reply.startsWith('4') || reply.startsWith('5')) << reply.toStdString();
}

struct TransferCase : NamedCase
{
    qsizetype size;
    QJsonObject config;
};

class RelayTransfer : public ::testing::TestWithParam<TransferCase>
{
};

TEST_P(RelayTransfer, CarriesControlAndDataConnectionsUnchanged)
{
    // An emulator of its own: resetting the shared one would close earlier tests' connections while this one
    // counts the relay's.
    testsupport::FtpFixtureServer server(GetParam().config);
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QByteArray target = "127.0.0.1:" + QByteArray::number(server.port());
    const int relayPort = startOrvanCrypt(relayFolder, target, 0, 0);
    ASSERT_GT(relayPort, 0);
    // Read after the start, when the library is sure to be loaded. The counts include earlier
    // tests, so just the differences mean something.
    const orvancrypt_counters before = relayCounters();

    QTemporaryDir folder;
    const QByteArray content = randomBytes(GetParam().size);
    const QString upload = folder.filePath(QStringLiteral("up.bin"));
    const QString download = folder.filePath(QStringLiteral("down.bin"));
    {
        // The block closes the file, and so flushes it, before the client opens it.
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    QProcess client;
    client.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromUtf8(storeAndFetch), QString::number(relayPort), upload, download });
    ASSERT_TRUE(client.waitForFinished(100000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of content, as
    // EXPECT_EQ would.
    EXPECT_TRUE(readFile(QDir(server.homePath()).filePath(QStringLiteral("big.bin"))) == content);
    EXPECT_TRUE(readFile(download) == content);

    const QStringList lines = server.commandLines(QStringLiteral("alice"));
    // ftplib sends one PASV for each transfer, here STOR and RETR, which also makes the two data
    // connections counted below.
    EXPECT_EQ(lines.count(QStringLiteral("PASV")), 2) << lines.join(QLatin1Char('|')).toStdString();
    // The client's exit does not mean the relay has finished closing its connections, so the final
    // counters are read once the open ones are back to the starting number.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return relayCounters().open_connections == before.open_connections; }, std::chrono::seconds(10)));
    const orvancrypt_counters after = relayCounters();
    EXPECT_EQ(after.control_connections - before.control_connections, 1);
    EXPECT_EQ(after.data_connections - before.data_connections, 2);
    EXPECT_GE(after.bytes_to_server - before.bytes_to_server, content.size());
    EXPECT_GE(after.bytes_to_client - before.bytes_to_client, content.size());
}

INSTANTIATE_TEST_SUITE_P(Transfers, RelayTransfer,
    ::testing::Values(
        // A large file both ways: nothing lost, reordered or held whole.
        TransferCase { "fifty_megabytes", 50 * 1024 * 1024, QJsonObject() },
        // The data connection goes where the control connection went, not to the address the reply names.
        TransferCase { "announced_address_ignored", 64 * 1024,
            QJsonObject { { QStringLiteral("pasv_address"), QStringLiteral("127.0.0.2") } } }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Holds both ends of one relayed connection: m_client talks to the relay, and m_serverSide is the
// socket the relay opened to m_server. A failed ASSERT in SetUp skips the test body, so the tests
// can rely on both being connected.
class RelayConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost));
        m_relayPort = startOrvanCrypt(relayFolder, "127.0.0.1:" + QByteArray::number(m_server.serverPort()), 0, 0);
        ASSERT_GT(m_relayPort, 0);
        m_client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_relayPort));
        ASSERT_TRUE(m_client.waitForConnected(10000));
        ASSERT_TRUE(m_server.waitForNewConnection(10000));
        m_serverSide.reset(m_server.nextPendingConnection());
        // The QTcpServer is the parent of the sockets it hands out; detaching this one leaves the
        // unique_ptr as its sole owner.
        m_serverSide->setParent(nullptr);
    }

    static QByteArray readUntilClosed(QTcpSocket& socket)
    {
        QByteArray received;
        // Ends on a disconnect or after 10 seconds without data, so callers check the state to
        // tell the two apart. The last readAll() takes bytes still buffered when the connection
        // closed.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
            received += socket.readAll();
        return received + socket.readAll();
    }

    QTcpServer m_server;
    int m_relayPort = 0;
    QTcpSocket m_client;
    std::unique_ptr<QTcpSocket> m_serverSide;
};

TEST_F(RelayConnection, ClientClosingClosesTheServerSide)
{
    m_client.write("QUIT\r\n");
    ASSERT_TRUE(m_client.waitForBytesWritten(10000));
    // With the bytes already written, this closes at once and needs no event loop.
    m_client.disconnectFromHost();
    EXPECT_EQ(readUntilClosed(*m_serverSide), QByteArray("QUIT\r\n"));
    EXPECT_EQ(m_serverSide->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(RelayConnection, ServerClosingClosesTheClientSide)
{
    m_serverSide->write("221 Goodbye.\r\n");
    ASSERT_TRUE(m_serverSide->waitForBytesWritten(10000));
    m_serverSide->disconnectFromHost();
    EXPECT_EQ(readUntilClosed(m_client), QByteArray("221 Goodbye.\r\n"));
    EXPECT_EQ(m_client.state(), QAbstractSocket::UnconnectedState);
}

// A reset on either side reaches the other side as a reset, never as the end of a complete stream.
class RelayReset : public RelayConnection, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RelayReset, ReachesTheOtherSideAsAReset)
{
    QTcpSocket& resetting = GetParam() ? m_client : *m_serverSide;
    QTcpSocket& other = GetParam() ? *m_serverSide : m_client;
    resetting.write("partial\r\n");
    ASSERT_TRUE(resetting.waitForBytesWritten(10000));
    // Reads the 9 bytes before the reset is sent, since a reset may discard data not yet read. It
    // also shows that the relay carries this direction.
    ASSERT_EQ(rawRead(static_cast<int>(other.socketDescriptor())), 9);
    resetAndClose(resetting);
    EXPECT_EQ(rawRead(static_cast<int>(other.socketDescriptor())), -ECONNRESET);
}

INSTANTIATE_TEST_SUITE_P(Sides, RelayReset, ::testing::Values(true, false),
    [](const auto& instance) { return std::string(instance.param ? "client_resets" : "server_resets"); });

// After one side's orderly end the other direction goes on until it ends too.
TEST_F(RelayConnection, HalfClosedConnectionStillCarriesTheOtherWay)
{
    m_client.write("STOR x\r\n");
    ASSERT_TRUE(m_client.waitForBytesWritten(10000));
    ::shutdown(static_cast<int>(m_client.socketDescriptor()), SHUT_WR);
    // The descriptors are used directly because a QTcpSocket that sees the peer's end closes
    // itself, which would cut off the direction still open.
    const int serverFd = static_cast<int>(m_serverSide->socketDescriptor());
    ASSERT_EQ(rawRead(serverFd), 8);
    ASSERT_EQ(rawRead(serverFd), 0);
    // MSG_NOSIGNAL turns a send on a broken connection into an error for the ASSERT; without it
    // SIGPIPE would end the test program.
    ASSERT_EQ(::send(serverFd, "226 Done\r\n", 10, MSG_NOSIGNAL), 10);
    ::shutdown(serverFd, SHUT_WR);
    const int clientFd = static_cast<int>(m_client.socketDescriptor());
    EXPECT_EQ(rawRead(clientFd), 10);
    EXPECT_EQ(rawRead(clientFd), 0);
}

TEST(RelayStart, UnreachableServerClosesTheClient)
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        // The probe stops listening at the end of this block, which leaves a port number where
        // connections are refused.
        closedPort = probe.serverPort();
    }
    const int relayPort = startOrvanCrypt(relayFolder, "127.0.0.1:" + QByteArray::number(closedPort), 0, 0);
    // The start succeeds although nobody listens at the target; the failure shows when a client
    // connects.
    ASSERT_GT(relayPort, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(relayPort));
    ASSERT_TRUE(client.waitForConnected(10000));
    // The state is checked first because waitForDisconnected() returns false on a socket that is
    // already unconnected.
    EXPECT_TRUE(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(10000));
}

TEST(RelayStart, FailsForHostsItCannotReachAndRecordsItsArguments)
{
    // In turn: no host, a port below and one above the range 1 to 65535, an unclosed bracket, and
    // a name that does not resolve. The 7 and 1 differ from the zeros other tests pass, so finding
    // them below shows that failed starts record their arguments too.
    for (const char* host : { "", "127.0.0.1:0", "127.0.0.1:65536", "[::1", "no-such-host.invalid" })
        EXPECT_LT(startOrvanCrypt(relayFolder, host, 7, 1), 0) << host;
    const orvancrypt_counters counters = relayCounters();
    EXPECT_EQ(counters.last_port, 7);
    EXPECT_EQ(counters.last_flag, 1);
}
