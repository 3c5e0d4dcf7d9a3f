/*
 * Puts a relay between an FTP client and the emulator: start() brings up the emulator and then
 * finds or starts the relay for its port, and configure() points a client at the relay's port.
 * configure() therefore needs a successful start() first.
 */
#include "tests/support/RelayedService.h"

#include "platform/crypto/OrvanCryptLoader.h"
#include "platform/ftp/FtpClient.h"

#include <QHash>

namespace testsupport {

RelayedService::RelayedService(const QJsonObject& config, Emulator emulator)
    : m_server(config, emulator)
{
}

bool RelayedService::start()
{
    if (!m_server.start()) {
        m_error = m_server.errorString();
        return false;
    }
    // The relay connects to its target afresh for every connection, so one per port serves every emulator that
    // ever listens there.
    static QHash<quint16, quint16> relayPorts;
    // A new entry is 0, meaning no relay yet. The reference writes a started relay's port into the
    // table, which outlives this object; after a failure the entry stays 0, so a later start()
    // tries again.
    quint16& relayPort = relayPorts[m_server.port()];
    if (relayPort == 0) {
        const QByteArray target = "127.0.0.1:" + QByteArray::number(m_server.port());
        const int port = platform::crypto::startOrvanCrypt(QStringLiteral(ORVANCRYPT_DIR), target, 0, 0);
        if (port <= 0) {
            m_error = QStringLiteral("the relay did not start (%1)").arg(port);
            return false;
        }
        relayPort = quint16(port);
    }
    m_relayPort = relayPort;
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
