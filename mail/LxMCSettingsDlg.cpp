/*
 * Builds the settings form as a dialog-bordered TLxForm with a fixed object name; EditSettings
 * leaves its three arguments untouched and answers false.
 */
#include "mail/LxMCSettingsDlg.h"

#include "mail/LxMailClientUser.h"

TFormLxMCSettings::TFormLxMCSettings(QWidget* Owner)
    : TLxForm(QStringLiteral("TFormLxMCSettings"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("FormLxMCSettings"));
}

bool TFormLxMCSettings::EditSettings(TLxOffsiteMailIdentityList& Accounts, TLxOffsiteSMTP& SMTP,
    TLxMailClientUser& User)
{
    (void)Accounts;
    (void)SMTP;
    (void)User;
    return false;
}
