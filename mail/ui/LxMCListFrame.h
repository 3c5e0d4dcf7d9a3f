#pragma once

#include "mail/ListFrameRules.h"

#include "foundation/DialogService.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QTreeView;
class QTreeWidgetItem;
class TLxLabel;
class TLxMailClientUser;
class TLxMessage;
class TLxMessageList;
class TLxSkinStatusbar;
class TLxSkinToolbar;
class TPathTreeView;

namespace foundation {
class ActionList;
}

namespace mail {
class FolderActions;
class HeaderListModel;
class MessageActions;
} // namespace mail

// The mail client's main surface in the mail view: a tool bar, the tree of the user's subscribed IMAP folders, the
// headers of the selected folder and a status line. Its actions fetch mail, manage folders, open messages through
// the message openers, move, delete, mark and save messages, and open the address book and the mail settings. A
// lost IMAP connection disables it and is passed on through FGlobalReconnectEventTrigger; the recovery enables it
// and downloads the headers again.
//
// Main thread. The protocol work runs in window-free objects bound to the user's identity: mail::FolderActions (the
// folders and the header download) and mail::MessageActions (delete, move, copy, empty Trash on a worker of its
// own, mark, save); the frame shows their status texts and ends, and keeps the messages' list as it is while their
// work runs (Locked).
class TLxFrameList : public QWidget
{
    Q_OBJECT

public:
    using TFrameEvent = std::function<void(QObject* Sender)>;

    explicit TLxFrameList(QWidget* Parent = nullptr);
    // Ends a running download first (the socket is closed, the worker waited for), and lets running message work end.
    ~TLxFrameList() override;

    // Binds User (not owned; it must outlive the frame or be replaced first, null unbinding it): its identity's
    // connection events and message list go to this frame, the column widths and the tree's width come from its
    // settings. The bound user again changes nothing. A user replaced is let go first: a download of its headers is
    // aborted and waited for, and its events no longer reach the frame.
    void SetMailClientUser(TLxMailClientUser* User);
    TLxMailClientUser* MailClientUser() const { return FMailClientUser; }

    // The status line's text, shown at once; any thread (from a worker it is posted).
    void ShowStatus(const QString& Text);
    QString StatusText() const;

    // Raised (sender this frame) when the IMAP connection was found lost; the mail view binds it to the main
    // window's connection-lost handling.
    TFrameEvent FGlobalReconnectEventTrigger;

    // A multi-message operation runs: tool bar and folder panel off, most actions return at once.
    bool Locked = false;
    bool DownloadingHeaders = false;
    bool GettingMail = false;
    // Selection changes of the tree start no download.
    bool FolderChangeGuard = false;
    bool ReadStateHidden = false;
    bool ShowRecipients = false;
    bool StoringContacts = false;
    bool DraggingHeaders = false;
    // The display path of the folder whose headers are shown.
    QString SelectedFolderPath;

    // Actions.
    void AcGetMailExecute();
    void AcGetSubscribedFoldersExecute();
    void AcGetHeadersForSelectedFolderExecute();
    void AcFolderViewPopulateExecute();
    void AcFolderExpandAllExecute();
    void AcFolderCollapseAllExecute();
    void AcFolderNewSubfolderExecute();
    void AcFolderRenameExecute();
    void AcFolderDeleteExecute();
    void AcFolderEmptyTrashExecute();
    void AcMessageSelectForActionExecute();
    void AcMessageSelectAllExecute();
    void AcMessageSaveExecute();
    void AcMessageMarkAsReadExecute();
    void AcMessageMarkAsUnreadExecute();
    void AcContactListDisplayExecute();
    void AcSettingsDisplayExecute();
    void AcMessageNewExecute();
    void AcMessageReplyExecute();
    void AcMessageReplyAllExecute();
    void AcMessageForwardExecute();
    // Shift held at the start deletes without the trash.
    void AcMessageMoveToTrashExecute();
    // Delete of the selected rows: into the trash, or flagged and expunged alone when WithoutTrash or when the
    // trash is the selected folder. It runs on its worker; the frame stays Locked until it has ended, as for a drop
    // and Empty Trash.
    void DeleteMessages(bool WithoutTrash);
    void ActionListUpdate();

    // Asks for a new folder's name under ParentPath (a display path) and makes and subscribes it; true when made.
    bool DoFolderNewEx(const QString& ParentPath, QChar Divider, const QString& DefaultName);
    // Moves (Copy false) or copies the selected rows into the folder of Node (Copy: Shift held at the drop).
    void DropOnFolder(QTreeWidgetItem* Node, bool Copy);
    // ESC while the headers download: the session is aborted, the worker waited for, and the session logs in again
    // and selects the folder it had.
    void AbortHeaderDownload();

