#pragma once

#include "client/ServerClipboard.h"
#include "foundation/ui/LxForm.h"

class TLxLabel;

// The small window that shows what a copy on the server is doing: one centred line (lblStatus) that shortens
// itself to fit. Centred on its owner, the main window, when shown; a paste shows it while its copies run and
// closes it at their end. Main thread only.
class TfrmServerCopy : public TLxForm, public client::ServerCopyProgress
{
public:
    explicit TfrmServerCopy(QWidget* Owner = nullptr);

    // Shows the window without taking the input from the main window, and paints it at once: the copy that follows
    // lets events run only while it waits for the server.
    void ShowCopyStatus(const QString& Text) override;
    void CloseCopyStatus() override;

    TLxLabel* lblStatus = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
