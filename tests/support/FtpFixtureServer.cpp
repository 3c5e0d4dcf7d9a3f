#include "tests/support/FtpFixtureServer.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace testsupport {

namespace {

constexpr int startDeadlineMs = 15000;
constexpr int resetDeadlineMs = 15000;
constexpr int stopDeadlineMs = 5000;

// The emulator's files in its folder, beside the served tree.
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

// One emulator process with its folder: the served tree, the config, the command log and the process's stderr.
class EmulatorProcess
{
public:
    struct StartOptions
    {
        bool streamServer = false;
        bool demo = false;

        auto operator<=>(const StartOptions&) const = default;
    };

    EmulatorProcess()
        : m_dir(QDir::tempPath() + QStringLiteral("/orvan-ftpd-XXXXXX"))
    {
    }
    ~EmulatorProcess()
    {
        if (m_process)
            stopFixtureProcess(*m_process, stopDeadlineMs);
    }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool start(const QJsonObject& config, StartOptions wanted, QString& error);
    // EMULATOR-RESET with this config; see Emulator::Shared.
    bool reset(const QJsonObject& config, QString& error);
    bool writeConfig(const QJsonObject& config, QString& error);

    // Also false for a process that a test killed, which a process object learns only from its event loop.
    bool running() { return m_process && m_process->state() == QProcess::Running && !m_process->waitForFinished(0); }
    quint16 port() const { return m_port; }
    quint16 streamPort() const { return m_streamPort; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString standardError() const;

    // Whether a fixture serves its test from this (shared) process now, and the options the suite keeps it for.
    bool leased = false;
    StartOptions options;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    quint16 m_streamPort = 0;
};

bool EmulatorProcess::start(const QJsonObject& config, StartOptions wanted, QString& error)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("cannot create the emulator's folder: ") + m_dir.errorString();
        return false;
    }
    if (!writeConfig(config, error))
        return false;

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral("/usr/bin/python3"));
    QStringList arguments { QStringLiteral(ORVAN_FTPD_SCRIPT), QStringLiteral("--root"),
        filePath(QStringLiteral("root")), QStringLiteral("--config"), filePath(configFile), QStringLiteral("--log"),
        filePath(logFile) };
    if (wanted.streamServer)
        arguments << QStringLiteral("--stream-server");
    if (wanted.demo)
        arguments << QStringLiteral("--demo");
    m_process->setArguments(arguments);
    m_process->setWorkingDirectory(m_dir.path());
    // Only the port lines come on stdout ("STREAMPORT <m>" before "PORT <n>"); stderr goes to a file, so that
    // a test that does not run an event loop can never stall the emulator on a full pipe.
    m_process->setStandardErrorFile(filePath(stderrFile));
    m_process->start();

    m_port = readPortLine(*m_process, QDeadlineTimer(startDeadlineMs), [this](const QByteArray& line) {
        if (line.startsWith("STREAMPORT "))
            m_streamPort = line.mid(11).toUShort();
    });
    if (m_port != 0 && (m_streamPort != 0 || !wanted.streamServer))
        return true;

    m_port = 0;
    m_streamPort = 0;
    error = QStringLiteral("the service emulator did not report its port within %1 s (%2); its stderr:\n%3")
                .arg(startDeadlineMs / 1000)
                .arg(m_process->errorString(), standardError());
    stopFixtureProcess(*m_process, stopDeadlineMs);
    return false;
}

bool EmulatorProcess::reset(const QJsonObject& config, QString& error)
{
    if (!writeConfig(config, error))
        return false;
    // On a connection of its own, which the emulator answers past every fault switch of the earlier config.
    const QDeadlineTimer deadline(resetDeadlineMs);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (socket.waitForConnected(int(deadline.remainingTime()))) {
        socket.write("EMULATOR-RESET\r\n");
        // The banner of the earlier config may come first.
        while (socket.canReadLine() || socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (!socket.canReadLine())
                continue;
            const QByteArray line = socket.readLine();
            if (line.startsWith("200 "))
                return true;
            if (!line.startsWith("220 "))
                break;
        }
    }
    error = QStringLiteral("the service emulator did not reset (%1); its stderr:\n%2")
                .arg(socket.errorString(), standardError());
    return false;
}

bool EmulatorProcess::writeConfig(const QJsonObject& config, QString& error)
{
    QSaveFile file(filePath(configFile));
    if (file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(config).toJson()) >= 0 && file.commit())
        return true;
    error = QStringLiteral("cannot write the emulator's config: ") + file.errorString();
    return false;
}

