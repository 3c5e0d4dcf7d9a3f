#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// A session bus of the test's own: a dbus-daemon with a private configuration (a socket in a temporary folder, no
// services it could start by itself), so that nothing of the user's desktop answers on it.
//
// Contract: construct on the main thread and call start(), which blocks until the daemon tells its address (at most
// 10 s; errorString() says why it did not) and points DBUS_SESSION_BUS_ADDRESS at it for this process. The destructor
// puts the variable back as it was and stops the daemon by its own process id.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool start();
    QString errorString() const { return m_error; }
    QString address() const { return m_address; }

    // An address where no bus answers, for tests of a desktop without one.
    static QString deadAddress(const QTemporaryDir& folder);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QString m_error;
    bool m_hadAddress;
    QByteArray m_previousAddress;
};

} // namespace testsupport
