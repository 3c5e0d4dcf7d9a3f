#pragma once

#include "foundation/ui/LxForm.h"
#include "session/TransferDisplay.h"
#include "session/TransferView.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TLxTransfer;
struct TSkinData;

namespace foundation {
class ActionList;
class SkinFrame;
class SkinObjects;
} // namespace foundation

// The small frameless window in which a transfer engine shows what it does: the activity in the caption, a gauge
// with the bytes done and its text, where from and where to, the time elapsed and left, the average speed, and the
// buttons Cancel and Skip file. The skin draws it through its named skin objects: the labels "fromlabel",
// "tolabel", "elapsedlabel" and "speedlabel", the gauge "gauge" and the buttons "cancelbutton" and
// "skipfilebutton".
//
// Every engine has one, owned by the main window (the Owner) and linked with SetTransfer; the bulk engine shows it
// modeless, the main connection's engine modally for a single open or save. Closing it while the engine is
// transferring cancels the run; the engine ends a finished run before it closes the window. Main thread only.
class TfrmTransfer : public foundation::TLxFormOf<QWidget>, public session::TransferView
{
public:
    // Skin: the transfer skin set (SkinModule.sdTransfer); a set that did not load leaves the window plain.
    explicit TfrmTransfer(const TSkinData& Skin, QWidget* Owner = nullptr);
    ~TfrmTransfer() override;

    void SetTransfer(TLxTransfer* Transfer);

    // Redraws everything from the engine's snapshot.
    void UpdateDisplay() override;
    // Shows a display as it is (UpdateDisplay's second half).
    void ShowDisplay(const session::TransferDisplay& Display);
    // A caption and a value into the label object Name; the value is shortened as a path to what the caption
    // leaves of the label's width.
    void SetSkinLabel(const QString& Name, const QString& Text);
    void SetProgressText(const QString& Text);

    void ShowTransferWindow(bool Modal) override;
    void CloseTransferWindow() override;
    QObject* DialogOwner() override;

    foundation::SkinObjects* DSF = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSkipFile = nullptr;
    QTimer* tmUpdate = nullptr;
    foundation::ActionList* ActionList = nullptr;
    QAction* acCancel = nullptr;
    QAction* acSkipFile = nullptr;
    QAction* acQueue = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* addLabel(const QString& Name);
    void acCancelExecute();
    void acSkipFileExecute();
    void DSFMouseDownEvent(const QString& IDName);

    QPointer<TLxTransfer> FTransfer;
    foundation::SkinFrame* FFrame = nullptr;
};