QString EmulatorProcess::standardError() const
{
    QFile file(filePath(stderrFile));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace {

using StartOptions = EmulatorProcess::StartOptions;

// The shared emulators of the running test suite, one per set of start options. Main thread only.
class SharedEmulators
{
public:
    static SharedEmulators& instance()
    {
        static SharedEmulators emulators;
        return emulators;
    }

    // The suite's process for these options, held for the caller until it sets leased back; a new one, not yet
    // started, when there was none or a test stopped it. Null while another fixture holds it.
    EmulatorProcess* lease(StartOptions options)
    {
        std::unique_ptr<EmulatorProcess>& slot = m_emulators[options];
        if (slot && slot->leased)
            return nullptr;
        if (!slot || !slot->running())
            slot = std::make_unique<EmulatorProcess>();
        slot->leased = true;
        slot->options = options;
        stopWhenTheSuiteEnds();
        return slot.get();
    }

    // A new process, not yet started, in place of the held one for these options, which went wrong.
    EmulatorProcess* renew(StartOptions options)
    {
        std::unique_ptr<EmulatorProcess>& slot = m_emulators[options];
        slot = std::make_unique<EmulatorProcess>();
        slot->leased = true;
        slot->options = options;
        return slot.get();
    }

    void stopUnleased()
    {
        std::erase_if(m_emulators, [](const auto& entry) { return !entry.second->leased; });
    }

private:
    class SuiteEnd : public ::testing::EmptyTestEventListener
    {
        void OnTestSuiteEnd(const ::testing::TestSuite&) override { SharedEmulators::instance().stopUnleased(); }
    };

    void stopWhenTheSuiteEnds()
    {
        if (m_listening)
            return;
        // gtest owns the listener from here on.
        ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteEnd);
        m_listening = true;
    }

    std::map<StartOptions, std::unique_ptr<EmulatorProcess>> m_emulators;
    bool m_listening = false;
};

} // namespace

FtpFixtureServer::Account FtpFixtureServer::defaultAccount()
{
    return { QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("second"),
        QStringLiteral("/users/alice") };
}

FtpFixtureServer::FtpFixtureServer(const QJsonObject& config, Emulator emulator)
    : m_config(withAccount(config))
    , m_kind(emulator)
{
    if (m_kind == Emulator::Own) {
        m_own = std::make_unique<EmulatorProcess>();
        m_emulator = m_own.get();
    } else {
        m_emulator = take(false, false);
    }
}

FtpFixtureServer::~FtpFixtureServer()
{
    release();
}

EmulatorProcess* FtpFixtureServer::take(bool streamServer, bool demo)
{
    const StartOptions options { streamServer, demo };
    EmulatorProcess* shared = SharedEmulators::instance().lease(options);
    if (!shared) {
        m_own = std::make_unique<EmulatorProcess>();
        return m_own.get();
    }
    if (shared->running() && !shared->reset(m_config, m_error)) {
        // A test stopped or broke the suite's emulator: the suite gets a new one.
        return SharedEmulators::instance().renew(options);
    }
    return shared;
}

void FtpFixtureServer::release()
{
    if (m_emulator && m_emulator != m_own.get())
        m_emulator->leased = false;
    m_emulator = nullptr;
}

bool FtpFixtureServer::start()
{
    if (m_started) {
        m_error = QStringLiteral("the service emulator was already started");
        return false;
    }
    m_started = true;
    const StartOptions options { m_streamServer, m_demo };
    if (m_emulator != m_own.get() && m_emulator->options != options) {
        release();
        m_emulator = take(m_streamServer, m_demo);
    }
    // A shared emulator serves already, reset at construction.
    if (m_emulator->running())
        return true;
    return m_emulator->start(m_config, options, m_error);
}

quint16 FtpFixtureServer::port() const
{
    return m_started ? m_emulator->port() : 0;
}

quint16 FtpFixtureServer::streamPort() const
{
    return m_started ? m_emulator->streamPort() : 0;
}

qint64 FtpFixtureServer::processId() const
{
    return m_started ? m_emulator->processId() : 0;
}

bool FtpFixtureServer::setConfig(const QJsonObject& config)
{
    m_config = withAccount(config);
    return m_emulator->writeConfig(m_config, m_error);
}

QString FtpFixtureServer::rootPath() const
{
    return m_emulator->filePath(QStringLiteral("root"));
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
    QFile file(m_emulator->filePath(logFile));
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

} // namespace testsupport
