// Sending to an external server in TLS (aiosmtpd with the test certificates, the test authority trusted through
// SSL_CERT_FILE): STARTTLS, TLS from the first byte, a server without TLS, certificates not accepted, IPv6.
#include "mail/smtpsend.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SmtpSink.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScopedVariable;
using testsupport::SmtpSink;
using Tls = SmtpSink::Options::Tls;

const QStringList kMessage { QStringLiteral("Subject: test"), QString(), QStringLiteral("Hej") };

SmtpSink::Options sinkOptions(
    Tls tls, const QString& certificate = {}, const QString& bind = QStringLiteral("127.0.0.1"))
{
    SmtpSink::Options options;
    options.user = QStringLiteral("ann");
    options.password = QStringLiteral("secret");
    options.authRequired = true;
    options.tls = tls;
    options.certificate = certificate.isEmpty() ? QString() : SmtpSink::tlsFixture(certificate);
    options.bind = bind;
    return options;
}

// A verb the sink received, in TLS or in clear.
int countOf(const QStringList& commands, const char* command)
{
    return int(commands.count(QString::fromLatin1(command)));
}

TEST(SmtpTls, SendingToAnExternalServer)
{
    struct Row
    {
        const char* name;
        SmtpSink::Options sink;
        // The host as the user types it; %1 is the port.
        QString host;
        bool trustTestAuthority;
        QString user;
        bool sent;
        // What the failure's text must hold.
        QStringList resultHolds;
    };
    const QString ip4 = QStringLiteral("127.0.0.1:%1");
    const QString ann = QStringLiteral("ann");
    const Row rows[] = {
        { "STARTTLS, then the login", sinkOptions(Tls::StartTls), ip4, true, ann, true, {} },
        { "STARTTLS by host name", sinkOptions(Tls::StartTls), QStringLiteral("localhost:%1"), true, ann, true, {} },
        { "IPv6 address in brackets", sinkOptions(Tls::StartTls, {}, QStringLiteral("::1")), QStringLiteral("[::1]:%1"),
            true, ann, true, {} },
        // No TLS on offer: the login is refused before AUTH, with a message that says why.
        { "no TLS, login asked", sinkOptions(Tls::None), ip4, true, ann, false,
            { QStringLiteral("127.0.0.1"), QStringLiteral("offers no encryption") } },
        // Without a login there is no secret to keep: the server's own choice (it asks for one here) decides.
        { "no TLS, no login", sinkOptions(Tls::None), ip4, true, QString(), false, { QStringLiteral("530 ") } },
        { "certificate for another name", sinkOptions(Tls::StartTls, QStringLiteral("other-name.pem")), ip4, true, ann,
            false, { QStringLiteral("certificate of 127.0.0.1"), QStringLiteral("IP address mismatch") } },
        { "certificate of an unknown authority", sinkOptions(Tls::StartTls), ip4, false, ann, false,
            { QStringLiteral("certificate of 127.0.0.1"), QStringLiteral("local issuer") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SmtpSink sink(row.sink);
        ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());
        // An empty file adds nothing to the system's authorities, which do not know the test one.
        const ScopedVariable trust("SSL_CERT_FILE",
            row.trustTestAuthority ? SmtpSink::tlsFixture(QStringLiteral("ca.pem")) : QStringLiteral("/dev/null"));

        QString resultText;
        const bool sent = SendMailMessage(QStringLiteral("ann@example.org"), QStringLiteral("kim@example.org"),
            row.host.arg(sink.port()), mail::SmtpRoute::External, kMessage, row.user,
            row.user.isEmpty() ? QString() : QStringLiteral("secret"), resultText, nullptr, nullptr);

        EXPECT_EQ(sent, row.sent) << qPrintable(resultText);
        for (const QString& part : row.resultHolds)
            EXPECT_TRUE(resultText.contains(part)) << qPrintable(resultText);
        const QStringList commands = sink.commands();
        EXPECT_EQ(countOf(commands, "AUTH clear"), 0) << qPrintable(commands.join(u','));
        EXPECT_EQ(countOf(commands, "AUTH tls"), row.sent ? 1 : 0) << qPrintable(commands.join(u','));
        EXPECT_EQ(sink.messages().size(), row.sent ? 1 : 0);
        if (row.sent) {
            EXPECT_EQ(sink.messages().constFirst().login, ann);
        }
    }
}

// TLS from the first byte (what port 465 gets), through a whole message.
TEST(SmtpTls, FromTheFirstByte)
{
    SmtpSink sink(sinkOptions(Tls::Implicit));
    ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());
    const ScopedVariable trust("SSL_CERT_FILE", SmtpSink::tlsFixture(QStringLiteral("ca.pem")));
    {
        TSMTPSend smtp;
        smtp.TargetHost = QStringLiteral("localhost");
        smtp.TargetPort = QString::number(sink.port());
        smtp.FullSSL = true;
        smtp.UserName = QStringLiteral("ann");
        smtp.Password = QStringLiteral("secret");
        ASSERT_TRUE(smtp.Login()) << qPrintable(smtp.ErrorText());
        EXPECT_TRUE(smtp.AuthDone);
        EXPECT_TRUE(smtp.MailFrom(QStringLiteral("ann@example.org"), 0));
        EXPECT_EQ(smtp.MailTo(QStringLiteral("kim@example.org")), 250);
        EXPECT_TRUE(smtp.MailData(kMessage));
        EXPECT_TRUE(smtp.Logout());
    }
    EXPECT_EQ(sink.messages().size(), 1);
    // Nothing went in clear, and the server offered no STARTTLS on a connection already in TLS.
    const QStringList commands = sink.commands();
    EXPECT_EQ(commands.filter(QStringLiteral(" clear")), QStringList()) << qPrintable(commands.join(u','));
    EXPECT_EQ(countOf(commands, "STARTTLS tls"), 0);

    // A server that speaks no TLS on the port: the client gives up with an error naming it, having sent nothing.
    SmtpSink plain(sinkOptions(Tls::None));
    ASSERT_TRUE(plain.start()) << qPrintable(plain.errorString());
    TSMTPSend smtp;
    smtp.TargetHost = QStringLiteral("127.0.0.1");
    smtp.TargetPort = QString::number(plain.port());
    smtp.FullSSL = true;
    smtp.Timeout = 10000;
    EXPECT_FALSE(smtp.Login());
    EXPECT_TRUE(smtp.ErrorText().contains(QLatin1String("127.0.0.1"))) << qPrintable(smtp.ErrorText());
    EXPECT_EQ(plain.commands(), QStringList());
}

