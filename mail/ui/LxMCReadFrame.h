#pragma once

#include "mail/ui/ReadFrame.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QKeyEvent;
class QListWidget;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QSplitter;
class QPrinter;
class QTimer;
class QVBoxLayout;
class TLxLabel;
class TLxMailClientUser;
class TLxMessage;
class TLxSkinStatusbar;
class TLxSkinToolbar;

namespace foundation {
class ActionList;
}
namespace mail {
class HtmlView;
class ReadAttachments;
class ReadRun;
struct PictureAnswer;
} // namespace mail

// The window's content in which one message is read: the header lines, the body in an HTML view, the attachments
// (opened, saved or dragged out) and the actions new, reply, reply to all, forward, delete, print, previous and
// next. The frame draws and holds the keys; its run (mail::ReadRun) downloads the message when it is shown, marks
// it seen, deletes it, answers the body's pictures, and counts itself among the message's readers; the attachment
// list's work is mail::ReadAttachments'. The widgets are made in LxMCReadFrameWidgets.cpp.
//
// The window may close only while CanClose is set: from the start of the download until the parts are being shown,
// and when idle. A close during the download aborts it and gives the IMAP session its folder back.
//
// Main thread.
class TLxFrameRead : public QWidget, public mail::ReadFrame
{
    Q_OBJECT

public:
    explicit TLxFrameRead(QWidget* Parent = nullptr);
    // Aborts a running download; lets go of the message.
    ~TLxFrameRead() override;

    // Makes this frame the one in which TLxMessage::OpenForReading shows messages.
    static void Register();

    QWidget* Widget() override { return this; }
    void SetMailClientUser(TLxMailClientUser* User) override;
    QWidget* HVRead() override;
    bool OnParentCloseQueryEvent() override;
    void OnParentClose() override;
    void ShowMessage(TLxMessage* Message) override;

    TLxMessage* Message() const;
    mail::HtmlView* Viewer() const { return FViewer; }
    TLxMailClientUser* MailClientUser() const { return FMailClientUser; }
    // The message is being downloaded, shown or its download aborted.
    bool Downloading() const;
    bool Loading() const { return Downloading(); }
    bool CanClose() const;
    bool ShowImages() const;
    qint64 BytesReceived() const;
    void ShowStatus(const QString& Text);

    // Actions.
    void AcNewExecute();
    void AcPreviousExecute();
    void AcNextExecute();
    void AcReplyExecute();
    void AcReplyAllExecute();
    void AcForwardExecute();
    // Into the trash (unless it is the trash that is shown), then flagged and expunged; a copy that fails deletes
    // nothing and tells the user.
    void AcDeleteExecute();
    void AcCloseExecute();
    void AcPrintExecute();
    void AcBrowserShowImagesExecute();
    void AcBrowserCopyExecute();
    void AcBrowserSelectAllExecute();
    // The selected attachment into a new folder of its own under the user's temp folder, then handed to the
    // desktop.
    void AcAttachmentsOpenExecute();
    void AcAttachmentsSaveAsExecute();
    void AcAttachmentsSaveAllExecute();
    // The selected attachments written into a new private folder, offered as their files; null without a
    // selection or when they could not be written.
    QMimeData* AttachmentsDragData();
    // Drags the selected attachments out as files (copy only), the user's drop events raised around the drag.
    void StartAttachmentDrag();
    // Prints the body on Printer, page 1 under the message's sender, subject and date; false when the printer could
    // not be started.
    bool PrintTo(QPrinter& Printer);
    // A link of the body: mailto opens a compose window, web addresses the desktop's browser; anything else only
    // shows in the status line.
    void HVReadHotSpotClick(const QString& Address);
    // The action update: enabled states from the frame's state.
    void EventHandler();

    // Esc while the message downloads: the session is aborted, the worker waited for, and the session logs in again
    // and selects the folder it had.
    void AbortDownload();

    // Components.
    TLxLabel* lblTopStatus = nullptr;
    TLxSkinToolbar* TB = nullptr;
    QWidget* PnlTop = nullptr;
    QSplitter* SpAttach = nullptr;
    QWidget* PnlHeaders = nullptr;
    QLabel* LblSubjectV = nullptr;
    QLabel* LblFromV = nullptr;
    QLabel* LblToV = nullptr;
    QLabel* LblDateV = nullptr;
    QWidget* PnlAttach = nullptr;
    QListWidget* LvAttach = nullptr;
    QWidget* PnlDisableImages = nullptr;
    QLabel* LblImageDisabled = nullptr;
    QPushButton* BtnShowImages = nullptr;
    TLxSkinStatusbar* StatusBar = nullptr;
    QLabel* StatusText = nullptr;
    QProgressBar* Gauge = nullptr;
    QMenu* PMAttachments = nullptr;
    QMenu* PmBrowser = nullptr;

    foundation::ActionList* ActionList = nullptr;
    QAction* AcNew = nullptr;
    QAction* AcPrevious = nullptr;
    QAction* AcNext = nullptr;
    QAction* AcReply = nullptr;
    QAction* AcReplyAll = nullptr;
    QAction* AcForward = nullptr;
    QAction* AcDelete = nullptr;
    QAction* AcClose = nullptr;
    QAction* AcPrint = nullptr;
    QAction* AcAttachmentsOpen = nullptr;
    QAction* AcAttachmentsSaveAs = nullptr;
    QAction* AcAttachmentsSaveAll = nullptr;
    QAction* AcAttachmentsSelectAll = nullptr;
    QAction* AcBrowserCopy = nullptr;
    QAction* AcBrowserSelectAll = nullptr;
    QAction* AcBrowserShowImages = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateComponents();
    void CreateViewer(QVBoxLayout* Column);
    // The run's progress and outcomes into the status line, the gauge and the cursor.
    void ConnectRun();
    void WalkParts();
    void ShowBody();
    bool ViewerHasSelection() const;
    // The view's question for a picture: from the message's parts, or (once allowed) from the web.
    mail::PictureAnswer HVReadImageRequest(const QString& Address);
    // The viewer's keys for previous and next; true when the key was one of them.
    bool HVReadKeyDown(const QKeyEvent& Key);
    // Shows or hides the attachments panel; shown, the header panel takes the user's width.
    void ShowAttachments(bool Show);
    void SpAttachMoved();
    void ShowNeighbour(TLxMessage* Neighbour);
    void CloseWindow();
    void setBusyCursor(bool Busy);

    TLxMailClientUser* FMailClientUser = nullptr;
    std::unique_ptr<mail::ReadRun> FRun;
    // The attachment list's work, on the run's parts.
    std::unique_ptr<mail::ReadAttachments> FAttachments;
    int FBusyCursors = 0;
    // The action update runs while the window is shown, as the message's list can change under it.
    QTimer* FUpdateTimer = nullptr;
    mail::HtmlView* FViewer = nullptr;
};
