#include "mail/MailUserData.h"

namespace mail {

MailUserData::~MailUserData() = default;

void MailUserData::LoadMailClientUser(TLxFtpClient* Client, const platform::ini::IniFile& Ini, bool LoginNow)
{
    if (MailClientUser)
        MailClientUser->Refresh(Client, Ini, LoginNow);
    else
        MailClientUser = std::make_unique<TLxMailClientUser>(Client, LoginNow, Ini);
}

} // namespace mail
