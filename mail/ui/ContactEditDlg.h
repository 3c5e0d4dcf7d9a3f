#pragma once

#include "mail/LxContacts.h"

#include "foundation/ui/LxForm.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

// The dialog for one contact: its seven texts. OK writes them into the contact, untrimmed, once the e-mail address
// holds more than blanks and no text holds what cannot travel to the server; Cancel leaves the contact alone. Main
// thread.
class TfrmContactEdit : public TLxForm
{
public:
    explicit TfrmContactEdit(QWidget* Owner = nullptr);

    // The next showing edits a new contact ("New contact"); closing resets it.
    void MarkNew() { IsNew = true; }

    bool IsNew = false;
    // The contact edited; not owned.
    TLxContactRef Contact;

    QGroupBox* gbContact = nullptr;
    QLineEdit* edFirstName = nullptr;
    QLineEdit* edLastName = nullptr;
    QLineEdit* EdCompany = nullptr;
    QLineEdit* edEmail = nullptr;
    QLineEdit* EdPhoneWork = nullptr;
    QLineEdit* EdPhoneHome = nullptr;
    QLineEdit* EdPhoneMobile = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void btnOKClick();
};
