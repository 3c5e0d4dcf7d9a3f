#include "platform/imap/ImapClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace {

using platform::imap::ImapClient;
using namespace std::chrono_literals;

// A one-connection line server that plays a script: wait for a client line, send bytes, close, or stay silent
// until the test ends. It records every line the client sent. (Small on purpose: the exact-bytes IMAP cases
// need no more.)
class ScriptServer
{
public:
    struct Expect
    {
    };
    struct Send
    {
        QByteArray bytes;
    };
    struct Close
    {
    };
    using Step = std::variant<Expect, Send, Close>;

    explicit ScriptServer(std::vector<Step> script)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen";
        m_port = ntohs(address.sin_port);
        if (::pipe2(m_stop, O_CLOEXEC) != 0)
            ADD_FAILURE() << "cannot make a pipe";
        m_thread = std::thread([this, script = std::move(script)] { play(script); });
    }
    ~ScriptServer()
    {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(m_stop[1], &byte, 1);
        m_thread.join();
        ::close(m_listener);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }

    quint16 port() const { return m_port; }
    QList<QByteArray> received() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    // False when the test ended first.
    bool waitReadable(int fd)
    {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_stop[0], POLLIN, 0 } };
        return ::poll(fds, 2, -1) > 0 && fds[1].revents == 0;
    }

    void play(const std::vector<Step>& script)
    {
        if (!waitReadable(m_listener))
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        QByteArray pending;
        for (const Step& step : script) {
            if (std::holds_alternative<Send>(step)) {
                const QByteArray& bytes = std::get<Send>(step).bytes;
                [[maybe_unused]] const ssize_t ignored
                    = ::send(connection, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
            } else if (std::holds_alternative<Close>(step)) {
                break;
            } else {
                while (!pending.contains('\n')) {
                    char buffer[4096];
                    if (!waitReadable(connection)) {
                        ::close(connection);
                        return;
                    }
                    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        ::close(connection);
                        return;
                    }
                    pending.append(buffer, n);
                }
                const qsizetype end = pending.indexOf('\n');
                const std::lock_guard lock(m_mutex);
                m_lines.append(pending.left(end).trimmed());
                pending.remove(0, end + 1);
            }
        }
        if (!script.empty() && std::holds_alternative<Close>(script.back())) {
            ::close(connection);
            return;
        }
        // Silent from here on, but still reading what the client sends.
        char buffer[4096];
        while (waitReadable(connection) && ::recv(connection, buffer, sizeof buffer, 0) > 0) { }
        ::close(connection);
    }

    int m_listener = -1;
    int m_stop[2] = { -1, -1 };
    quint16 m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_lines;
};

using Step = ScriptServer::Step;
using Expect = ScriptServer::Expect;
using Send = ScriptServer::Send;
using Close = ScriptServer::Close;

void configure(ImapClient& client, quint16 port, int timeoutMs)
{
    client.setTargetHost(QStringLiteral("127.0.0.1"));
    client.setTargetPort(port);
    client.setUserName(QStringLiteral("ann"));
    client.setPassword(QStringLiteral("pw"));
    client.setTimeout(timeoutMs);
}

// A server that greets only once the client has spoken: the switch lets the login go on, the stock client
// waits for a greeting that never comes first.
TEST(ImapScriptedTest, GreetingSwitchAgainstAServerThatGreetsAfterTheClientSpoke)
{
    const std::vector<Step> script = {
        Expect {},
        Send { "* OK late greeting\r\n* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n1 OK CAPABILITY done\r\n" },
        Expect {},
        Send { "2 OK LOGIN done\r\n" },
    };
    {
        ScriptServer server(script);
        ImapClient client;
        configure(client, server.port(), 10000);
        client.setSkipGreeting(true);
        ASSERT_TRUE(client.login()) << qPrintable(client.resultString());
        EXPECT_EQ(client.resultString(), QStringLiteral("OK LOGIN done"));
        EXPECT_EQ(server.received(), (QList<QByteArray> { "1 CAPABILITY", "2 LOGIN ann pw" }));
    }
    {
        ScriptServer server(script);
        ImapClient client;
        configure(client, server.port(), 1000);
        EXPECT_FALSE(client.login());
        EXPECT_TRUE(client.resultString().startsWith(QLatin1String("Timeout"))) << qPrintable(client.resultString());
        EXPECT_TRUE(server.received().isEmpty());
    }
}

