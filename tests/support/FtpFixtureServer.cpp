#include "tests/support/FtpFixtureServer.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>

namespace testsupport {

namespace {

constexpr int startDeadlineMs = 15000;
constexpr int stopDeadlineMs = 5000;

// The emulator's files in the helper's folder, beside the served tree.
constexpr QLatin1String configFile("config.json");
constexpr QLatin1String logFile("commands.jsonl");
constexpr QLatin1String stderrFile("stderr.txt");

QJsonObject withAccount(QJsonObject config)
{
    if (config.contains(QLatin1String("accounts")))
        return config;
    const FtpFixtureServer::Account account = FtpFixtureServer::defaultAccount();
    const QJsonObject entry {
        { QStringLiteral("user"), account.user },
        { QStringLiteral("password"), account.password },
        { QStringLiteral("secondary_password"), account.secondaryPassword },
        { QStringLiteral("home"), account.home },
    };
    config.insert(QStringLiteral("accounts"), QJsonArray { entry });
    return config;
}

} // namespace

FtpFixtureServer::Account FtpFixtureServer::defaultAccount()
{
    return { QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("second"),
        QStringLiteral("/users/alice") };
}

FtpFixtureServer::FtpFixtureServer(const QJsonObject& config)
    : m_dir(QDir::tempPath() + QStringLiteral("/orvan-ftpd-XXXXXX"))
    , m_config(withAccount(config))
{
}

FtpFixtureServer::~FtpFixtureServer()
{
    stop();
}

bool FtpFixtureServer::start()
{
    if (m_process) {
        m_error = QStringLiteral("the service emulator was already started");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create the emulator's folder: ") + m_dir.errorString();
        return false;
    }
    if (!setConfig(m_config))
        return false;

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral("/usr/bin/python3"));
    m_process->setArguments({ QStringLiteral(ORVAN_FTPD_SCRIPT), QStringLiteral("--root"), rootPath(),
        QStringLiteral("--config"), filePath(configFile), QStringLiteral("--log"), filePath(logFile) });
    if (m_streamServer)
        m_process->setArguments(m_process->arguments() << QStringLiteral("--stream-server"));
    if (m_demo)
        m_process->setArguments(m_process->arguments() << QStringLiteral("--demo"));
    m_process->setWorkingDirectory(m_dir.path());
    // Only the port lines come on stdout ("STREAMPORT <m>" before "PORT <n>"); stderr goes to a file, so that
    // a test that does not run an event loop can never stall the emulator on a full pipe.
    m_process->setStandardErrorFile(filePath(stderrFile));
    m_process->start();

    m_port = readPortLine(*m_process, QDeadlineTimer(startDeadlineMs), [this](const QByteArray& line) {
        if (line.startsWith("STREAMPORT "))
            m_streamPort = line.mid(11).toUShort();
    });
    if (m_port != 0 && (m_streamPort != 0 || !m_streamServer))
        return true;

    m_port = 0;
    m_streamPort = 0;
    m_error = QStringLiteral("the service emulator did not report its port within %1 s (%2); its stderr:\n%3")
                  .arg(startDeadlineMs / 1000)
                  .arg(m_process->errorString(), standardError());
    stop();
    return false;
}

qint64 FtpFixtureServer::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool FtpFixtureServer::setConfig(const QJsonObject& config)
{
    m_config = withAccount(config);
    QSaveFile file(filePath(configFile));
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(m_config).toJson()) >= 0 && file.commit())
        return true;
    m_error = QStringLiteral("cannot write the emulator's config: ") + file.errorString();
    return false;
}

QString FtpFixtureServer::rootPath() const
{
    return filePath(QStringLiteral("root"));
}

QString FtpFixtureServer::homePath(const QString& user) const
{
    const QJsonArray accounts = m_config.value(QLatin1String("accounts")).toArray();
    for (const QJsonValue& value : accounts) {
        const QJsonObject account = value.toObject();
        const QString name = account.value(QLatin1String("user")).toString();
        if (name.compare(user, Qt::CaseInsensitive) == 0) {
            const QString home = account.value(QLatin1String("home")).toString(QStringLiteral("/users/") + name);
            return QDir::cleanPath(rootPath() + QLatin1Char('/') + home);
        }
    }
    return {};
}

QList<QJsonObject> FtpFixtureServer::commandLog() const
{
    QFile file(filePath(logFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // The piece after the last newline is empty, or a line the emulator is still writing.
    lines.removeLast();
    QList<QJsonObject> entries;
    for (const QByteArray& line : lines)
        entries.append(QJsonDocument::fromJson(line).object());
    return entries;
}

QStringList FtpFixtureServer::commandLines(const QString& user) const
{
    QStringList lines;
    for (const QJsonObject& entry : commandLog()) {
        if (user.isEmpty() || entry.value(QLatin1String("user")).toString() == user)
            lines.append(entry.value(QLatin1String("line")).toString());
    }
    return lines;
}

QString FtpFixtureServer::standardError() const
{
    QFile file(filePath(stderrFile));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString FtpFixtureServer::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

void FtpFixtureServer::stop()
{
    if (m_process)
        stopFixtureProcess(*m_process, stopDeadlineMs);
}

} // namespace testsupport
