#pragma once

#include "mail/LxContacts.h"
#include "mail/LxMailClientUser.h"
#include "platform/clock/Clock.h"

#include <memory>

class TLxFtpClient;

namespace platform::ini {
class IniFile;
}

namespace mail {

// What the mail client reads and keeps of the signed-in user: whether the login used the account's secondary
// password, the session's address book and the mail client user. The client's TLxUserData is one; the mail view
// takes it by this part alone. Main thread.
class MailUserData
{
public:
    MailUserData() = default;
    virtual ~MailUserData();
    MailUserData(const MailUserData&) = delete;
    MailUserData& operator=(const MailUserData&) = delete;

    // Makes MailClientUser from Ini, or, when there is one already, refreshes it with the client and Ini (it
    // outlives the logins of a program run); it logs in only with LoginNow. A new one keeps its IMAP session alive
    // on Clock.
    void LoadMailClientUser(
        TLxFtpClient* Client, const platform::ini::IniFile& Ini, bool LoginNow, std::shared_ptr<platform::Clock> Clock);

    // The login used the account's secondary password: no address book, mail, web files, blog or mobile view, and
    // no web upload folder.
    bool IsKompisLogin = false;
    // The user's address book for the session: loaded after each login, kept until the program ends.
    TLxContacts Contacts;
    // Null until the mail view loaded the mail settings. Goes before Contacts, which it points to.
    std::unique_ptr<TLxMailClientUser> MailClientUser;
};

} // namespace mail
