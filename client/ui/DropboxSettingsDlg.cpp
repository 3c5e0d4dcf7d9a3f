/*
 * Dialog for letting others upload to a folder from the web, with a password and a size limit.
 * Execute loads the settings into the controls before showing them, and OK hands the controls'
 * values to FSettings, whose answer decides whether the dialog closes. The widgets hold the edited
 * values until then, so cancelling applies nothing.
 */
#include "client/ui/DropboxSettingsDlg.h"

#include "client/ui/SharingDlgNew.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

TfrmDropboxSettings::TfrmDropboxSettings(session::Session& Core, QWidget* Owner)
    : TfrmLxDialog(Owner, QStringLiteral("TfrmDropboxSettings"))
    , FSettings(Core)
{
    setObjectName(QStringLiteral("frmDropboxSettings"));
    setWindowTitle(_("Postslot settings"));
    lblTop = new QLabel(Format(_("You can allow your friends or colleagues to upload files to this folder from your %s "
                                 "web page. They will not be able to view or access the files."),
                            { VendorInfo().AppName }),
        gbOuter);
    lblTop->setObjectName(QStringLiteral("lblTop"));
    lblTop->setWordWrap(true);
    gbOuter->setTitle(QString());
    cbEnableDropboxSettings = new QCheckBox(_("Enable upload to this folder from the web"), gbOuter);
    cbEnableDropboxSettings->setObjectName(QStringLiteral("cbEnableDropboxSettings"));
    MakeFolderPasswordRow(gbOuter, lblPassword, edPassword, btnViewPassword);
    lblQuota = new QLabel(_("Maximum size of folder (in MB):"), gbOuter);
    lblQuota->setObjectName(QStringLiteral("lblQuota"));
    seQuota = new QSpinBox(gbOuter);
    seQuota->setObjectName(QStringLiteral("seQuota"));
    // A stored size below 1 is shown as 1, since the spin box clamps what it is given.
    seQuota->setMinimum(1);
    seQuota->setSingleStep(100);
    lblQuota->setBuddy(seQuota);

    auto* fields = new QGridLayout(gbOuter);
    fields->addWidget(lblTop, 0, 0, 1, 3);
    fields->addWidget(cbEnableDropboxSettings, 1, 0, 1, 3);
    fields->addWidget(lblPassword, 2, 0);
    fields->addWidget(edPassword, 2, 1);
    fields->addWidget(btnViewPassword, 2, 2);
    fields->addWidget(lblQuota, 3, 0, 1, 2);
    fields->addWidget(seQuota, 3, 2);
    fields->setRowStretch(4, 1);
    setFixedSize(440, 280);

    // clicked comes from the user only, not from setChecked, which is why Load calls
    // UpdateControls itself.
    connect(cbEnableDropboxSettings, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(btnViewPassword, &QPushButton::clicked, this, [this] { FSettings.ViewPassword(); });
    // valueChanged also fires when Load sets a different value, so the step fits the loaded size
    // from the start.
    connect(seQuota, &QSpinBox::valueChanged, this, [this] { seQuotaChange(); });
}

void TfrmDropboxSettings::Load()
{
    FSettings.Load();
    cbEnableDropboxSettings->setChecked(FSettings.Enabled());
    edPassword->setText(FSettings.Password());
    const int maximum = FSettings.SizeMaximum();
    // The maximum has to be set before the value: with Qt's default of 99 a size of 500 would be
    // cut to 99. A maximum of 0 or less counts as no limit.
    seQuota->setMaximum(maximum > 0 ? maximum : std::numeric_limits<int>::max());
    seQuota->setValue(FSettings.Size());
    UpdateControls();
}

bool TfrmDropboxSettings::Execute()
{
    Load();
    return exec() == foundation::mrOk;
}

void TfrmDropboxSettings::UpdateControls()
{
    // Switching the upload off only disables the password field; its text stays and is still
    // passed on by OK.
    edPassword->setEnabled(cbEnableDropboxSettings->isChecked());
    btnViewPassword->setEnabled(FSettings.CanViewPassword());
}

void TfrmDropboxSettings::seQuotaChange()
{
    // The step follows the current value, so it is worked out anew after each change.
    seQuota->setSingleStep(client::DropboxSettings::SizeStep(seQuota->value()));
}

void TfrmDropboxSettings::btnOKClick()
{
    if (FSettings.Apply(cbEnableDropboxSettings->isChecked(), edPassword->text(), seQuota->value())
        == client::DialogOutcome::StayOpen) {
        // The dialog stays open with the entries untouched and the cursor in the password field.
        // Any outcome other than StayOpen closes it as OK.
        edPassword->setFocus();
        return;
    }
    done(foundation::mrOk);
}
