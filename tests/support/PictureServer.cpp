/*
 * Sets up the picture server's command line and addresses, and separately adds its certificate to
 * Qt's default TLS configuration for a scope. The scheme chosen at construction decides both the
 * server's TLS arguments and the prefix that url() writes, so the two agree.
 */
#include "tests/support/PictureServer.h"

#include <QSslCertificate>

namespace testsupport {

PictureServer::PictureServer(Scheme scheme)
    : LoggingWebServer(QStringLiteral(ORVAN_PICTURE_SERVER_SCRIPT), QStringLiteral("the picture server"))
    , m_scheme(scheme)
{
    if (m_scheme == Scheme::Https)
        addArguments({ QStringLiteral("--tls"), QStringLiteral(ORVAN_PICTURE_SERVER_CERTIFICATE) });
}

QString PictureServer::url(const QString& path) const
{
    const QLatin1String scheme(m_scheme == Scheme::Https ? "https" : "http");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path);
}

TrustedPictureServerCertificate::TrustedPictureServerCertificate()
    : m_previous(QSslConfiguration::defaultConfiguration())
{
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromPath(QStringLiteral(ORVAN_PICTURE_SERVER_CERTIFICATE), QSsl::Pem);
    // A changed copy, so m_previous keeps the configuration that the destructor puts back.
    QSslConfiguration trusting = m_previous;
    trusting.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TrustedPictureServerCertificate::~TrustedPictureServerCertificate()
{
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

} // namespace testsupport
