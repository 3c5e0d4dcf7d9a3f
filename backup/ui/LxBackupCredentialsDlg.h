#pragma once

#include "backup/RunViews.h"
#include "foundation/ui/LxForm.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace foundation {
class ActionList;
}

// The account dialog a run shows when its job has no user name or password: an information text with a link to
// sign up, the user name, the password and whether to store them. OK is available only while both fields hold
// text; Enter in the password field confirms. Exists only while it asks; main thread only.
class TDlgCredentials : public TLxForm
{
    Q_OBJECT

public:
    explicit TDlgCredentials(QWidget* Owner = nullptr);

    // Makes the dialog (no owner), asks, and frees it. True when the user confirmed; then UserName, Password and
    // Store hold the answer, otherwise they are unchanged.
    static bool Execute(const QString& Caption, const QString& Info, const QString& Url, QString& UserName,
        QString& Password, bool& Store);
    // Asks modally with this dialog, as Execute describes.
    bool ShowDialog(const QString& Caption, const QString& Info, const QString& Url, QString& UserName,
        QString& Password, bool& Store);

    QString SignUpUrl;

    QGroupBox* GbInformation = nullptr;
    QLabel* LblInformation = nullptr;
    QLabel* LblLink = nullptr;
    QGroupBox* GbUserPass = nullptr;
    QLineEdit* EdUserName = nullptr;
    QLineEdit* EdPassword = nullptr;
    QCheckBox* CbStore = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    foundation::ActionList* ActionList = nullptr;
    QAction* AcOK = nullptr;
    QAction* AcCancel = nullptr;
    QAction* AcSignUp = nullptr;

    // Esc and closing the window cancel, as the Cancel button does.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActionListUpdate();
    void AcOKExecute();
    void AcCancelExecute();
    void AcSignUpExecute();
    void LblLinkMouseEnter();
    void LblLinkMouseLeave();
};

namespace backup {

// The credentials view of a run that asks with TDlgCredentials, a new dialog for each question.
class CredentialsWindow final : public CredentialsDialog
{
public:
    bool Execute(const QString& Caption, const QString& Info, const QString& SignUpUrl, QString& UserName,
        QString& Password, bool& Store) override;
};

} // namespace backup