    void LockUI();
    void UnlockUI();
    void SuspendActions(bool On);

    // The frame's state as the action update reads it.
    mail::ListFrameState FrameState() const;
    // The message of the first selected row; null when none.
    TLxMessage* SelectedMessage() const;
    QList<TLxMessage*> SelectedMessages() const;

    // Connection events of the identity.
    void OnImapConnectionLost();
    void OnImapConnectionRecovered();
    // The message list changed: repaint, or take its new count.
    void MessagesChanged();
    void SplitterMoved();
    void LvHeaderViewColumnClick(int Column);

    // Components.
    TLxLabel* lblTopStatus = nullptr;
    TLxSkinToolbar* spToolbar = nullptr;
    QWidget* PnlLeft = nullptr;
    TPathTreeView* TvFolderView = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* PnlRight = nullptr;
    QTreeView* LvHeaderView = nullptr;
    mail::HeaderListModel* LvHeaderViewData = nullptr;
    TLxSkinStatusbar* spStatusBar = nullptr;
    QLabel* spStatusText = nullptr;
    QMenu* PMFolders = nullptr;
    QMenu* PMHeaders = nullptr;
    QTimer* TimerExpandNode = nullptr;

    // The frame's actions; the mail view gives this list as its own.
    foundation::ActionList* ActionList = nullptr;
    QAction* AcGetMail = nullptr;
    QAction* AcGetSubscribedFolders = nullptr;
    QAction* AcGetHeadersForSelectedFolder = nullptr;
    QAction* AcFolderViewPopulate = nullptr;
    QAction* AcFolderExpandAll = nullptr;
    QAction* AcFolderCollapseAll = nullptr;
    QAction* AcFolderNewSubfolder = nullptr;
    QAction* AcFolderRename = nullptr;
    QAction* AcFolderDelete = nullptr;
    QAction* AcFolderEmptyTrash = nullptr;
    QAction* AcMessageSelectForAction = nullptr;
    QAction* AcMessageSelectAll = nullptr;
    QAction* AcMessageSave = nullptr;
    QAction* AcMessageMarkAsUnread = nullptr;
    QAction* AcMessageMarkAsRead = nullptr;
    QAction* AcContactListDisplay = nullptr;
    QAction* AcSettingsDisplay = nullptr;
    QAction* AcMessageNew = nullptr;
    QAction* AcMessageReply = nullptr;
    QAction* AcMessageReplyAll = nullptr;
    QAction* AcMessageForward = nullptr;
    QAction* AcMessageMoveToTrash = nullptr;
    // The separator before Empty Trash in PMFolders, shown with it.
    QAction* EmptyTrashSeparator = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateActions();
    void CreateComponents();
    void ConnectTree();
    void DisconnectTree();
    void TvFolderViewChange();
    // The tree's mouse and drag events; true when handled.
    bool TvFolderViewEvent(QEvent* Event);
    void EndDrag();
    // The end of a header download on the main thread; a failed one leaves the identity's reason in the status.
    void HeaderDownloadDone(bool Downloaded);
    // The end of a delete, move, copy or Empty Trash.
    void MessageWorkDone(bool CopyFailed);
    void MarkSelected(bool Read);
    void OpenForWriting(quint8 Mode);
    // The IMAP name of a tree node's folder.
    QString NodeImapName(const QTreeWidgetItem* Node) const;
    void SelectNode(QTreeWidgetItem* Node);
    void setBusyCursor(bool Busy);
    // The folder tree's image of a folder.
    static QIcon FolderImage(const QString& ImapName);
    int messageBox(const QString& Text, foundation::MsgDlgType Type, foundation::MsgDlgButtons Buttons,
        const QString& Arg1 = {}, const QString& Arg2 = {});
    void errorBox(const QString& Text, const QString& Arg1 = {}, const QString& Arg2 = {});
    bool confirmed(const QString& Text);
    void ReleaseMailClientUser();
    // True, after telling the user, when another e-mail account stores its messages in the folder.
    bool RefuseOffsiteFolder(const QString& ImapName);

    TLxMailClientUser* FMailClientUser = nullptr;
    // Bound to the user's identity while a user is.
    std::unique_ptr<mail::FolderActions> FFolderActions;
    std::unique_ptr<mail::MessageActions> FMessageActions;
    QTreeWidgetItem* DragOverNode = nullptr;
    QMetaObject::Connection FTreeChange;
    int FBusyCursors = 0;
};
