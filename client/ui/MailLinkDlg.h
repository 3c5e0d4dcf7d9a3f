#pragma once

#include "client/ui/MailDialog.h"

// "E-mail a link": the recipients and a message for a mail that carries a link to files of the account.
class TdlgMailLink : public client::MailDialog
{
public:
    explicit TdlgMailLink(QWidget* Owner = nullptr);
};
