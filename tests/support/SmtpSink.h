#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace testsupport {

// Runs the SMTP sink (tests/fixtures/smtp_sink.py, aiosmtpd under /usr/bin/python3) for one test.
//
// Contract: a test constructs it on its main thread with the options it wants and calls start(), which blocks
// until the sink has bound a free port on 127.0.0.1 or 15 s have passed; on failure errorString() holds the
// reason and the sink's stderr. The object owns a temporary folder with the file of received messages and the
// sink's stderr, and the sink process, which the destructor stops by its own process id (terminate, then kill).
//
// Recipients whose local part begins with a three-digit code and "-" ("550-nobody@example.org") are answered
// with that code (2xx accepted); every other recipient gets 250.
class SmtpSink
{
public:
    struct Options
    {
        // Offers AUTH when not empty; mechanisms from "LOGIN" and "CRAM-MD5".
        QString user;
        QString password;
        QStringList mechanisms { QStringLiteral("LOGIN"), QStringLiteral("CRAM-MD5") };
        // Mail commands are answered 530 until a login succeeded.
        bool authRequired = false;
        // Announced with SIZE; larger messages are refused with 552. 0: no limit, no SIZE.
        qint64 sizeLimit = 0;
        enum class Tls {
            None,
            StartTls, // offered with STARTTLS
            Implicit, // from the first byte
        };
        Tls tls = Tls::None;
        // The certificate and key (one PEM file) of TLS; tlsFixture("localhost.pem") when empty.
        QString certificate {};
        // The address the sink listens on.
        QString bind = QStringLiteral("127.0.0.1");
    };

    struct Message
    {
        QString mailFrom;
        QStringList rcptTos;
        QStringList mailOptions;
        // The user of a successful AUTH; empty without one.
        QString login;
        // As received, after the final dot was taken away and dots were unstuffed.
        QByteArray data;
    };

    SmtpSink();
    explicit SmtpSink(Options options);
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }

    // The messages accepted so far, oldest first.
    QList<Message> messages() const;
    // The commands received so far, oldest first, each as its verb and "tls" or "clear" ("AUTH tls").
    QStringList commands() const;

    // A file of tests/fixtures/tls: "ca.pem" (the test authority, to be trusted through SSL_CERT_FILE),
    // "localhost.pem" (for localhost, 127.0.0.1 and ::1), "other-name.pem" (for other.example).
    static QString tlsFixture(const QString& name);

private:
    QString filePath(const QString& name) const;
    void stop();

    QTemporaryDir m_dir;
    Options m_options;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace testsupport
