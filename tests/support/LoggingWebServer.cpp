/*
 * Runs a Python server script as a child process and reads back what it logged. The constructor
 * only stores the script and makes the temporary folder, start() launches the process and waits
 * for its port, and requestLines() rereads the log file on each call. The log and the stderr pass
 * through files in that folder, so the folder has to outlive the process.
 */
#include "tests/support/LoggingWebServer.h"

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

LoggingWebServer::LoggingWebServer(QString Script, QString Description)
    : m_script(std::move(Script))
    , m_description(std::move(Description))
    , m_dir(QDir::tempPath() + QStringLiteral("/orvan-http-XXXXXX"))
{
}

LoggingWebServer::~LoggingWebServer()
{
    // The process ends here, in the body, while the folder that holds its log and stderr still
    // exists; the members go afterwards.
    stop();
}

bool LoggingWebServer::start()
{
    // A failed start() also leaves m_process set, so one object gets a single launch, and a
    // further call only changes the error text.
    if (m_process || !m_dir.isValid()) {
        m_error = m_process ? m_description + QStringLiteral(" was already started")
                            : QStringLiteral("cannot create the folder of ") + m_description + QStringLiteral(": ")
                + m_dir.errorString();
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setStandardErrorFile(filePath(stderrFile));
    m_process->start(QStringLiteral("/usr/bin/python3"),
        QStringList { m_script, QStringLiteral("--log"), filePath(logFile) } + m_extraArgs);

    // Port 0 means that no port line came before the deadline.
    m_port = readPortLine(*m_process, QDeadlineTimer(startDeadlineMs));
    if (m_port != 0)
        return true;

    QFile errors(filePath(stderrFile));
    const QString errorText = errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
    // The text is built before stop(), because ending the process can change what errorString()
    // reports. The last two values go in through one arg() call, so a percent sign in either is
    // not taken for a place marker.
    m_error = QStringLiteral("%1 did not report its port within %2 s (%3); its stderr:\n%4")
                  .arg(m_description)
                  .arg(startDeadlineMs / 1000)
                  .arg(m_process->errorString(), errorText);
    stop();
    return false;
}

QStringList LoggingWebServer::requestLines() const
{
    QFile file(filePath(logFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The text after the final newline is an empty piece: "GET /a HTTP/1.1\n" splits into two, and
    // one line remains. An empty log gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString LoggingWebServer::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

void LoggingWebServer::stop()
{
    if (m_process)
        stopFixtureProcess(*m_process, stopDeadlineMs);
}

} // namespace testsupport
