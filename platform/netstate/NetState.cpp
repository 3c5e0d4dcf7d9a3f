/*
 * Tells whether the computer seems to be online and which FTP proxy is set, through one object
 * that can be replaced. instance() returns the installed object or else a system one made on the
 * first call; setInstance() only swaps a pointer, so the caller keeps its object alive while it is
 * installed. The proxy text goes from the environment through ftpProxyFromSetting().
 */
#include "platform/netstate/NetState.h"

#include <QNetworkInformation>
#include <QUrl>

namespace platform::netstate {

namespace {

NetState* installed = nullptr;

} // namespace

NetState::~NetState() = default;

NetState& NetState::instance()
{
    static SystemNetState system;
    return installed ? *installed : system;
}

NetState* NetState::setInstance(NetState* state)
{
    NetState* before = installed;
    installed = state;
    return before;
}

bool SystemNetState::internetAvailable()
{
    // Without a backend, or one that cannot tell yet, the connection attempt itself finds out.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QString SystemNetState::ftpProxy()
{
    QString setting = qEnvironmentVariable("ftp_proxy");
    if (setting.isEmpty())
        setting = qEnvironmentVariable("FTP_PROXY");
    return ftpProxyFromSetting(setting);
}

QString ftpProxyFromSetting(const QString& Setting)
{
    const QUrl url(Setting.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("ftp"), Qt::CaseInsensitive) != 0 || url.host().isEmpty()
        || url.port() <= 0 || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || (!url.path().isEmpty() && url.path() != QStringLiteral("/")))
        return QString();
    return url.host() + QLatin1Char(':') + QString::number(url.port());
}

} // namespace platform::netstate
