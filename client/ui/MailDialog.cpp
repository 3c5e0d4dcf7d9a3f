/*
 * Collects recipients and a message and lets the dialog close with mrOk only once the addresses
 * pass the check. The constructor fills gbOuter and keeps its layout in body, so that a derived
 * dialog can insert its own rows. Showing the dialog resets the input fields, and OK turns their
 * text into the two results the caller reads.
 */
#include "client/ui/MailDialog.h"

#include "client/MailRecipients.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace client {

namespace {

QLabel* namedLabel(const QString& Text, const char* Name, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QLatin1String(Name));
    return label;
}

} // namespace

MailDialog::MailDialog(QWidget* Owner, const QString& ClassName)
    : TfrmLxDialog(Owner, ClassName)
{
    lblEmail = namedLabel(_("Email address(es) of the recipient(s):"), "lblEmail", gbOuter);
    edEmail = new QLineEdit(gbOuter);
    edEmail->setObjectName(QStringLiteral("edEmail"));
    lblEmail->setBuddy(edEmail);
    lblEmailUse = namedLabel(_("(Use commas (,) to separate multiple e-mail addresses)"), "lblEmailUse", gbOuter);
    lblMessage = namedLabel(_("Your message:"), "lblMessage", gbOuter);
    memMessage = new QPlainTextEdit(gbOuter);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    // Tab leaves the message for the next control instead of typing a tab character.
    memMessage->setTabChangesFocus(true);
    lblMessage->setBuddy(memMessage);

    body = new QVBoxLayout(gbOuter);
    body->addWidget(lblEmail);
    body->addWidget(edEmail);
    body->addWidget(lblEmailUse);
    body->addSpacing(6);
    body->addWidget(lblMessage);
    body->addWidget(memMessage, 1);
    setFixedSize(400, 300);
}

void MailDialog::btnOKClick()
{
    // Both results are stored before the check, so they change even when the dialog stays open;
    // they count only after mrOk.
    Recipients = mailRecipients(edEmail->text());
    Message = mailMessageHtml(memMessage->toPlainText());
    if (validMailRecipients(Recipients)) {
        done(foundation::mrOk);
        return;
    }
    if (foundation::DialogService* dialogs = foundation::DialogService::instance())
        dialogs->messageDialog(this, _("%s is not a valid e-mail address."), foundation::MsgDlgType::Error,
            { foundation::MsgDlgBtn::OK }, Recipients, QString());
    SafeSetFocus(edEmail);
}

void MailDialog::showEvent(QShowEvent* event)
{
    TfrmLxDialog::showEvent(event);
    edEmail->clear();
    memMessage->clear();
    SafeSetFocus(edEmail);
    // Cancel moves first because the place of OK is derived from it. At a width of 400, Cancel
    // starts at 204 and OK ends at 200, which leaves 4 pixels between them.
    btnCancel->move(width() / 2 + 4, btnCancel->y());
    btnOK->move(btnCancel->x() - btnOK->width() - 4, btnOK->y());
}

} // namespace client
