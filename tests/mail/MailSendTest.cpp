// The mail client user against real servers: the test of an external SMTP server, and the sending through the
// service's server or an external one, each followed by one probe of the IMAP session.
#include "mail/LxOffsiteSMTP.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::SmtpSink;

SmtpSink::Options loginOptions()
{
    SmtpSink::Options options;
    options.user = QStringLiteral("ann");
    options.password = QStringLiteral("secret");
    options.authRequired = true;
    return options;
}

// --- TLxOffsiteSMTP::TestLogin

class SmtpTestLogin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        withLogin = std::make_unique<SmtpSink>(loginOptions());
        withoutLogin = std::make_unique<SmtpSink>();
        ASSERT_TRUE(withLogin->start()) << qPrintable(withLogin->errorString());
        ASSERT_TRUE(withoutLogin->start()) << qPrintable(withoutLogin->errorString());
    }
    static void TearDownTestSuite()
    {
        withLogin.reset();
        withoutLogin.reset();
    }

    static inline std::unique_ptr<SmtpSink> withLogin;
    static inline std::unique_ptr<SmtpSink> withoutLogin;
};

TEST_F(SmtpTestLogin, SucceedsOnlyWhenTheAskedLoginSucceeded)
{
    ASSERT_TRUE(withLogin && withoutLogin);
    const QString auth = QStringLiteral("127.0.0.1:%1").arg(withLogin->port());
    const QString plain = QStringLiteral(" 127.0.0.1 : %1 ").arg(withoutLogin->port());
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
    };
    const Row rows[] = {
        { "right password", auth, true, QStringLiteral("secret"), true },
        // The SMTP client goes on after a refused AUTH; the test must not call that a login.
        { "wrong password", auth, true, QStringLiteral("wrong"), false },
        { "no login asked, none sent", auth, false, QStringLiteral("wrong"), true },
        { "blanks around host and port", plain, false, QString(), true },
        // A server that offers no AUTH cannot have accepted the login.
        { "login asked, server offers none", plain, true, QStringLiteral("secret"), false },
        { "nothing listening", nobody, false, QString(), false },
    };
    for (const Row& row : rows) {
        TLxOffsiteSMTP smtp;
        smtp.SetValues(true, row.server, row.requiresLogin, QStringLiteral("ann"), row.password);
        EXPECT_EQ(smtp.TestLogin(), row.expected) << row.name;
    }
    // Only the right password logged in; the test sends no mail.
    EXPECT_TRUE(withLogin->messages().isEmpty());
}

} // namespace
