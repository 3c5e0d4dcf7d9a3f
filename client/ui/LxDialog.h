#pragma once

#include "foundation/ui/LxForm.h"

class QGroupBox;
class QPushButton;

// The base of the client's small dialogs: a fixed-size dialog (400 x 260 unless the dialog sets its own size,
// grown when shown where the contents of gbOuter need more) with the group box gbOuter over the buttons btnOK ("&OK",
// modal result OK) and btnCancel ("&Cancel", Escape, modal result Cancel) at its bottom right, centred on its owner,
// the main window, when shown. A derived dialog fills gbOuter and may check its input before it closes (btnOKClick).
// Made, shown and freed by its caller; main thread only.
class TfrmLxDialog : public TLxForm
{
public:
    explicit TfrmLxDialog(QWidget* Owner = nullptr, const QString& ClassName = QStringLiteral("TfrmLxDialog"));

    void reject() override;

    QGroupBox* gbOuter = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    // What btnOK does; the base closes with the modal result OK.
    virtual void btnOKClick();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Grows the dialog's fixed size where the contents of gbOuter need more than it was given (a larger font, a
    // longer translation), so that no text is cut; it never shrinks. At every show, when the texts are set.
    void FitContents();
};
