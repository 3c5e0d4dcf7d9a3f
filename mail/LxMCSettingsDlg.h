#pragma once

#include "foundation/LxForm.h"
#include "mail/LxOffsiteMailIdentityList.h"
#include "mail/LxOffsiteSMTP.h"

class TLxMailClientUser;

// The mail client's "Settings" dialog: the identity's full name, the server-side forwarding of the account's mail
// and the SMTP server used for sending. It edits working copies, which go back to the caller only on OK. Main
// thread.
class TFormLxMCSettings : public TLxForm
{
public:
    explicit TFormLxMCSettings(QWidget* Owner = nullptr);

    // Shows the dialog modally over the active window. True when it closed with OK, after the full name, the
    // account list and the SMTP settings have been copied back; otherwise nothing changes. The dialog is gone when
    // this returns.
    static bool EditSettings(TLxOffsiteMailIdentityList& Accounts, TLxOffsiteSMTP& SMTP, TLxMailClientUser& User);
};
