#pragma once

class QObject;

namespace session {

// What the transfer engine needs of its progress window (TfrmTransfer), so that the engine runs and is tested
// without one. The window links itself to its engine and unlinks itself before it goes. Main thread only.
class TransferView
{
public:
    virtual ~TransferView() = default;

    // Shows the window; Modal centres it on the main window and blocks the other windows. The engine itself runs
    // the modal loop and ends it with the transfer.
    virtual void ShowTransferWindow(bool Modal) = 0;
    // Hides the window. The engine has ended its run before, so that the close cancels nothing.
    virtual void CloseTransferWindow() = 0;
    // Redraws the window from the engine's snapshot.
    virtual void UpdateDisplay() = 0;
    // The window that the engine's questions are shown over; null while it is hidden.
    virtual QObject* DialogOwner() = 0;
};

} // namespace session
