#pragma once

#include "foundation/LxForm.h"

class TLxLabel;

// The small window that shows what a copy on the server is doing: one centred line (lblStatus) that shortens
// itself to fit. Centred on its owner, the main window, when shown; the program shows it while a copy runs.
// Main thread only.
class TfrmServerCopy : public TLxForm
{
public:
    explicit TfrmServerCopy(QWidget* Owner = nullptr);

    TLxLabel* lblStatus = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
