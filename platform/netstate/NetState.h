#pragma once

#include <QString>

namespace platform::netstate {

// What the system knows of the network before a program connects anywhere: whether the computer is on the Internet
// at all, and the FTP proxy the user configured for the whole system. The programs ask the system's one; tests
// install a fake. Main thread only.
class NetState
{
public:
    virtual ~NetState();

    // False only when the system knows the computer is off the network; a system that cannot tell says true.
    virtual bool internetAvailable() = 0;
    // The FTP proxy as "host:port", empty when there is none.
    virtual QString ftpProxy() = 0;

    // The installed one; the system's while none is installed.
    static NetState& instance();
    // Installs one (not owned); null puts the system's back. Returns the one installed before, null for the system's.
    static NetState* setInstance(NetState* state);
};

// The system's answers: Qt's network information (NetworkManager where it runs) for the reachability, the
// environment's "ftp_proxy" for the proxy.
class SystemNetState : public NetState
{
public:
    bool internetAvailable() override;
    QString ftpProxy() override;
};

// "host:port" of a proxy setting "ftp://host:port" (a trailing "/" allowed); empty for anything else, such as an
// HTTP proxy, a setting without a port or one with a user and password.
QString ftpProxyFromSetting(const QString& Setting);

} // namespace platform::netstate
