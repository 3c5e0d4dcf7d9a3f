/*
 * Drives a Python SMTP server as a child process and reads back what it recorded. start() turns
 * the options into arguments, launches the script and waits for the port it prints. messages() and
 * commands() read the script's files in the temporary folder afresh on each call, so a test can
 * call them while the sink runs. Stopping the process leaves those files in place until the object
 * goes.
 */
#include "tests/support/SmtpSink.h"

#include "tests/support/FixtureProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace testsupport {

namespace {

constexpr int startDeadlineMs = 15000;
constexpr int stopDeadlineMs = 5000;

constexpr QLatin1String messagesFile("messages.jsonl");
constexpr QLatin1String commandsFile("commands.txt");
constexpr QLatin1String stderrFile("stderr.txt");

// A value that is not an array gives an empty list, and an entry that is not a string gives an
// empty text.
QStringList texts(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& entry : value.toArray())
        list.append(entry.toString());
    return list;
}

} // namespace

SmtpSink::SmtpSink()
    : SmtpSink(Options())
{
}

SmtpSink::SmtpSink(Options options)
    : m_dir(QDir::tempPath() + QStringLiteral("/orvan-smtp-XXXXXX"))
    , m_options(std::move(options))
{
}

SmtpSink::~SmtpSink()
{
    stop();
}

bool SmtpSink::start()
{
    // m_process stays set even when the start fails, so one object launches the sink once at most.
    if (m_process || !m_dir.isValid()) {
        m_error = m_process ? QStringLiteral("the sink was already started")
                            : QStringLiteral("cannot create the sink's folder: ") + m_dir.errorString();
        return false;
    }
    QStringList arguments { QStringLiteral(ORVAN_SMTP_SINK_SCRIPT), QStringLiteral("--messages"),
        filePath(messagesFile), QStringLiteral("--commands"), filePath(commandsFile), QStringLiteral("--bind"),
        m_options.bind };
    if (m_options.tls != Options::Tls::None) {
        arguments << QStringLiteral("--certificate")
                  << (m_options.certificate.isEmpty() ? tlsFixture(QStringLiteral("localhost.pem"))
                                                      : m_options.certificate);
    }
    if (m_options.tls == Options::Tls::Implicit)
        arguments << QStringLiteral("--implicit-tls");
    // Password and mechanisms are passed on only together with a user; without one they have no
    // effect.
    if (!m_options.user.isEmpty())
        arguments << QStringLiteral("--user") << m_options.user << QStringLiteral("--password") << m_options.password
                  << QStringLiteral("--mechanisms") << m_options.mechanisms.join(u',');
    if (m_options.authRequired)
        arguments << QStringLiteral("--auth-required");
    if (m_options.sizeLimit > 0)
        arguments << QStringLiteral("--size-limit") << QString::number(m_options.sizeLimit);

    m_process = std::make_unique<QProcess>();
    // Only the port line comes on stdout; stderr goes to a file, so that the sink never stalls on a full pipe
    // while the test blocks in a send.
    m_process->setStandardErrorFile(filePath(stderrFile));
    m_process->start(QStringLiteral("/usr/bin/python3"), arguments);

    m_port = readPortLine(*m_process, QDeadlineTimer(startDeadlineMs));
    if (m_port != 0)
        return true;

    QFile errors(filePath(stderrFile));
    const QString errorText = errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
    // The two texts go in through a single arg() call, so that a "%3" inside the process error is
    // not taken for a placeholder.
    m_error = QStringLiteral("the SMTP sink did not report its port within %1 s (%2); its stderr:\n%3")
                  .arg(startDeadlineMs / 1000)
                  .arg(m_process->errorString(), errorText);
    stop();
    return false;
}

QList<SmtpSink::Message> SmtpSink::messages() const
{
    QFile file(filePath(messagesFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    // The piece after the last newline is empty, and a line still being written does not parse;
    // both give an empty object and are skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.isEmpty())
            continue;
        messages.append({ entry.value(QLatin1String("mail_from")).toString(),
            texts(entry.value(QLatin1String("rcpt_tos"))), texts(entry.value(QLatin1String("mail_options"))),
            entry.value(QLatin1String("login")).toString(), entry.value(QLatin1String("data")).toString().toLatin1() });
    }
    return messages;
}

// A file that cannot be opened gives the same empty list as a sink that has received no command.
QStringList SmtpSink::commands() const
{
    QFile file(filePath(commandsFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString SmtpSink::tlsFixture(const QString& name)
{
    return QStringLiteral(ORVAN_TLS_FIXTURES_DIR "/") + name;
}

QString SmtpSink::filePath(const QString& name) const
{
    return m_dir.filePath(name);
}

void SmtpSink::stop()
{
    if (m_process)
        stopFixtureProcess(*m_process, stopDeadlineMs);
}

} // namespace testsupport
