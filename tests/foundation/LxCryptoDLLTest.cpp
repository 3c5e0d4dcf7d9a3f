#include "foundation/LxCryptoDLL.h"
#include "tests/support/FakeOrvanCryptLibrary.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScopedVariable.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

using FakeLibrary = testsupport::FakeOrvanCryptLibrary;
using testsupport::ScopedVariable;

TEST(StartCryptoClient, PassesServerPortAndTheFlagTurnedAround)
{
    const ScopedVariable folder("ORVAN_EXE_FOLDER", QStringLiteral(FAKE_ORVANCRYPT_DIR));
    const FakeLibrary fake;
    ASSERT_TRUE(fake.isLoaded()) << ::dlerror();
    fake.setResult(4321);
    // The count is compared as a difference, because other tests in the same process may already
    // have called the library.
    const int callsBefore = fake.lastCall().count;

    // The client's start: port 0, Flag True.
    EXPECT_EQ(StartCryptoClient(QStringLiteral("storage.orvan.example"), 0, true), 4321);
    EXPECT_EQ(CryptoLocalPort(), 4321);
    FakeLibrary::Call call = fake.lastCall();
    EXPECT_EQ(call.count, callsBefore + 1);
    EXPECT_EQ(call.host, "storage.orvan.example");
    EXPECT_EQ(call.port, 0);
    // The flag arrives inverted: true is handed over as 0, and false as 1.
    EXPECT_EQ(call.flag, 0);

    // A backup run passes port -1; Flag False passes 1.
    fake.setResult(1502);
    EXPECT_EQ(StartCryptoClient(QStringLiteral(u"bäckup.example"), -1, false), 1502);
    call = fake.lastCall();
    // The host is passed as Latin-1, where ä is the byte E4. The literal is split because the "c"
    // after it would be read as another hex digit.
    EXPECT_EQ(call.host,
        "b\xE4"
        "ckup.example");
    EXPECT_EQ(call.port, -1);
    EXPECT_EQ(call.flag, 1);
    EXPECT_EQ(CryptoLocalPort(), 1502);
}

TEST(StartCryptoClient, AnyResultThatIsNoPortIsAFailedStart)
{
    const ScopedVariable folder("ORVAN_EXE_FOLDER", QStringLiteral(FAKE_ORVANCRYPT_DIR));
    const FakeLibrary fake;
    ASSERT_TRUE(fake.isLoaded()) << ::dlerror();
    // Zero counts as a failure too and must come back as a negative number.
    for (const int result : { 0, -1, -9 }) {
        fake.setResult(result);
        const int port = StartCryptoClient(QStringLiteral("storage.orvan.example"), 0, true);
        EXPECT_LT(port, 0) << result;
        EXPECT_EQ(CryptoLocalPort(), port) << result;
    }
    // A server the library cannot be handed unchanged never reaches it.
    const int callsBefore = fake.lastCall().count;
    // These letters do not exist in Latin-1.
    EXPECT_EQ(StartCryptoClient(QStringLiteral(u"服务器.example"), 0, true), -1);
    EXPECT_EQ(fake.lastCall().count, callsBefore);
    EXPECT_EQ(CryptoLocalPort(), -1);
}

TEST(StartCryptoClient, WithoutTheLibraryTheStartFails)
{
    const testsupport::ProgramFolder folder;
    EXPECT_EQ(StartCryptoClient(QStringLiteral("storage.orvan.example"), 0, true), -1);
    EXPECT_EQ(CryptoLocalPort(), -1);
}

TEST(StartCryptoClient, TheStandInProxyCarriesTheConnectionToTheService)
{
    testsupport::FtpFixtureServer server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    const ScopedVariable folder("ORVAN_EXE_FOLDER", QStringLiteral(ORVANCRYPT_DIR));
    const int port = StartCryptoClient(QStringLiteral("127.0.0.1:%1").arg(server.port()), 0, true);
    ASSERT_GT(port, 0);
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    ASSERT_TRUE(client.waitForConnected(10000));
    QByteArray banner;
    // The greeting may arrive in pieces, so reading goes on until a line end or ten seconds
    // without data.
    while (!banner.contains('\n') && client.waitForReadyRead(10000))
        banner += client.readAll();
    EXPECT_TRUE(banner.startsWith("220")) << banner.toStdString();
}

} // namespace
