#include "tests/support/PictureServer.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {

constexpr int startDeadlineMs = 15000;
constexpr int stopDeadlineMs = 5000;

constexpr QLatin1String logFile("requests.log");
constexpr QLatin1String stderrFile("stderr.txt");

} // namespace

PictureServer::PictureServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvan-pictures-XXXXXX"))
{
}

PictureServer::~PictureServer()
{
    stop();
}

bool PictureServer::start()
{
    if (m_process || !m_dir.isValid()) {
        m_error = m_process ? QStringLiteral("the picture server was already started")
                            : QStringLiteral("cannot create the picture server's folder: ") + m_dir.errorString();
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(filePath(stderrFile));
    m_process->start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(ORVAN_PICTURE_SERVER_SCRIPT), QStringLiteral("--log"), filePath(logFile) });

    m_port = readPortLine(*m_process, QDeadlineTimer(startDeadlineMs));
    if (m_port != 0)
        return true;

    QFile errors(filePath(stderrFile));
    const QString errorText = errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
    m_error = QStringLiteral("the picture server did not report its port within %1 s (%2); its stderr:\n%3")
                  .arg(startDeadlineMs / 1000)
                  .arg(m_process->errorString(), errorText);
    stop();
    return false;
}

QString PictureServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QStringList PictureServer::requestLines() const
{
    QFile file(filePath(logFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString PictureServer::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

void PictureServer::stop()
{
    if (m_process)
        stopFixtureProcess(*m_process, stopDeadlineMs);
}

} // namespace testsupport