// A server without IMAP4rev1 is refused before the password goes out.
TEST(ImapScriptedTest, LoginRequiresImap4rev1)
{
    ScriptServer server({ Send { "* OK hello\r\n" }, Expect {}, Send { "* CAPABILITY IMAP2\r\n1 OK done\r\n" } });
    ImapClient client;
    configure(client, server.port(), 10000);
    EXPECT_FALSE(client.login());
    EXPECT_EQ(client.resultString(), QStringLiteral("The server does not speak IMAP4rev1."));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(server.received(), (QList<QByteArray> { "1 CAPABILITY" }));
}

// A silent server: the call ends after the time-out, with a clear text and the connection closed.
TEST(ImapScriptedTest, SilentServerTimesOut)
{
    ScriptServer server({});
    ImapClient client;
    configure(client, server.port(), 1000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.login());
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(client.resultString(), QStringLiteral("Timeout: the server did not answer within 1000 ms."));
    EXPECT_FALSE(client.isConnected());
}

// abort() from another thread ends a call that would otherwise wait a minute.
TEST(ImapScriptedTest, AbortFromAnotherThreadEndsABlockedCall)
{
    ScriptServer server({});
    ImapClient client;
    configure(client, server.port(), 60000);
    std::thread aborter([&client] {
        std::this_thread::sleep_for(300ms);
        client.abort();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.login());
    const qint64 elapsed = timer.elapsed();
    aborter.join();
    EXPECT_LT(elapsed, 5000);
    EXPECT_EQ(client.resultString(), QStringLiteral("Aborted."));
    EXPECT_FALSE(client.isConnected());
}

// During a blocking call on the main thread timers fire; a handler that calls the client again is refused at
// once: nothing goes out and the running call's result is its own.
TEST(ImapScriptedTest, TimerFiresAndReenteredCallSendsNothing)
{
    ScriptServer server({ Send { "* OK ready\r\n" }, Expect {} });
    ImapClient client;
    configure(client, server.port(), 1000);
    int fired = 0;
    bool reentered = true;
    QString resultDuringCall;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        reentered = client.capability();
        resultDuringCall = client.resultString();
    });
    // A result from before the call, which the refused one must leave alone.
    EXPECT_FALSE(client.capability());
    timer.start(100);
    EXPECT_FALSE(client.login());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(reentered);
    EXPECT_EQ(resultDuringCall, QStringLiteral("Not connected."));
    EXPECT_TRUE(client.resultString().startsWith(QLatin1String("Timeout"))) << qPrintable(client.resultString());
    EXPECT_EQ(server.received(), (QList<QByteArray> { "1 CAPABILITY" }));
}

// Answers that break off or make no sense fail the call cleanly and close the connection.
TEST(ImapScriptedTest, GarbageOrACloseInsideALiteralFailsCleanly)
{
    const struct
    {
        const char* why;
        std::vector<Step> answer;
        QString result;
    } cases[] = {
        { "closed inside a literal", { Send { "* LSUB () \".\" {10}\r\nabc" }, Close {} },
            QStringLiteral("The server closed the connection.") },
        { "garbage line", { Send { "%%% garbage \x01\xff\r\n3 OK done\r\n" } },
            QStringLiteral("The server's answer could not be read.") },
        { "literal longer than what follows", { Send { "* LSUB () \".\" {99999}\r\nINBOX\r\n3 OK done\r\n" } },
            QStringLiteral("Timeout: the server did not answer within 1000 ms.") },
        // The server's farewell is the reason the user reads.
        { "bye, then closed", { Send { "* BYE going away\r\n" }, Close {} },
            QStringLiteral("The server closed the connection. (going away)") },
    };
    for (const auto& c : cases) {
        std::vector<Step> script = {
            Send { "* OK ready\r\n" },
            Expect {},
            Send { "* CAPABILITY IMAP4rev1\r\n1 OK done\r\n" },
            Expect {},
            Send { "2 OK logged in\r\n" },
            Expect {},
        };
        script.insert(script.end(), c.answer.begin(), c.answer.end());
        ScriptServer server(script);
        ImapClient client;
        configure(client, server.port(), 1000);
        ASSERT_TRUE(client.login()) << c.why << ": " << qPrintable(client.resultString());
        QStringList folders { QStringLiteral("stale") };
        EXPECT_FALSE(client.listSubscribed(folders)) << c.why;
        EXPECT_FALSE(client.isConnected()) << c.why;
        EXPECT_EQ(client.resultString(), c.result) << c.why;
    }
}

} // namespace
