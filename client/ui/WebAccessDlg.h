#pragma once

#include "client/WebAccess.h"
#include "foundation/ui/LxForm.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the user gives a folder or file of the folder on show web access, and a folder a web
// password. Execute fills and runs it; its OK changes the server through WebAccess before it closes. Centred on its
// owner. Main thread.
class TfrmWebAccess : public TLxForm
{
public:
    TfrmWebAccess(session::Session& Core, QWidget* Owner = nullptr);
    ~TfrmWebAccess() override;

    // Load, then the dialog runs modally: true when it closed with OK (the caller then lists the folder again).
    bool Execute(const QString& ItemName, const QString& WebName, bool IsFolder, bool WebEnabled);
    // Reads the folder's web password and fills the controls, without showing the dialog.
    void Load(const QString& ItemName, const QString& WebName, bool IsFolder, bool WebEnabled);
    // After Load: the item's web name, changed when the user chose another because it was taken.
    QString WebName() const;

    QLabel* lblDescription = nullptr;
    QLabel* lblWarning = nullptr;
    QCheckBox* cbEnableWebAccess = nullptr;
    QGroupBox* gbSettings = nullptr;
    QCheckBox* cbEnablePasswordProtection = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btnViewPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();
    void edPasswordChange();
    void btnOKClick();

    session::Session& FCore;
    // The description label's text as designed: a format for the item's kind and the product name.
    QString FDescriptionFormat;
    std::unique_ptr<client::WebAccess> FAccess;
};
