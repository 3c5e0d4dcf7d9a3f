#pragma once

#include "client/DropboxSettings.h"
#include "client/ui/LxDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Postslot settings": switches uploads into the account's web upload folder from the user's web page on and off,
// and sets the visitors' password and the folder's maximum size. Execute reads the settings and runs it; its OK
// writes them through DropboxSettings before it closes. Made with the main window as owner. Main thread.
class TfrmDropboxSettings : public TfrmLxDialog
{
public:
    explicit TfrmDropboxSettings(session::Session& Core, QWidget* Owner = nullptr);

    // Load, then the dialog runs modally: true when it closed with OK.
    bool Execute();
    // Reads the settings and fills the controls, without showing the dialog.
    void Load();

    QLabel* lblTop = nullptr;
    QCheckBox* cbEnableDropboxSettings = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btnViewPassword = nullptr;
    QLabel* lblQuota = nullptr;
    QSpinBox* seQuota = nullptr;

protected:
    void btnOKClick() override;

private:
    void UpdateControls();
    void seQuotaChange();

    client::DropboxSettings FSettings;
};
