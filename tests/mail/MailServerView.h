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
inline QStringList serverView(quint16 Port, const QString& User, const QString& Password, const QString& Folder,
    bool MayBeGone = false)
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

} // namespace mailtest
