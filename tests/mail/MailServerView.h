#pragma once

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpClient.h"

#include "tests/support/DovecotServer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace mailtest {

// The user of the mail tests against a private dovecot.
inline const QString kUser = QStringLiteral("ann");
inline const QString kPassword = QStringLiteral("secret");

// The mail client of the user on Ftp's login, logged in to the started Server with the headers of Folder; a
// failure is a failed expectation.
inline std::unique_ptr<TLxMailClientUser> loggedInUser(
    const testsupport::DovecotServer& Server, TLxFtpClient& Ftp, const QString& Folder)
{
    Ftp.SetUserName(kUser);
    Ftp.SetPassWord(kPassword);
    auto user = std::make_unique<TLxMailClientUser>(&Ftp, false, platform::ini::IniFile());
    user->Identity().SetImapPort(Server.port());
    user->Identity().SetImapTimeout(10000);
    EXPECT_TRUE(user->Identity().Login()) << qPrintable(user->Identity().LastResult());
    EXPECT_TRUE(user->Identity().DownloadHeaders(Folder, {}));
    return user;
}

// The first message of the list with Subject; null when there is none.
inline TLxMessage* bySubject(const TLxMessageList& Messages, const QString& Subject)
{
    for (int i = 0; i < Messages.Count(); ++i)
        if (Messages.Items(i)->subject() == Subject)
            return Messages.Items(i);
    return nullptr;
}

// The subjects of Folder as another session of User finds them, sorted, each followed by " draft" and " seen" when
// the message has those flags. A folder the server cannot open is a failed expectation unless MayBeGone, when it
// lists nothing.
inline QStringList serverView(
    quint16 Port, const QString& User, const QString& Password, const QString& Folder, bool MayBeGone = false)
{
    TLxFtpClient ftp;
    ftp.SetUserName(User);
    ftp.SetPassWord(Password);
    TLxIMAPIdentity other(&ftp);
    other.SetImapPort(Port);
    other.SetImapTimeout(10000);
    EXPECT_TRUE(other.Login());
    const bool opened = other.DownloadHeaders(Folder, {});
    EXPECT_TRUE(opened || MayBeGone) << qPrintable(Folder);
    QStringList view;
    for (int i = 0; opened && i < other.Messages().Count(); ++i) {
        const TLxMessage* message = other.Messages().Items(i);
        view.append(message->subject() + (message->Flags() & mfDraft ? QStringLiteral(" draft") : QString())
            + (message->Flags() & mfSeen ? QStringLiteral(" seen") : QString()));
    }
    view.sort();
    other.Logout();
    return view;
}

// The view of the private dovecot's user of the mail tests; a folder it no longer has lists nothing.
inline QStringList serverView(const testsupport::DovecotServer& Server, const QString& Folder)
{
    return serverView(Server.port(), kUser, kPassword, Folder, true);
}

// A test of the mail user, with a fresh account, against the test suite's dovecot: messages are seeded before start,
// which logs the user in with the headers of a folder.
class LoggedInTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { testsupport::SuiteDovecot::stop(); }
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::SuiteDovecot::freshAccount(kUser, kPassword)) << qPrintable(m_server.errorString());
    }

    void seed(const QString& Folder, const QByteArray& Message)
    {
        ASSERT_TRUE(m_server.seedMessage(kUser, Folder, Message)) << qPrintable(m_server.errorString());
    }

    // Logs the user in and downloads the headers of Folder.
    void start(const QString& Folder = QStringLiteral("INBOX"))
    {
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        m_user = loggedInUser(m_server, m_ftp, Folder);
        ASSERT_FALSE(HasFailure());
    }

    TLxIMAPIdentity& identity() const { return m_user->Identity(); }
    TLxMessage* bySubject(const QString& Subject) const { return mailtest::bySubject(identity().Messages(), Subject); }
    QStringList serverView(const QString& Folder) const { return mailtest::serverView(m_server, Folder); }

    testsupport::DovecotServer& m_server = testsupport::SuiteDovecot::server();
    TLxFtpClient m_ftp;
    std::unique_ptr<TLxMailClientUser> m_user;
};

} // namespace mailtest
