// The mail client user against real servers: the test of an external SMTP server, and the sending through the
// service's server or an external one, each followed by one probe of the IMAP session.
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxOffsiteSMTP.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::DovecotServer;
using testsupport::ScopedVariable;
using testsupport::SmtpSink;

// An external server with STARTTLS, or in clear.
SmtpSink::Options loginOptions(SmtpSink::Options::Tls tls = SmtpSink::Options::Tls::StartTls)
{
    SmtpSink::Options options;
    options.user = QStringLiteral("ann");
    options.password = QStringLiteral("secret");
    options.authRequired = true;
    options.tls = tls;
    return options;
}

SmtpSink::Options tlsOnly()
{
    SmtpSink::Options options;
    options.tls = SmtpSink::Options::Tls::StartTls;
    return options;
}

// The test authority, which signed the sinks' certificates, trusted for one test.
ScopedVariable trustTestAuthority()
{
    return ScopedVariable("SSL_CERT_FILE", SmtpSink::tlsFixture(QStringLiteral("ca.pem")));
}

// --- TLxOffsiteSMTP::TestLogin

class SmtpTestLogin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        withLogin = std::make_unique<SmtpSink>(loginOptions());
        withoutLogin = std::make_unique<SmtpSink>(tlsOnly());
        inClear = std::make_unique<SmtpSink>(loginOptions(SmtpSink::Options::Tls::None));
        for (SmtpSink* sink : { withLogin.get(), withoutLogin.get(), inClear.get() })
            ASSERT_TRUE(sink->start()) << qPrintable(sink->errorString());
    }
    static void TearDownTestSuite()
    {
        withLogin.reset();
        withoutLogin.reset();
        inClear.reset();
    }

    const ScopedVariable trust = trustTestAuthority();
    static inline std::unique_ptr<SmtpSink> withLogin;
    static inline std::unique_ptr<SmtpSink> withoutLogin;
    static inline std::unique_ptr<SmtpSink> inClear;
};

TEST_F(SmtpTestLogin, SucceedsOnlyWhenTheAskedLoginSucceeded)
{
    ASSERT_TRUE(withLogin && withoutLogin && inClear);
    const QString auth = QStringLiteral("127.0.0.1:%1").arg(withLogin->port());
    const QString plain = QStringLiteral(" 127.0.0.1 : %1 ").arg(withoutLogin->port());
    const QString clear = QStringLiteral("127.0.0.1:%1").arg(inClear->port());
    QString nobody;
    {
        SmtpSink stopped;
        ASSERT_TRUE(stopped.start()) << qPrintable(stopped.errorString());
        nobody = QStringLiteral("127.0.0.1:%1").arg(stopped.port());
    }

    struct Row
    {
        const char* name;
        QString server;
        bool requiresLogin;
        QString password;
        bool expected;
        // What the reason of a failure holds.
        QString reason;
    };
    const Row rows[] = {
        { "right password", auth, true, QStringLiteral("secret"), true, {} },
        // The SMTP client goes on after a refused AUTH; the test must not call that a login.
        { "wrong password", auth, true, QStringLiteral("wrong"), false, QStringLiteral("535 ") },
        { "no login asked, none sent", auth, false, QStringLiteral("wrong"), true, {} },
        { "blanks around host and port", plain, false, QString(), true, {} },
        // A server that offers no AUTH cannot have accepted the login.
        { "login asked, server offers none", plain, true, QStringLiteral("secret"), false,
            QStringLiteral("offers no login") },
        // The same rule as the sending: no login in clear.
        { "login asked, server without TLS", clear, true, QStringLiteral("secret"), false,
            QStringLiteral("offers no encryption") },
        { "no login asked, server without TLS", clear, false, QString(), true, {} },
        { "nothing listening", nobody, false, QString(), false, QStringLiteral("Cannot connect") },
    };
    for (const Row& row : rows) {
        TLxOffsiteSMTP smtp;
        smtp.SetValues(true, row.server, row.requiresLogin, QStringLiteral("ann"), row.password);
        QString reason;
        EXPECT_EQ(smtp.TestLogin(&reason), row.expected) << row.name;
        EXPECT_TRUE(row.reason.isEmpty() ? reason.isEmpty() : reason.contains(row.reason))
            << row.name << ": " << qPrintable(reason);
    }
    // Only the right password logged in; the test sends no mail; nothing was sent in clear.
    EXPECT_TRUE(withLogin->messages().isEmpty());
    EXPECT_FALSE(inClear->commands().contains(QStringLiteral("AUTH clear")));
}

// --- TLxMailClientUser::SendMessage

