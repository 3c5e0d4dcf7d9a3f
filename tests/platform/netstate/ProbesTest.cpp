/*
 * Checks address parsing, the probe for a listening server and the probe for a web page against
 * real sockets on the loopback interface. The parsing and page tests run through tables of input
 * and expected result, and the case's text goes into the failure message. Servers take whatever
 * port the system gives them, and the test builds the probed address from that port. The page test
 * plays its cases on one HTTP recorder and ends by reading the request lines collected over them.
 */
#include "platform/netstate/Probes.h"

#include "tests/support/FtpFixtureServer.h"
#include "tests/support/HttpRecorder.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using platform::netstate::hostAndPort;
using platform::netstate::SystemProbes;

TEST(Probes, HostAndPortOfAServerAddress)
{
    struct Case
    {
        const char* address;
        const char* host;
        quint16 port;
    };
    // A port part that cannot be used gives port 0 instead of the default 21, while the host is
    // still returned. 65536 is one more than a quint16 can hold, so it has to be refused and not
    // wrapped round to a small number.
    const Case cases[] = {
        { "storage.example", "storage.example", 21 }, // no port: FTP's
        { "storage.example:2121", "storage.example", 2121 },
        { " storage.example:2121 ", "storage.example", 2121 }, // as typed into the ini file
        { "storage.example:", "storage.example", 0 }, { "storage.example:ftp", "storage.example", 0 },
        { "storage.example:65536", "storage.example", 0 }, { "storage.example:0", "storage.example", 0 },
        { "[::1]:2121", "::1", 2121 }, { "[::1]", "::1", 21 }, { "[::1]x", "::1", 0 },
        { "::1", "::1", 21 }, // a bare IPv6 address has no port part
    };
    for (const Case& c : cases) {
        const auto [host, port] = hostAndPort(QString::fromLatin1(c.address), 21);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

TEST(Probes, ServerAnswersOnlyWhereSomethingListens)
{
    testsupport::FtpFixtureServer emulator({}, testsupport::Emulator::Shared);
    ASSERT_TRUE(emulator.start()) << emulator.errorString().toStdString();
    // A port that was just free and is closed again: nothing listens there.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port has to be read while the server still listens, because serverPort() returns 0 after
    // close().
    const quint16 closedPort = closed.serverPort();
    closed.close();

    SystemProbes probes;
    EXPECT_TRUE(probes.serverAnswers(QStringLiteral("127.0.0.1:%1").arg(emulator.port()), 5s));
    EXPECT_FALSE(probes.serverAnswers(QStringLiteral("127.0.0.1:%1").arg(closedPort), 5s));
    EXPECT_FALSE(probes.serverAnswers(QStringLiteral("127.0.0.1:none"), 5s));
    EXPECT_FALSE(probes.serverAnswers(QString(), 5s));
}

TEST(Probes, PageAnswersOnlyWithASuccessStatusInTime)
{
    testsupport::HttpRecorder server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/client/welcome.en.html").arg(server.port()));
    SystemProbes probes;

    struct Case
    {
        const char* name;
        QJsonObject config;
        std::chrono::milliseconds connectTimeout;
        std::chrono::milliseconds readTimeout;
        bool answers;
    };
    // 1500 ms lies between the two time-outs used below: longer than 300 ms, shorter than 5 s. The
    // same delay therefore fails as a read time-out and passes when only the connect time-out is
    // short.
    const QJsonObject late { { QStringLiteral("delay_ms"), 1500 } };
    const Case cases[] = {
        { "200", {}, 5s, 5s, true },
        { "404", { { QStringLiteral("status"), QStringLiteral("404 Not Found") } }, 5s, 5s, false },
        { "500", { { QStringLiteral("status"), QStringLiteral("500 Internal Server Error") } }, 5s, 5s, false },
        { "closed without answer", { { QStringLiteral("close"), true } }, 5s, 5s, false },
        // The answer comes after the read time-out.
        { "silent", late, 5s, 300ms, false },
        // The connect time-out ends with the connection: a slow answer within the read time-out still counts.
        { "slow answer", late, 300ms, 5s, true },
    };
    for (const Case& c : cases) {
        // One server plays the cases in turn, so its behaviour must be set before the probe asks.
        ASSERT_TRUE(server.setConfig(c.config));
        EXPECT_EQ(probes.pageAnswers(url, c.connectTimeout, c.readTimeout), c.answers) << c.name;
    }
    // A connection closed without an answer is tried once more, as HTTP allows for HEAD.
    const QStringList lines = server.requestLines();
    // A lower bound and not an exact count: the six cases give at least six requests, and a
    // repeated one adds another line.
    EXPECT_GE(lines.size(), qsizetype(std::size(cases)));
    for (const QString& line : lines)
        EXPECT_EQ(line, QStringLiteral("HEAD /client/welcome.en.html HTTP/1.1"));
}

TEST(Probes, PageOfNoServerDoesNotAnswer)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    SystemProbes probes;
    EXPECT_FALSE(probes.pageAnswers(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), 5s, 5s));
    // A relative address has neither scheme nor host, and an empty one has nothing at all; both
    // count as no answer.
    EXPECT_FALSE(probes.pageAnswers(QUrl(QStringLiteral("welcome.html")), 5s, 5s));
    EXPECT_FALSE(probes.pageAnswers(QUrl(), 5s, 5s));
}

} // namespace
