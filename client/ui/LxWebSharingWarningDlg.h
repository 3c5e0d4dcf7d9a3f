#pragma once

#include "foundation/ui/LxForm.h"

class QPlainTextEdit;
class QPushButton;

// The legal warning that the user accepts once before giving anything web access for the first time: a read-only
// text on sharing copyright protected material, with OK (accepted) and Cancel. Centred on its owner. Main thread.
class TdlgWebSharingWarning : public TLxForm
{
public:
    explicit TdlgWebSharingWarning(QWidget* Owner = nullptr);

    QPlainTextEdit* memLongWarning = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
