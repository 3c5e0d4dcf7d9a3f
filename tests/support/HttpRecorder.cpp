/*
 * Keeps the recorder's config in a file of the server's folder and passes its path as an argument,
 * so a later setConfig() only has to replace that file.
 */
#include "tests/support/HttpRecorder.h"

#include <QJsonDocument>
#include <QSaveFile>

namespace testsupport {

namespace {

const QString configFile = QStringLiteral("config.json");

} // namespace

HttpRecorder::HttpRecorder(const QJsonObject& config)
    : LoggingWebServer(QStringLiteral(ORVAN_HTTP_RECORDER_SCRIPT), QStringLiteral("the HTTP recorder"))
{
    addArguments({ QStringLiteral("--config"), filePath(configFile) });
    if (folderValid())
        setConfig(config);
}

bool HttpRecorder::setConfig(const QJsonObject& config)
{
    // Written whole and renamed, so that the recorder never reads half a config.
    QSaveFile file(filePath(configFile));
    // The order matters: commit() replaces the file only after open and write succeed, so a
    // failure before it leaves the earlier config in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0 || !file.commit()) {
        setError(QStringLiteral("cannot write the recorder's config: ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace testsupport
