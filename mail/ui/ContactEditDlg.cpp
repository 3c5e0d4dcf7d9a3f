/*
 * Shows one contact in a form and carries the text between its input fields and Contact. The
 * caller sets Contact, and IsNew for a new one, before showing the form. Each show event loads the
 * fields, OK checks them and writes them back, and Cancel leaves Contact as it was. Closing the
 * form clears IsNew, so it has to be set again for every new contact.
 */
#include "mail/ui/ContactEditDlg.h"

#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "mail/ContactWire.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

TfrmContactEdit::TfrmContactEdit(QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmContactEdit"), foundation::FormBorder::Dialog, Owner)
{
    setObjectName(QStringLiteral("frmContactEdit"));
    gbContact = new QGroupBox(_("Contact information"), this);
    gbContact->setObjectName(QStringLiteral("gbContact"));
    auto* form = new QFormLayout(gbContact);
    // Creates a field and appends its row, so the order of the calls below is the order on screen.
    // The group box owns the fields.
    const auto edit = [&](const char* Name, const QString& Label) {
        auto* line = new QLineEdit(gbContact);
        line->setObjectName(QString::fromLatin1(Name));
        line->setMinimumWidth(260);
        form->addRow(Label, line);
        return line;
    };
    edFirstName = edit("edFirstName", _("First name:"));
    edLastName = edit("edLastName", _("Last name:"));
    EdCompany = edit("EdCompany", _("Organization / Company:"));
    edEmail = edit("edEmail", _("Email address:"));
    EdPhoneWork = edit("EdPhoneWork", _("Work Phone:"));
    EdPhoneHome = edit("EdPhoneHome", _("Home Phone:"));
    EdPhoneMobile = edit("EdPhoneMobile", _("Mobile Phone:"));

    btnOK = new QPushButton(_("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(_("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbContact);
    layout->addLayout(buttons);
    // Each call places the second field right after the first, so the pairs have to form one
    // unbroken chain from top to bottom.
    setTabOrder(edFirstName, edLastName);
    setTabOrder(edLastName, EdCompany);
    setTabOrder(EdCompany, edEmail);
    setTabOrder(edEmail, EdPhoneWork);
    setTabOrder(EdPhoneWork, EdPhoneHome);
    setTabOrder(EdPhoneHome, EdPhoneMobile);

    // OK does not go straight to accept, since btnOKClick must be able to keep the form open.
    connect(btnOK, &QPushButton::clicked, this, &TfrmContactEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmContactEdit::showEvent(QShowEvent* event)
{
    TLxForm::showEvent(event);
    FormShow();
    // The parent may be a widget deep inside a window; window() finds the top-level one to centre
    // on.
    if (parentWidget())
        CenterOnForm(*parentWidget()->window());
}

void TfrmContactEdit::FormShow()
{
    setWindowTitle(IsNew ? _("New contact") : _("Edit contact"));
    // Without a Contact the fields keep the text they had.
    if (Contact) {
        edFirstName->setText(Contact->FirstName);
        edLastName->setText(Contact->LastName);
        edEmail->setText(Contact->EMail);
        EdPhoneWork->setText(Contact->WorkPhone);
        EdPhoneHome->setText(Contact->HomePhone);
        EdPhoneMobile->setText(Contact->MobilePhone);
        EdCompany->setText(Contact->Company);
    }
    if (edFirstName->text().isEmpty())
        edFirstName->setFocus();
}

void TfrmContactEdit::btnOKClick()
{
    foundation::DialogService* dialogs = foundation::DialogService::instance();
    // Trimming serves only this test: blanks alone are refused, but the address is stored as
    // typed.
    if (edEmail->text().trimmed().isEmpty()) {
        dialogs->messageDialog(this, _("You must set an email address!"), MsgDlgType::Error, { MsgDlgBtn::OK }, {}, {});
        return;
    }
    // A field added to the form has to be listed here too, or its text reaches Contact unchecked.
    const QLineEdit* edits[] = { edFirstName, edLastName, EdCompany, edEmail, EdPhoneWork, EdPhoneHome, EdPhoneMobile };
    for (const QLineEdit* line : edits) {
        const QString problem = mail::unsendableContactText(line->text());
        if (!problem.isEmpty()) {
            dialogs->messageDialog(this, _("A contact can not contain the following text: %s"), MsgDlgType::Error,
                { MsgDlgBtn::OK }, problem, {});
            return;
        }
    }
    // Nothing is written until every field has passed, so a refused entry never leaves Contact
    // half changed.
    if (Contact) {
        Contact->FirstName = edFirstName->text();
        Contact->LastName = edLastName->text();
        Contact->EMail = edEmail->text();
        Contact->WorkPhone = EdPhoneWork->text();
        Contact->HomePhone = EdPhoneHome->text();
        Contact->MobilePhone = EdPhoneMobile->text();
        Contact->Company = EdCompany->text();
    }
    accept();
}

void TfrmContactEdit::done(int result)
{
    TLxForm::done(result);
    // Both accept and reject end up here. IsNew is cleared only once the form is really hidden; if
    // the base class leaves it open, the new contact is still being edited.
    if (!isVisible())
        IsNew = false;
}