class MailSend : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SmtpSink::Options serviceLogin;
        serviceLogin.user = QStringLiteral("ann-smtp");
        serviceLogin.password = QStringLiteral("service pw");
        serviceLogin.authRequired = true;
        service = std::make_unique<SmtpSink>(serviceLogin);
        external = std::make_unique<SmtpSink>(loginOptions());
        // No TLS: nothing secret goes to it.
        externalPlain = std::make_unique<SmtpSink>();
        for (SmtpSink* sink : { service.get(), external.get(), externalPlain.get() })
            ASSERT_TRUE(sink->start()) << qPrintable(sink->errorString());
    }
    static void TearDownTestSuite()
    {
        service.reset();
        external.reset();
        externalPlain.reset();
        testsupport::SuiteDovecot::stop();
    }
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(QStringLiteral("ann"), QStringLiteral("ftp-secret")))
            << qPrintable(dovecot->errorString());
    }

    const ScopedVariable trust = trustTestAuthority();
    DovecotServer* const dovecot = &testsupport::SuiteDovecot::server();
    static inline std::unique_ptr<SmtpSink> service;
    static inline std::unique_ptr<SmtpSink> external;
    static inline std::unique_ptr<SmtpSink> externalPlain;
};

TEST_F(MailSend, ThroughTheChosenServerThenOneProbe)
{
    ASSERT_TRUE(dovecot && service && external && externalPlain);
    TLxFtpClient ftp;
    ftp.SetUserName(QStringLiteral("ann"));
    ftp.SetPassWord(QStringLiteral("ftp-secret"));
    TLxMailClientUser user(&ftp, false, platform::ini::IniFile());
    TLxIMAPIdentity& identity = user.Identity();
    identity.FullName = QStringLiteral("Ann Berg");
    identity.SmtpClient.UserName = QStringLiteral("ann-smtp");
    identity.SmtpClient.Password = QStringLiteral("service pw");
    identity.SetImapPort(dovecot->port());
    identity.SetSmtpPort(service->port());
    ASSERT_TRUE(identity.Login()) << qPrintable(identity.LastResult());

    TLxMessage message;
    message.setFrom(identity.FromText());
    message.setTo({ QStringLiteral("kim@example.org") });
    message.setSubject(QStringLiteral("Gr\u00fc\u00dfe"));
    message.composeText(QStringLiteral("Hej Kim,\n.\nsee you\n"));

    struct Row
    {
        const char* name;
        bool useOffsite;
        QString server;
        bool requiresLogin;
        SmtpSink* sink; // nullptr: nothing can take it
        QString login; // the user the sink saw log in
    };
    const QString externalHost = QStringLiteral("127.0.0.1:%1").arg(external->port());
    const Row rows[] = {
        // The external server's texts stay while it is switched off, and are not used.
        { "service", false, externalHost, true, service.get(), QStringLiteral("ann-smtp") },
        { "external with login", true, externalHost, true, external.get(), QStringLiteral("ann") },
        // The user name and password stay in the settings, but a server without login gets none.
        { "external without login", true, QStringLiteral("127.0.0.1:%1").arg(externalPlain->port()), false,
            externalPlain.get(), QString() },
        { "external server unreachable", true, QStringLiteral("127.0.0.1:1"), false, nullptr, QString() },
        // The service's server in clear with a login, taken for an external one: the login is not sent.
        { "external login without TLS", true, QStringLiteral("127.0.0.1:%1").arg(service->port()), true, nullptr,
            QString() },
    };
    int sentBefore = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        user.OffsiteSMTP().SetValues(
            row.useOffsite, row.server, row.requiresLogin, QStringLiteral("ann"), QStringLiteral("secret"));
        const int probes = TLxIMAPIdentity::ProbeCount();
        QString resultText;
        QStringList rejected;
        const bool sent = user.SendMessage(
            message, QStringLiteral("Kim <kim@example.org>, 550-nobody@example.org"), resultText, nullptr, &rejected);

        EXPECT_EQ(sent, row.sink != nullptr) << qPrintable(resultText);
        EXPECT_EQ(TLxIMAPIdentity::ProbeCount(), probes + 1);
        EXPECT_TRUE(identity.LastResultOk());
        const int sentNow = service->messages().size() + external->messages().size() + externalPlain->messages().size();
        EXPECT_EQ(sentNow, sentBefore + (row.sink ? 1 : 0));
        sentBefore = sentNow;
        if (!row.sink)
            continue;
        EXPECT_EQ(rejected, QStringList { QStringLiteral("550-nobody@example.org") });
        ASSERT_FALSE(row.sink->messages().isEmpty());
        const SmtpSink::Message got = row.sink->messages().constLast();
        EXPECT_EQ(got.mailFrom, QStringLiteral("ann@orvan.example"));
        EXPECT_EQ(got.rcptTos, QStringList { QStringLiteral("kim@example.org") });
        EXPECT_EQ(got.login, row.login);
        EXPECT_EQ(got.data.toStdString(), message.lines().toStdString());
    }
    identity.Logout();
}

} // namespace
