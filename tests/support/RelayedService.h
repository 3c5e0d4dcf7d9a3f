#pragma once

#include "tests/support/FtpFixtureServer.h"

#include <QJsonObject>
#include <QString>

namespace platform::ftp {
class FtpClient;
}

namespace testsupport {

// The service emulator behind the stand-in proxy relay, the way the programs reach the service: a test
// that logs in starts one, points its clients at relayPort() and reads the emulator's command log.
// start() starts the emulator (by default the test suite's shared one, reset to a fresh account with this
// config; see Emulator), then, the first time for that emulator's port, a relay to it inside this process;
// relays live until the process ends and serve every later emulator on their port. Main thread, with a Qt
// application object.
class RelayedService
{
public:
    explicit RelayedService(const QJsonObject& config = {}, Emulator emulator = Emulator::Shared);

    bool start();
    QString errorString() const { return m_error; }

    FtpFixtureServer& server() { return m_server; }
    quint16 relayPort() const { return m_relayPort; }

    // Points the client at the relay as the emulator's default account, with a 10 s time-out.
    void configure(platform::ftp::FtpClient& client) const;

private:
    FtpFixtureServer m_server;
    quint16 m_relayPort = 0;
    QString m_error;
};

} // namespace testsupport
