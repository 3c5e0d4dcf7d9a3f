#pragma once

#include "foundation/ui/LxForm.h"
#include "mail/LxOffsiteMailIdentityList.h"
#include "mail/LxOffsiteSMTP.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TLxMailClientUser;

namespace foundation {
class ActionList;
}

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

    // Whether Forward may be saved as the forwarding address of the mailbox OwnAddress: never with a blank (or any
    // other white space or control character) in it, never when it names that same mailbox (the same name without
    // a domain, at the own domain or at the mail server's host, letter case ignored: the mail would go round in
    // circles), and, while forwarding is checked, never empty.
    static bool ForwardAddressValid(const QString& OwnAddress, const QString& Forward, bool ForwardChecked);

    QGroupBox* GbOrvanName = nullptr;
    QLabel* LblOrvanName = nullptr;
    QLineEdit* EdOrvanFullName = nullptr;
    QCheckBox* CbForward = nullptr;
    QLineEdit* EdForward = nullptr;
    QCheckBox* CbForwardKeep = nullptr;
    QGroupBox* GbSMTP = nullptr;
    QRadioButton* RbOrvan = nullptr;
    QRadioButton* RbCustom = nullptr;
    QCheckBox* CbLogin = nullptr;
    QLabel* LblSMTP = nullptr;
    QLineEdit* EdSMTP = nullptr;
    QLabel* LblUserName = nullptr;
    QLineEdit* EdUserName = nullptr;
    QLabel* LblPassword = nullptr;
    QLineEdit* EdPassword = nullptr;
    QPushButton* BtnTest = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    QAction* AcTestSMTP = nullptr;
    foundation::ActionList* AL = nullptr;

    // True while the SMTP test runs.
    bool Testing() const { return FTesting; }

protected:
    bool CloseQuery() override;
    void done(int result) override;

private:
    // Fills the captions and the controls for User's settings; the change handlers take the values into the
    // working copies.
    void Prepare(
        const TLxOffsiteMailIdentityList& UserAccounts, const TLxOffsiteSMTP& UserSMTP, const TLxMailClientUser& User);
    bool ForwardAddressValid() const;
    void ForwardChange();
    void SMTPChange();
    void EventHandler();
    void AcTestSMTPExecute();

    // The working copies; the caller's objects change only on OK.
    TLxOffsiteMailIdentityList FAccounts;
    TLxOffsiteSMTP FSMTP;
    QString FOwnAddress;
    bool FTesting = false;
};
