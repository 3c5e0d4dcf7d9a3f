#pragma once

#include <QString>

namespace foundation {
class DialogService;
}

namespace client {

// What only the client's main window can do for the application object (client::ClientApp): ask, show the cursor,
// the status text, the progress gauge and the folder line, let the file list take input, come to the front, and
// bring its actions' states up to date. TfrmMain is the one implementation; tests use a fake. Main thread.
class ClientUi
{
public:
    virtual ~ClientUi() = default;

    // Where every question and message of the client goes.
    virtual foundation::DialogService& Dialogs() = 0;
    // The busy cursor over the whole application, or the default one again.
    virtual void SetBusyCursor(bool Busy) = 0;
    // The file list's status text (the session's TLxAppFiles::StatusText) into its status bar.
    virtual void ShowStatusText() = 0;
    // The gauge of a single transfer in the status bar.
    virtual void ShowProgressGauge(bool Visible) = 0;
    virtual void SetProgressGauge(int Percent) = 0;
    // The folder line's text.
    virtual void SetDirectoryCaption(const QString& Text) = 0;
    // The file list's views take input or not; WithToolBar: its tool bar too.
    virtual void SetFileListEnabled(bool Enabled, bool WithToolBar) = 0;
    // Brings the application and the main window to the front.
    virtual void BringToFront() = 0;
    // Enables and disables the window's actions, buttons and panels after the session state.
    virtual void UpdateUI() = 0;
};

} // namespace client
