/*
 * Checks how TLxQuotaHandler turns a server's answer about account space into byte counts and a
 * usage line, with an FtpClient talking to an FTP emulator on the local machine. Each test calls
 * start() first, which brings up the server and logs the client in, then builds a handler on that
 * client and calls Query. Three outcomes are told apart: a measured answer, an answer without a
 * measure, which counts as unlimited, and no answer, where Query returns false.
 */
#include "backup/LxQuotaHandlers.h"
#include "foundation/LxStrUtils.h"
#include "platform/ftp/FtpClient.h"
#include "tests/support/FtpFixtureServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using testsupport::Emulator;
using testsupport::FtpFixtureServer;

// A client logged in to the emulator, started with the given config.
class QuotaHandler : public ::testing::Test
{
protected:
    // The ASSERT lines end only this helper, not the test that called it. Calling it again within
    // a test replaces the server, while m_client stays the same object.
    void start(const QJsonObject& config)
    {
        m_server = std::make_unique<FtpFixtureServer>(config, Emulator::Shared);
        ASSERT_TRUE(m_server->start()) << m_server->errorString().toStdString();
        const FtpFixtureServer::Account account = FtpFixtureServer::defaultAccount();
        m_client.SetHostName(QStringLiteral("127.0.0.1"));
        m_client.SetPort(QString::number(m_server->port()));
        m_client.SetUserName(account.user);
        m_client.SetPassWord(account.password);
        ASSERT_TRUE(m_client.Open() && m_client.User() && m_client.Pass()) << m_client.LastResponse().toStdString();
    }

    // Declared before m_client, so the client is destroyed first, while its server still exists.
    std::unique_ptr<FtpFixtureServer> m_server;
    platform::ftp::FtpClient m_client;
};

TEST_F(QuotaHandler, MeasuredSpaceInBytesWithTheReplacedFileCountedAsFree)
{
    start({ { QStringLiteral("free_kb"), 1000 }, { QStringLiteral("quota_kb"), 2000 } });
    QFile remote(m_server->homePath() + QStringLiteral("/Backup.zip"));
    ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
    ASSERT_EQ(remote.write(QByteArray(5000, 'z')), 5000);
    // Closing flushes QFile's buffer, so the file has its full 5000 bytes on disk when its size is
    // asked for.
    remote.close();
    // A name set beforehand, to show that asking about Backup.zip leaves the client's own file
    // name as it was.
    m_client.SetHostFileName(QStringLiteral("kept.txt"));

    TLxQuotaHandler handler(&m_client);
    ASSERT_TRUE(handler.Query(QString()));
    EXPECT_TRUE(handler.Measured);
    EXPECT_EQ(handler.Available, 1000 * 1024);
    EXPECT_EQ(handler.Total, 2000 * 1024);
    EXPECT_EQ(handler.Used, 1000 * 1024);

    ASSERT_TRUE(handler.Query(QStringLiteral("Backup.zip")));
    // 1,024,000 bytes free plus the 5000 that a new upload would replace gives 1,029,000.
    EXPECT_EQ(handler.Available, 1000 * 1024 + 5000);
    EXPECT_EQ(handler.Used, 1000 * 1024);
    EXPECT_EQ(m_client.HostFileName(), QStringLiteral("kept.txt"));
    // The text works out its used figure as total minus available: 2,048,000 - 1,029,000 =
    // 1,019,000, which is 5000 less than Used.
    EXPECT_EQ(handler.GetUsageText(),
        QStringLiteral("%1: %2 of %3 used (%4 available)")
            .arg(FtpFixtureServer::defaultAccount().user, FormatByteSize(2000 * 1024 - (1000 * 1024 + 5000)),
                FormatByteSize(2000 * 1024), FormatByteSize(1000 * 1024 + 5000)));

    // A file that is not there adds nothing.
    ASSERT_TRUE(handler.Query(QStringLiteral("Missing.zip")));
    EXPECT_EQ(handler.Available, 1000 * 1024);
}

TEST_F(QuotaHandler, LargeAccountsKeepTheirSizeIn64Bits)
{
    // 4 TiB free of 8 TiB: beyond 32 bits even in KiB.
    start({ { QStringLiteral("free_kb"), QStringLiteral("4294967296") },
        { QStringLiteral("quota_kb"), QStringLiteral("8589934592") } });
    TLxQuotaHandler handler(&m_client);
    ASSERT_TRUE(handler.Query(QString()));
    EXPECT_TRUE(handler.Measured);
    // 2^32 KiB times 1024 is 2^42 bytes; cut to 32 bits, either number would be 0.
    EXPECT_EQ(handler.Available, qint64(4294967296) * 1024);
    EXPECT_EQ(handler.Total, qint64(8589934592) * 1024);
}

// Every answer that does not measure the space lets any archive pass, and says so in the usage text; it never
// reads as "no free space".
TEST_F(QuotaHandler, AnAnswerWithoutAMeasureMeansUnlimited)
{
    const struct
    {
        const char* why;
        QJsonObject config;
    } cases[] = {
        { "the service's mark of an account without a limit",
            { { QStringLiteral("free_kb"), -1000 }, { QStringLiteral("quota_kb"), 0 } } },
        { "a server that refuses the command", { { QStringLiteral("getsp_fails"), true } } },
        { "a word that is no number", { { QStringLiteral("free_kb"), QStringLiteral("lots") } } },
        { "a reply with one number only",
            { { QStringLiteral("replies"),
                QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("SITE getsp") },
                    { QStringLiteral("reply"), QStringLiteral("200 1000") } } } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        start(c.config);
        TLxQuotaHandler handler(&m_client);
        handler.Measured = true; // as after an earlier query that measured
        ASSERT_TRUE(handler.Query(QString()));
        EXPECT_FALSE(handler.Measured);
        EXPECT_EQ(handler.Available, TLxQuotaHandler::Unlimited);
        EXPECT_EQ(handler.Total, TLxQuotaHandler::Unlimited);
        EXPECT_EQ(handler.Used, 0);
        EXPECT_EQ(handler.GetUsageText(),
            FtpFixtureServer::defaultAccount().user
                + QStringLiteral(": (Not Measured) of (Not Measured) used ((Not Measured) available)"));
        // The next round logs the same client in to a new server, so this session has to end
        // first.
        m_client.Quit();
    }
}

TEST_F(QuotaHandler, ACommandThatGetsNoAnswerFails)
{
    start({});
    // Ends the session, so the next Query sends its command with no login behind it and gets no
    // answer.
    m_client.Quit();
    TLxQuotaHandler handler(&m_client);
    handler.Measured = true;
    EXPECT_FALSE(handler.Query(QString()));
    EXPECT_FALSE(handler.Measured);
}

} // namespace
