/*
 * Makes the mail client user on the first load and refreshes that same object later, so pointers
 * to it stay valid; Clock is used only when it is made.
 */
#include "mail/MailUserData.h"

namespace mail {

MailUserData::~MailUserData() = default;

void MailUserData::LoadMailClientUser(
    TLxFtpClient* Client, const platform::ini::IniFile& Ini, bool LoginNow, std::shared_ptr<platform::Clock> Clock)
{
    if (MailClientUser)
        MailClientUser->Refresh(Client, Ini, LoginNow);
    else
        MailClientUser = std::make_unique<TLxMailClientUser>(Client, LoginNow, Ini, std::move(Clock));
}

} // namespace mail
