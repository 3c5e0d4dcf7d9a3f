/*
 * Lets the user change the web access of one item at a time: the controls are built once, and Load
 * puts a new WebAccess behind them for the item it is given. That object supplies the texts and
 * the password, while the form shows them and switches its controls on and off. OK hands the state
 * of the controls to its Apply, whose outcome decides whether the form stays open or ends with OK
 * or Cancel. Load must come before a click on OK, which goes straight to FAccess.
 */
#include "client/ui/WebAccessDlg.h"

#include "client/GuiValues.h"
#include "client/ui/LxWebSharingWarningDlg.h"
#include "client/ui/SharingDlgNew.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmWebAccess::TfrmWebAccess(session::Session& Core, QWidget* Owner)
    : TLxForm(QStringLiteral("TfrmWebAccess"), foundation::FormBorder::Dialog, Owner)
    , FCore(Core)
{
    setObjectName(QStringLiteral("frmWebAccess"));
    // Kept with its placeholders, since each Load fills them anew for its item; the label shows
    // the bare format until then.
    FDescriptionFormat = _("You can make %s accessible from the web. It will be available from your %s Web page.");
    lblDescription = new QLabel(FDescriptionFormat, this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    // The name is put in after the translation, so translated texts must keep the $APPNAME
    // placeholder.
    lblWarning = new QLabel(
        client::ExpandAppName(_("Warning: You must not use $APPNAME to share copyright protected materials "
                                "without permit or license!")),
        this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    cbEnableWebAccess = new QCheckBox(_("Enable web access"), this);
    cbEnableWebAccess->setObjectName(QStringLiteral("cbEnableWebAccess"));
    gbSettings = new QGroupBox(_("Web Access Settings"), this);
    gbSettings->setObjectName(QStringLiteral("gbSettings"));
    cbEnablePasswordProtection = new QCheckBox(_("Enable password protection"), gbSettings);
    cbEnablePasswordProtection->setObjectName(QStringLiteral("cbEnablePasswordProtection"));
    // Makes the label, the edit and the button and hands them back through the three members,
    // which the grid below needs.
    MakeFolderPasswordRow(gbSettings, lblPassword, edPassword, btnViewPassword);
    btnOK = new QPushButton(_("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(_("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* settings = new QGridLayout(gbSettings);
    settings->addWidget(cbEnablePasswordProtection, 0, 0, 1, 3);
    settings->addWidget(lblPassword, 1, 0);
    settings->addWidget(edPassword, 1, 1);
    settings->addWidget(btnViewPassword, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout(this);
    body->addWidget(lblDescription);
    body->addWidget(lblWarning);
    body->addWidget(cbEnableWebAccess);
    body->addWidget(gbSettings);
    body->addStretch(1);
    body->addLayout(buttons);
    // The size stays the same when Load hides gbSettings for a file; the stretch above the buttons
    // takes up the free space.
    setFixedSize(440, 300);

    // A check box emits clicked for the user's clicks but not for setChecked, so filling the boxes
    // in Load does not run UpdateControls; Load calls it itself.
    connect(cbEnableWebAccess, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(cbEnablePasswordProtection, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(edPassword, &QLineEdit::textChanged, this, [this] { edPasswordChange(); });
    connect(btnViewPassword, &QPushButton::clicked, this, [this] { FAccess->ViewPassword(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });
}

TfrmWebAccess::~TfrmWebAccess() = default;

bool TfrmWebAccess::Execute(const QString& ItemName, const QString& WebName, bool IsFolder, bool WebEnabled)
{
    Load(ItemName, WebName, IsFolder, WebEnabled);
    return exec() == foundation::mrOk;
}

void TfrmWebAccess::Load(const QString& ItemName, const QString& WebName, bool IsFolder, bool WebEnabled)
{
    // Replaces the object of the item loaded before, so one form can serve several items in turn.
    FAccess = std::make_unique<client::WebAccess>(FCore, ItemName, WebName, IsFolder, WebEnabled);
    FAccess->LoadPassword();
    // A file has no password: its settings frame would stand empty.
    gbSettings->setVisible(IsFolder);
    lblDescription->setText(FAccess->Description(FDescriptionFormat));
    setWindowTitle(FAccess->Caption());
    cbEnableWebAccess->setChecked(WebEnabled);
    cbEnablePasswordProtection->setChecked(FAccess->HadPassword());
    // A changed text runs edPasswordChange, which sets btnViewPassword by its own rule.
    // UpdateControls comes after it, so that its rule holds when the form opens.
    edPassword->setText(FAccess->WebPassword());
    UpdateControls();
}

QString TfrmWebAccess::WebName() const
{
    return FAccess ? FAccess->WebName() : QString();
}

void TfrmWebAccess::showEvent(QShowEvent* event)
{
    // The owner may be a widget inside a window, so the form is centred on the window around it;
    // without an owner this step is left out.
    if (const QWidget* owner = parentWidget())
        CenterOnForm(*owner->window());
    TLxForm::showEvent(event);
}

void TfrmWebAccess::UpdateControls()
{
    edPassword->setEnabled(cbEnablePasswordProtection->isChecked());
    // Asks FAccess and not the cbEnableWebAccess box, so ticking that box does not by itself
    // enable the button.
    btnViewPassword->setEnabled(FAccess && FAccess->WebEnabled() && cbEnablePasswordProtection->isChecked());
    cbEnablePasswordProtection->setEnabled(cbEnableWebAccess->isChecked());
}

void TfrmWebAccess::edPasswordChange()
{
    if (FAccess)
        btnViewPassword->setEnabled(FAccess->CanViewPassword(edPassword->text()));
}

void TfrmWebAccess::btnOKClick()
{
    // The warning goes in as a callback, so Apply decides whether and when it is shown; closing it
    // in any way but OK counts as a no.
    const client::DialogOutcome outcome = FAccess->Apply(
        { cbEnableWebAccess->isChecked(), cbEnablePasswordProtection->isChecked(), edPassword->text() },
        [this] { return TdlgWebSharingWarning(this).exec() == foundation::mrOk; });
    switch (outcome) {
    case client::DialogOutcome::StayOpen:
        // Without a call of done the modal loop goes on, and the user can change the password and
        // press OK again.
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
