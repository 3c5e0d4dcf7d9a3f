#include "tests/support/PictureServer.h"

namespace testsupport {

PictureServer::PictureServer()
    : LoggingWebServer(QStringLiteral(ORVAN_PICTURE_SERVER_SCRIPT), QStringLiteral("the picture server"))
{
}

QString PictureServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

} // namespace testsupport
