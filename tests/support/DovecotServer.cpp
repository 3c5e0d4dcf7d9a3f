#include "tests/support/DovecotServer.h"

#include "tests/support/FixtureProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr int kStartMs = 15000;
constexpr int kStopMs = 10000;

bool isRoot()
{
    return ::geteuid() == 0;
}

// As root the mail processes run as nobody and must own what they write to.
void handToMailUser(const QString& path)
{
    if (!isRoot())
        return;
    if (const passwd* nobody = ::getpwnam("nobody")) [[maybe_unused]]
        const int ignored = ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid);
}

} // namespace

DovecotServer::DovecotServer()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvan-dovecot-XXXXXX"))
{
    QFile::setPermissions(m_dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

DovecotServer::~DovecotServer()
{
    stop();
}

qint64 DovecotServer::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool DovecotServer::addUser(const QString& user, const QString& password)
{
    const QByteArray line = (user + QStringLiteral(":{PLAIN}") + password + QStringLiteral("::::::\n")).toUtf8();
    QDir().mkpath(m_dir.filePath(QStringLiteral("users")));
    QFile file(m_dir.filePath(QStringLiteral("users/") + user));
    if (file.exists() && m_port != 0) {
        // dovecot reads a file it knows again at most once a second: a changed password could go unseen.
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != line) {
            m_error = QStringLiteral("the password of %1 cannot change while dovecot serves").arg(user);
            return false;
        }
        return true;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line) != line.size()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool DovecotServer::freshAccount(const QString& user, const QString& password)
{
    if (!addUser(user, password))
        return false;
    // Sessions first: a running one could write its indexes back into the folder after it went.
    if (m_port != 0 && !kick(user))
        return false;
    QDir mail(m_dir.filePath(QStringLiteral("mail/") + user));
    if (mail.exists() && !mail.removeRecursively()) {
        m_error = QStringLiteral("cannot remove %1").arg(mail.path());
        return false;
    }
    return true;
}

bool DovecotServer::start()
{
    if (m_port != 0 && m_process && m_process->state() == QProcess::Running)
        return true;
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return false;
    }
    const QDeadlineTimer deadline(kStartMs);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(ORVAN_DOVECOT_SCRIPT), m_dir.path() });
    QByteArray output;
    m_port = readPortLine(*m_process, deadline, [&output](const QByteArray& line) { output += line + '\n'; });
    if (m_port == 0) {
        output += m_process->readAll();
        m_error = QStringLiteral("dovecot did not start (%1): %2")
                      .arg(m_process->errorString(), QString::fromLocal8Bit(output));
        return false;
    }
    // dovecot serves once its master has taken the socket; its log says so before any login works.
    const QString log = m_dir.filePath(QStringLiteral("dovecot.log"));
    while (!deadline.hasExpired()) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("starting up"))
            return true;
        if (m_process->waitForFinished(20)) {
            m_error = QStringLiteral("dovecot ended: %1").arg(QString::fromLocal8Bit(output + m_process->readAll()));
            return false;
        }
    }
    m_error = QStringLiteral("dovecot did not report its start within %1 ms").arg(kStartMs);
    return false;
}

void DovecotServer::requestStop()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->terminate();
}

void DovecotServer::stop()
{
    // SIGTERM to the master, which ends its children; SIGKILL would leave them behind.
    if (m_process)
        stopFixtureProcess(*m_process, kStopMs);
}

