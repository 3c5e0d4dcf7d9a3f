#pragma once

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "session/LxFtpClient.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace mailtest {

// The subjects of a folder as another session of the user finds them, sorted, each followed by " draft" and
// " seen" when the message has those flags.
inline QStringList serverView(quint16 Port, const QString& User, const QString& Password, const QString& Folder)
{
    TLxFtpClient ftp;
    ftp.SetUserName(User);
    ftp.SetPassWord(Password);
    TLxIMAPIdentity other(&ftp);
    other.SetImapPort(Port);
    other.SetImapTimeout(10000);
    EXPECT_TRUE(other.Login());
    EXPECT_TRUE(other.DownloadHeaders(Folder, {}));
    QStringList view;
    for (int i = 0; i < other.Messages().Count(); ++i) {
        const TLxMessage* message = other.Messages().Items(i);
        view.append(message->subject() + (message->Flags() & mfDraft ? QStringLiteral(" draft") : QString())
            + (message->Flags() & mfSeen ? QStringLiteral(" seen") : QString()));
    }
    view.sort();
    other.Logout();
    return view;
}

} // namespace mailtest
