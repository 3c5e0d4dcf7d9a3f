#pragma once

#include "client/FolderSharing.h"
#include "client/ui/LxDialog.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The password row of the folder dialogs, made in Parent: the label, the edit (at most 12 characters, shown as
// "*") and the "View current password" button.
void MakeFolderPasswordRow(QWidget* Parent, QLabel*& Label, QLineEdit*& Edit, QPushButton*& ViewButton);

// The dialog in which the user shares one folder of the folder on show with a password and a permission level.
// The caller sets Folder, Password, IsShared, ReadOnly and StreamOnly, runs it with exec() and, when it closed with
// OK, reads MailInfo to offer mailing the login. Its OK changes the server through FolderSharing before it closes.
// Main thread.
class TfrmSharingNew : public TfrmLxDialog
{
public:
    TfrmSharingNew(session::Session& Core, QWidget* Owner = nullptr);
    ~TfrmSharingNew() override;

    QString Folder;
    QString Password;
    bool IsShared = false;
    bool ReadOnly = false;
    bool StreamOnly = false;
    bool MailInfo = false;

    QLabel* lblTop = nullptr;
    QCheckBox* cbShare = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btnViewPassword = nullptr;
    QGroupBox* rgPermissions = nullptr;
    QRadioButton* rbPermissions[3] {};

protected:
    void btnOKClick() override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();
    void cbShareClick();
    void edPasswordChange();
    int SelectedPermission() const;
    void SelectPermission(int Item);

    session::Session& FCore;
    std::unique_ptr<client::FolderSharing> FSharing;
    QButtonGroup* FPermissions = nullptr;
};
