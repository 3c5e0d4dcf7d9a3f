#include "tests/support/HttpRecorder.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>

namespace testsupport {

namespace {

constexpr int startDeadlineMs = 15000;
constexpr int stopDeadlineMs = 5000;

constexpr QLatin1String configFile("config.json");
constexpr QLatin1String logFile("requests.log");
constexpr QLatin1String stderrFile("stderr.txt");

} // namespace

HttpRecorder::HttpRecorder(const QJsonObject& config)
    : m_dir(QDir::tempPath() + QStringLiteral("/orvan-http-XXXXXX"))
{
    if (m_dir.isValid())
        setConfig(config);
}

HttpRecorder::~HttpRecorder()
{
    stop();
}

bool HttpRecorder::setConfig(const QJsonObject& config)
{
    // Written whole and renamed, so that the recorder never reads half a config.
    QSaveFile file(filePath(configFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0 || !file.commit()) {
        m_error = QStringLiteral("cannot write the recorder's config: ") + file.errorString();
        return false;
    }
    return true;
}

bool HttpRecorder::start()
{
    if (m_process || !m_dir.isValid()) {
        m_error = m_process ? QStringLiteral("the recorder was already started")
                            : QStringLiteral("cannot create the recorder's folder: ") + m_dir.errorString();
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(filePath(stderrFile));
    m_process->start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(ORVAN_HTTP_RECORDER_SCRIPT), QStringLiteral("--log"), filePath(logFile),
            QStringLiteral("--config"), filePath(configFile) });

    m_port = readPortLine(*m_process, QDeadlineTimer(startDeadlineMs));
    if (m_port != 0)
        return true;

    QFile errors(filePath(stderrFile));
    const QString errorText = errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
    m_error = QStringLiteral("the HTTP recorder did not report its port within %1 s (%2); its stderr:\n%3")
                  .arg(startDeadlineMs / 1000)
                  .arg(m_process->errorString(), errorText);
    stop();
    return false;
}

QStringList HttpRecorder::requestLines() const
{
    QFile file(filePath(logFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString HttpRecorder::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

void HttpRecorder::stop()
{
    if (m_process)
        stopFixtureProcess(*m_process, stopDeadlineMs);
}

} // namespace testsupport
