#pragma once

// The fixture of the tests that send mail: the test suite's dovecot and an SMTP sink for the test suite, and a mail
// client user, Ann Lee, with a fresh account, logged in on the one, who sends through the other.
#include "foundation/ProgramObjects.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"
#include "tests/mail/MailServerView.h"
#include "tests/support/DovecotServer.h"
#include "tests/support/SmtpSink.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class SendingMailTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sink = std::make_unique<SmtpSink>();
        ASSERT_TRUE(sink->start()) << qPrintable(sink->errorString());
    }
    static void TearDownTestSuite()
    {
        sink.reset();
        SuiteDovecot::stop();
    }

    void SetUp() override
    {
        ASSERT_TRUE(sink);
        ASSERT_TRUE(SuiteDovecot::freshAccount(kUser, kPassword)) << qPrintable(dovecot->errorString());
        m_ftp.SetUserName(kUser);
        m_ftp.SetPassWord(kPassword);
        m_user = std::make_unique<TLxMailClientUser>(&m_ftp, false, platform::ini::IniFile());
        identity().FullName = QStringLiteral("Ann Lee");
        identity().EMailAddress = QStringLiteral("ann@orvan.example");
        identity().SetImapPort(dovecot->port());
        identity().SetSmtpPort(sink->port());
        identity().SetImapTimeout(10000);
        ASSERT_TRUE(identity().Login()) << qPrintable(identity().LastResult());
    }
    void TearDown() override
    {
        if (m_user)
            identity().Logout();
    }

    TLxIMAPIdentity& identity() const { return m_user->Identity(); }

    // The messages of a folder on the server, counted in its maildir.
    int folderCount(const QString& Folder) const
    {
        int count = 0;
        for (const char* sub : { "cur", "new" }) {
            const QDir dir(dovecot->maildirPath(kUser, Folder) + QLatin1Char('/') + QLatin1String(sub));
            count += int(dir.entryList(QDir::Files).size());
        }
        return count;
    }

    static inline const QString& kUser = mailtest::kUser;
    static inline const QString& kPassword = mailtest::kPassword;
    DovecotServer* const dovecot = &SuiteDovecot::server();
    static inline std::unique_ptr<SmtpSink> sink;
    foundation::ProgramObjects m_objects { foundation::Program::Client };
    TLxFtpClient m_ftp;
    std::unique_ptr<TLxMailClientUser> m_user;
};

} // namespace testsupport
