/*
 * Lets the user switch the sharing of a folder on or off and choose its password and permission.
 * The caller's public fields are copied into a new FolderSharing at each show, and the controls
 * are then filled from both. While the dialog is open, the tick and the password text decide what
 * is enabled. OK passes the state of the controls to FolderSharing::Apply, whose outcome decides
 * whether the dialog closes and with which result.
 */
#include "client/ui/SharingDlgNew.h"

#include "foundation/DialogService.h"
#include "foundation/Translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Creates the three widgets and returns them through the references; the caller still has to put
// them into a layout and connect the button.
void MakeFolderPasswordRow(QWidget* Parent, QLabel*& Label, QLineEdit*& Edit, QPushButton*& ViewButton)
{
    Label = new QLabel(_("Password:"), Parent);
    Label->setObjectName(QStringLiteral("lblPassword"));
    Edit = new QLineEdit(Parent);
    Edit->setObjectName(QStringLiteral("edPassword"));
    Edit->setMaxLength(12);
    Edit->setEchoMode(QLineEdit::Password);
    // The style sheet wants the character's code as a number, so "*" becomes 42.
    Edit->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(QChar(u'*').unicode()));
    Label->setBuddy(Edit);
    ViewButton = new QPushButton(_("View current password"), Parent);
    ViewButton->setObjectName(QStringLiteral("btnViewPassword"));
}

TfrmSharingNew::TfrmSharingNew(session::Session& Core, QWidget* Owner)
    : TfrmLxDialog(Owner, QStringLiteral("TfrmSharingNew"))
    , FCore(Core)
{
    lblTop = new QLabel(_("You can share this folder with other users by setting a special password for it. They can "
                          "then access it by logging in with your username and the password."),
        gbOuter);
    lblTop->setObjectName(QStringLiteral("lblTop"));
    lblTop->setWordWrap(true);
    cbShare = new QCheckBox(_("Share this folder"), gbOuter);
    cbShare->setObjectName(QStringLiteral("cbShare"));
    MakeFolderPasswordRow(gbOuter, lblPassword, edPassword, btnViewPassword);
    rgPermissions = new QGroupBox(_("Shared folder permissions"), gbOuter);
    rgPermissions->setObjectName(QStringLiteral("rgPermissions"));
    FPermissions = new QButtonGroup(this);
    auto* items = new QVBoxLayout(rgPermissions);
    const QString texts[] = { _("Full permissions: Allow users to view, download and modify the contents"),
        _("Read-only: Only allow users to view and download the contents"),
        _("Stream-only: Only allow users to stream MP3 files in this folder") };
    // The index serves as button id and as the Item of SelectPermission: 0 is full, 1 read-only, 2
    // stream-only. Reordering the texts would change what Apply receives.
    for (int i = 0; i < 3; ++i) {
        rbPermissions[i] = new QRadioButton(texts[i], rgPermissions);
        FPermissions->addButton(rbPermissions[i], i);
        items->addWidget(rbPermissions[i]);
    }

    auto* password = new QGridLayout;
    password->addWidget(lblPassword, 0, 0);
    password->addWidget(edPassword, 0, 1);
    password->addWidget(btnViewPassword, 0, 2);
    auto* body = new QVBoxLayout(gbOuter);
    body->addWidget(lblTop);
    body->addWidget(cbShare);
    body->addLayout(password);
    body->addWidget(rgPermissions);
    body->addStretch(1);
    setFixedSize(540, 330);

    // clicked is sent for the user's clicks but not for setChecked(), so filling the dialog in
    // showEvent does not replace the initial permission.
    connect(cbShare, &QCheckBox::clicked, this, [this] { cbShareClick(); });
    connect(edPassword, &QLineEdit::textChanged, this, [this] { edPasswordChange(); });
    connect(btnViewPassword, &QPushButton::clicked, this, [this] { FSharing->ViewPassword(); });
}

TfrmSharingNew::~TfrmSharingNew() = default;

void TfrmSharingNew::showEvent(QShowEvent* event)
{
    // Made anew at each show and before the controls are filled, because the caption, the initial
    // permission and edPasswordChange depend on it.
    FSharing = std::make_unique<client::FolderSharing>(
        FCore, client::FolderSharing::State { Folder, Password, IsShared, ReadOnly, StreamOnly });
    setWindowTitle(FSharing->Caption());
    gbOuter->setTitle(QString());
    edPassword->clear();
    cbShare->setChecked(IsShared);
    UpdateControls();
    SelectPermission(FSharing->InitialPermission());
    if (IsShared)
        edPassword->setText(Password);
    TfrmLxDialog::showEvent(event);
}

void TfrmSharingNew::UpdateControls()
{
    edPassword->setEnabled(cbShare->isChecked());
    rgPermissions->setEnabled(cbShare->isChecked());
    // Viewing needs a folder that was already shared when the dialog opened, as well as the tick.
    btnViewPassword->setEnabled(IsShared && cbShare->isChecked());
}

// Ticking the box proposes read-only whatever was selected before; unticking leaves the selection
// and the password in place, only disabled.
void TfrmSharingNew::cbShareClick()
{
    UpdateControls();
    if (cbShare->isChecked()) {
        SelectPermission(client::ReadOnlyPermission);
        edPassword->setFocus();
    }
}

void TfrmSharingNew::edPasswordChange()
{
    // FSharing does not exist before the first show.
    if (FSharing)
        btnViewPassword->setEnabled(FSharing->CanViewPassword(edPassword->text()));
}

int TfrmSharingNew::SelectedPermission() const
{
    // Gives -1 when no button is checked.
    return FPermissions->checkedId();
}

// Checks the button with this index and unchecks the others; an Item outside 0 to 2, such as -1,
// leaves none checked.
void TfrmSharingNew::SelectPermission(int Item)
{
    // An exclusive group cannot show "none selected" otherwise.
    FPermissions->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        rbPermissions[i]->setChecked(i == Item);
    FPermissions->setExclusive(true);
}

void TfrmSharingNew::btnOKClick()
{
    const client::DialogOutcome outcome
        = FSharing->Apply({ cbShare->isChecked(), SelectedPermission(), edPassword->text() });
    // Copied before done(), so that the caller finds it set when exec() returns.
    MailInfo = FSharing->MailInfo();
    switch (outcome) {
    case client::DialogOutcome::StayOpen:
        edPassword->setFocus();
        break;
    case client::DialogOutcome::Ok:
        done(foundation::mrOk);
        break;
    case client::DialogOutcome::Cancel:
        done(foundation::mrCancel);
        break;
    }
}
