#pragma once

#include "mail/MailViewCore.h"

namespace mailtest {

// The mail view's folder list as a window-free test sees it: it keeps the mail client it is given and counts the
// fetches of new mail.
class RecordingMailFrame : public mail::MailViewFrame
{
public:
    TLxMailClientUser* MailClientUser() const override { return user; }
    void SetMailClientUser(TLxMailClientUser* User) override { user = User; }
    void GetMail() override { ++gotMail; }
    void SetFrameEnabled(bool) override { }

    TLxMailClientUser* user = nullptr;
    int gotMail = 0;
};

} // namespace mailtest
