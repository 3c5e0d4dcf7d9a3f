#pragma once

#include "client/ui/LxDialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace client {

// What both mail dialogs share: the recipients' addresses and a message, checked when OK is pressed. Shown, the
// fields are emptied, the addresses focused, and the two buttons sit side by side around the middle. OK closes
// the dialog with the modal result OK only when every address is an e-mail address, leaving Recipients
// (normalised) and Message (line breaks as "<br>") for the caller; otherwise an error names the addresses and
// the dialog stays open. Main thread only.
class MailDialog : public TfrmLxDialog
{
public:
    QLabel* lblEmail = nullptr;
    QLineEdit* edEmail = nullptr;
    QLabel* lblEmailUse = nullptr;
    QLabel* lblMessage = nullptr;
    QPlainTextEdit* memMessage = nullptr;

    QString Recipients;
    QString Message;

protected:
    MailDialog(QWidget* Owner, const QString& ClassName);

    void btnOKClick() override;
    void showEvent(QShowEvent* event) override;

    // The layout inside gbOuter, for what a dialog adds.
    QVBoxLayout* body = nullptr;
};

} // namespace client
