#include "tests/support/RelayedService.h"

#include "platform/crypto/OrvanCryptLoader.h"
#include "platform/ftp/FtpClient.h"

namespace testsupport {

RelayedService::RelayedService(const QJsonObject& config)
    : m_server(config)
{
}

bool RelayedService::start()
{
    if (!m_server.start()) {
        m_error = m_server.errorString();
        return false;
    }
    const QByteArray target = "127.0.0.1:" + QByteArray::number(m_server.port());
    const int port = platform::crypto::startOrvanCrypt(QStringLiteral(ORVANCRYPT_DIR), target, 0, 0);
    if (port <= 0) {
        m_error = QStringLiteral("the relay did not start (%1)").arg(port);
        return false;
    }
    m_relayPort = quint16(port);
    return true;
}

void RelayedService::configure(platform::ftp::FtpClient& client) const
{
    const FtpFixtureServer::Account account = FtpFixtureServer::defaultAccount();
    client.SetHostName(QStringLiteral("127.0.0.1"));
    client.SetPort(QString::number(m_relayPort));
    client.SetUserName(account.user);
    client.SetPassWord(account.password);
    client.SetTimeout(10);
}

} // namespace testsupport