bool DovecotServer::runDoveadm(const QStringList& arguments, QByteArray* output)
{
    QProcess doveadm;
    doveadm.setProcessChannelMode(QProcess::MergedChannels);
    doveadm.start(QStringLiteral("/usr/bin/doveadm"),
        QStringList { QStringLiteral("-c"), m_dir.filePath(QStringLiteral("dovecot.conf")) } + arguments);
    if (!doveadm.waitForFinished(kStopMs) || doveadm.exitStatus() != QProcess::NormalExit || doveadm.exitCode() != 0) {
        m_error = QStringLiteral("doveadm %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(doveadm.readAll()));
        return false;
    }
    if (output)
        *output = doveadm.readAll();
    return true;
}

bool DovecotServer::kick(const QString& user)
{
    // doveadm only signals the session processes; until one has exited it may still answer a command, so
    // the sessions are held by their process ids and waited for.
    QByteArray sessions;
    if (!runDoveadm({ QStringLiteral("-f"), QStringLiteral("flow"), QStringLiteral("who"), QStringLiteral("-1"), user },
            &sessions))
        return false;
    std::vector<int> exits;
    for (const QByteArray& field : sessions.simplified().split(' ')) {
        if (!field.startsWith("pid="))
            continue;
        // Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage, so C++ cannot link against it.
        const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(field.mid(4).toLongLong()), 0));
        if (pidfd >= 0)
            exits.push_back(pidfd);
    }
    if (exits.empty())
        return true;
    // doveadm kick fails when it finds no session: the sessions listed may have ended on their own meanwhile. Their
    // processes' ends decide.
    const bool kicked = runDoveadm({ QStringLiteral("kick"), user });
    const QDeadlineTimer deadline(kStopMs);
    bool ended = true;
    for (const int pidfd : exits) {
        pollfd exit { pidfd, POLLIN, 0 };
        int ready = 0;
        do
            ready = ::poll(&exit, 1, int(deadline.remainingTime()));
        while (ready < 0 && errno == EINTR);
        ended = ended && ready > 0;
        ::close(pidfd);
    }
    if (kicked && !ended)
        m_error
            = QStringLiteral("the kicked sessions of %1 were still running after %2 s").arg(user).arg(kStopMs / 1000);
    return ended;
}

QString DovecotServer::maildirPath(const QString& user, const QString& wireFolder) const
{
    const QString base = m_dir.filePath(QStringLiteral("mail/") + user);
    if (wireFolder.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return base;
    // Namespace "INBOX." with "." as separator: maildir++ keeps "INBOX.Sent" as the folder ".Sent".
    QString name = wireFolder;
    if (name.startsWith(QLatin1String("INBOX.")))
        name = name.mid(6);
    return base + QStringLiteral("/.") + name;
}

bool DovecotServer::makeMailPath(const QString& path)
{
    // Each level is handed over on its own, so the mail processes can add beside what the test put there.
    const QString mailRoot = m_dir.filePath(QStringLiteral("mail"));
    QDir().mkpath(mailRoot);
    QString current = mailRoot;
    for (const QString& part : QDir(mailRoot).relativeFilePath(path).split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + part;
        if (!QDir().exists(current) && !QDir().mkdir(current)) {
            m_error = QStringLiteral("cannot make %1").arg(current);
            return false;
        }
        handToMailUser(current);
    }
    return true;
}

bool DovecotServer::seedMessage(const QString& user, const QString& folder, const QByteArray& message)
{
    const QString maildir = maildirPath(user, folder);
    for (const char* sub : { "cur", "new", "tmp" }) {
        if (!makeMailPath(maildir + u'/' + QLatin1String(sub)))
            return false;
    }
    const QString name = QStringLiteral("%1/new/%2.M%3P%4.orvan-test")
                             .arg(maildir)
                             .arg(1700000000 + m_seeded)
                             .arg(m_seeded)
                             .arg(::getpid());
    ++m_seeded;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) {
        m_error = file.errorString();
        return false;
    }
    file.close();
    handToMailUser(name);
    return true;
}

std::unique_ptr<DovecotServer>& SuiteDovecot::slot()
{
    static std::unique_ptr<DovecotServer> server;
    return server;
}

std::unique_ptr<DovecotServer>& SuiteDovecot::stopping()
{
    static std::unique_ptr<DovecotServer> server;
    return server;
}

DovecotServer& SuiteDovecot::server()
{
    // Its QProcess must go while the application object still exists.
    static const bool cleanedAtTheEnd = [] {
        qAddPostRoutine([] {
            slot().reset();
            stopping().reset();
        });
        return true;
    }();
    Q_UNUSED(cleanedAtTheEnd);
    if (!slot())
        slot() = std::make_unique<DovecotServer>();
    return *slot();
}

bool SuiteDovecot::freshAccount(const QString& user, const QString& password)
{
    DovecotServer& dovecot = server();
    return dovecot.start() && dovecot.freshAccount(user, password);
}

void SuiteDovecot::stop()
{
    if (!slot())
        return;
    slot()->requestStop();
    stopping() = std::move(slot());
}

} // namespace testsupport