TEST(SmtpTls, TargetAndTlsByRouteAndPort)
{
    struct Row
    {
        const char* host;
        mail::SmtpRoute route;
        const char* targetHost;
        const char* targetPort;
        bool autoTls;
        bool fullSsl;
    };
    const Row rows[] = {
        { "localhost:2525", mail::SmtpRoute::LocalProxy, "localhost", "2525", false, false },
        // The proxy's port may be any number, 465 too: it still speaks in clear to the proxy.
        { "localhost:465", mail::SmtpRoute::LocalProxy, "localhost", "465", false, false },
        { "smtp.example.org", mail::SmtpRoute::External, "smtp.example.org", "smtp", true, false },
        { "smtp.example.org:587", mail::SmtpRoute::External, "smtp.example.org", "587", true, false },
        { "smtp.example.org:465", mail::SmtpRoute::External, "smtp.example.org", "465", false, true },
        { "[2001:db8::25]:465", mail::SmtpRoute::External, "2001:db8::25", "465", false, true },
    };
    for (const Row& row : rows) {
        TSMTPSend smtp;
        smtp.SetTarget(QString::fromLatin1(row.host), row.route);
        EXPECT_EQ(smtp.TargetHost, QString::fromLatin1(row.targetHost)) << row.host;
        EXPECT_EQ(smtp.TargetPort, QString::fromLatin1(row.targetPort)) << row.host;
        EXPECT_EQ(smtp.AutoTLS, row.autoTls) << row.host;
        EXPECT_EQ(smtp.FullSSL, row.fullSsl) << row.host;
    }
}

} // namespace
