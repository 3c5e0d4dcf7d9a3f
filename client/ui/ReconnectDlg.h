#pragma once

#include "client/ReconnectRun.h"
#include "foundation/ui/LxForm.h"

class QLabel;
class QPushButton;

namespace session {
class Session;
}

// The window shown while a lost connection is made again: "Reconnecting..." over a Cancel button, modal over every
// other window of the program while the attempts run (Run, its logic without widgets). The program block makes it
// once, beside the main window, and the main window shows it once per reconnect with Execute. Esc and closing the
// window press Cancel. Main thread only.
class TfrmReconnect : public TLxForm, public client::ReconnectView
{
public:
    TfrmReconnect(session::Session& Core, QWidget* Owner = nullptr);

    // Shows the window until both connections are back (mrOk) or Cancel or a declined retry closed it (mrCancel).
    int Execute() { return Run.Execute(); }
    void btnCancelClick() { Run.btnCancelClick(); }

    QLabel* lblMessage = nullptr;
    QPushButton* btnCancel = nullptr;
    client::ReconnectRun Run;

    // --- the run's view
    void SetMessage(const QString& Text) override;
    void ShowWindow() override;
    void HideWindow() override;
    QObject* Form() override { return this; }

    void reject() override;

protected:
    bool CloseQuery() override;

private:
    void FormCreate();
};
