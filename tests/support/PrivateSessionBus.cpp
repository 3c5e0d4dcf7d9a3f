/*
 * Starts a dbus-daemon on a configuration written into a temporary folder and redirects this
 * process's DBUS_SESSION_BUS_ADDRESS to it. The constructor saves the variable, start() replaces
 * it only once the daemon has printed an address, and the destructor restores it before it stops
 * the daemon. Code that reads the variable therefore has to run after start() has succeeded.
 */
#include "tests/support/PrivateSessionBus.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {

constexpr int startDeadlineMs = 10000;
constexpr int stopDeadlineMs = 5000;

// A session bus that listens only in its own folder, lets every client talk to every other, and starts no
// service on demand.
constexpr char config[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

// The flag is kept beside the value because qgetenv() returns an empty array both for an unset
// variable and for an empty one, and the destructor has to tell them apart.
PrivateSessionBus::PrivateSessionBus()
    : m_dir(QStringLiteral("/tmp/orvan-bus-XXXXXX"))
    , m_hadAddress(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
    , m_previousAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_hadAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (m_process)
        stopFixtureProcess(*m_process, stopDeadlineMs);
}

bool PrivateSessionBus::start()
{
    // m_process stays set after a failed launch too, so a second call is refused either way.
    if (m_process) {
        m_error = QStringLiteral("the bus was already started");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create the bus's folder: ") + m_dir.errorString();
        return false;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile configFile(configPath);
    // The folder's path replaces %1 in the listen element, so the socket is created beside the
    // configuration file.
    if (!configFile.open(QIODevice::WriteOnly)
        || configFile.write(QString::fromLatin1(config).arg(m_dir.path()).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write the bus's configuration: ") + configFile.errorString();
        return false;
    }
    // Closing flushes the buffered text to disk, so the daemon reads a complete file.
    configFile.close();

    m_process = std::make_unique<QProcess>();
    // With --nofork the daemon stays the direct child that m_process controls and can stop;
    // --print-address=1 sends the address to standard output, which the loop below reads.
    m_process->setProgram(QStringLiteral("dbus-daemon"));
    m_process->setArguments({ QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
        QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1") });
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr.txt")));
    m_process->start();

    // One deadline covers the launch and every read, so the waits together stay within 10 s
    // instead of each having that long.
    const QDeadlineTimer deadline(startDeadlineMs);
    QByteArray output;
    bool running = m_process->waitForStarted(int(deadline.remainingTime()));
    // The address may arrive in pieces, so they are gathered until a newline completes it. A
    // timeout or an exit of the daemon makes the wait return false and ends the loop.
    while (running && !output.contains('\n')) {
        running = m_process->waitForReadyRead(int(deadline.remainingTime()));
        output += m_process->readAllStandardOutput();
    }
    m_address = QString::fromUtf8(output.trimmed());
    if (running && !m_address.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return true;
    }
    QFile errors(m_dir.filePath(QStringLiteral("stderr.txt")));
    errors.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("dbus-daemon did not tell its address within %1 s (%2): %3")
                  .arg(startDeadlineMs / 1000)
                  .arg(m_process->errorString(), QString::fromUtf8(errors.readAll()));
    return false;
}

QString PrivateSessionBus::deadAddress(const QTemporaryDir& folder)
{
    return QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus"));
}

} // namespace testsupport
