#pragma once

#include "client/ConnectionLoss.h"
#include "client/ContactsExchange.h"
#include "client/FileListDragState.h"
#include "client/FileListDrop.h"
#include "client/FileListing.h"
#include "client/FileOperations.h"
#include "client/FileTransfers.h"
#include "client/FilesMenu.h"
#include "client/LxLogin.h"
#include "client/LxShortcut.h"
#include "client/MainSession.h"
#include "client/ServerClipboard.h"
#include "client/SessionTimers.h"
#include "client/AccountSearch.h"
#include "client/ViewSwitching.h"
#include "foundation/LxForm.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/LxViews.h"
#include "mail/MailViewCore.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QListView;
class QMimeData;
class QDropEvent;
class QPainter;
class QStyleOptionViewItem;
class QMenu;
class QProgressBar;
class QTimer;
class QAbstractItemView;
class QTreeView;
class TEmbeddedFormPanel;
class TLxLabel;
class TLxSkinSpeedButton;
class TLxSkinStatusbar;
class TLxSkinToolbar;
class TfrmHelp;
class TfrmServerCopy;
class TfrmPlayer;
class TfrmPlaylist;
class TfrmReconnect;
class TfrmTransfer;
class TdmMain;
class TSearchView;
class TWelcomeView;
class TBlogView;
class TMailView;

namespace foundation {
class ActionList;
class SkinFrame;
class SkinObjects;
} // namespace foundation

namespace platform::notify {
class DesktopAlert;
}

namespace session {
class SessionServices;
}
namespace platform::clipboard {
class Clipboard;
class ClipboardOwner;
class DragPayload;
} // namespace platform::clipboard

// The client's main window: a frameless skinned window with the file list (its tool bar, folder line and list)
// and the panel of the embedded views, over the status bar. It owns the session (through Main()) and is the
// session's SessionWindow, ProgressView and SessionClient: what the session's routines ask of a window comes here,
// and the listing and the reconnect go on to their units.
//
// Its construction sets the whole window up; when the configuration cannot be read it asks the program to end
// (foundation::requestTerminate) and the program block's loop ends at its first turn. The destructor stops the
// timers and tears the session down (MainSession::Teardown). Its look comes from the skin's main set, read by the
// window's own SkinModule. Main thread only.
class TfrmMain : public foundation::TLxFormOf<QMainWindow>,
                 public session::SessionWindow,
                 public session::ProgressView,
                 public session::SessionClient,
                 public client::SessionViews,
                 public client::FileListView,
                 public client::ViewWindow,
                 public client::ReconnectWindows,
                 public client::SearchWindow,
                 public client::ShortcutWindow,
                 public client::NewMailSource,
                 public mail::MailViewWindow
{
public:
    explicit TfrmMain(QWidget* Owner = nullptr);
    ~TfrmMain() override;

    // Started with "/open": the window stays hidden, and a failed login from the shortcut closes it.
    bool OpenMode = false;
    // After the open from a shortcut: once the opened file's watch has ended (at once without one), the session is
    // logged out as at a close, unasked, and the window closes, which ends the program.
    void CloseWhenOpenedFileCloses();

    client::MainSession& Main() { return FMain; }
    // The keep-alive and status ticks; the mail view hands itself to them.
    client::SessionTimers& Timers() { return FTimers; }
    session::Session& Core() { return FMain.Core(); }
    // Login, logout and disconnect of the session.
    client::SessionLogin& LoginControl() { return FLogin; }
    bool Login(const QString& UserName, const QString& Password, quint8& Reason) override
    {
        return FLogin.Login(UserName, Password, Reason);
    }

    // The views and the roads between them: ActiveView and PreviousView (1 welcome, 2 file list, 3 mail, 4 search,
    // 5 blog, 6 web files; 0 before the first).
    client::ViewSwitching& Views() { return FViews; }
    void SetActiveView(quint8 View) override { FViews.SetActiveView(View); }
    bool IsActiveView(quint8 View) const { return FViews.IsActiveView(View); }
    bool IsFilesView() const { return FViews.IsFilesView(); }
    bool IsSearchView() const { return FViews.IsSearchView(); }
    bool IsWebFilesView() const { return FViews.IsWebFilesView(); }
    void ShowViewButton() { FViews.ShowViewButton(); }
    void GoToPreviousView() override { FViews.GoToPreviousView(); }
    bool OpenFolder(const QString& Path, client::ViewSwitching::OpenFolderMode Mode) override
    {
        return FViews.OpenFolder(Path, Mode);
    }
    void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) override
    {
        FViews.OpenFileAt(FileName, Folder, ShowFolder);
    }

    bool IsLoggedIn() override { return Core().IsLoggedIn(); }
    void SetSessionState(quint8 State);
    // The file list's status text into the status bar.
    void ShowStatusText() override;
    bool IsFtpConnected();
    bool InHomeFolder() { return Core().InHomeFolder(); }
    // Asks the server for the folder on show and shows it in the folder line.
    void UpdateRemoteDir();
    // Logs out after asking; Closing: the window closes afterwards, so the welcome view is not shown again.
    bool Logout(bool Closing) { return FLogin.Logout(Closing); }
    void acLogoutExecute() { FLogin.acLogoutExecute(); }
    void miDisconnectClick() { FLogin.miDisconnectClick(); }
    // The view actions' update: mail follows the mail view's login.
    void alViewsUpdate();
    void KillCryptoClientProcess();

    // The player and the playlist window below it: made with the window, without owner, freed first at its end.
    std::unique_ptr<TfrmPlayer> frmPlayer;
    std::unique_ptr<TfrmPlaylist> frmPlaylist;
    // The help panel beside the window; the program block makes it after the window.
    QPointer<TfrmHelp> frmHelp;
    // The copy window a paste shows; the program block makes it after the window, which owns it.
    TfrmServerCopy* frmServerCopy = nullptr;
    void SetServerCopyWindow(TfrmServerCopy* Window);
    // The user wants the help panel out: it is out or coming out.
    bool HelpShown = false;
    // Help pressed: the panel comes out with the session's help page, or goes in. Ignored while the panel slides,
    // so HelpShown keeps telling what the panel does.
    void acHelpExecute();
    // The panel's close: it goes in. Ignored while it slides, as help pressed is.
    void imgHelpCloseClick();

    // --- a lost connection and the reconnect (see client::ConnectionLoss, which handles the main connection's events)
    // The reconnect window; the program block makes it beside the window, and the first reconnect without one does.
    QPointer<TfrmReconnect> frmReconnect;
    void MailConnectionLost() override { FLoss.MailConnectionLost(); }
    void AbortSingleTransfer() override { FLoss.AbortSingleTransfer(); }
    int ShowReconnectWindow() override;
    void SuspendMailAliveThread() override;
    QObject* QuestionForm() override { return this; }

    // --- the session's window, progress and client side
    void SessionStateChanged(quint8 State) override;
    void BringToFront() override;
    void UpdateUI() override;
    void ShowBusyCursor() override;
    void ShowDefaultCursor() override;
    void SetStatusText(const QString& Text) override;
    foundation::DialogService& Dialogs() override;
    void ShowMailAlert(const QString& Message) override;
    void RefreshList() override;
    void ConnectionLost() override;
    void SetProgressTimerEnabled(bool Enabled) override;
    void ShowProgressGauge(bool Visible) override;
    void SetProgressGauge(int Percent) override;
    void SetFileListEnabled(bool Enabled) override;
    void SetDirectoryCaption(const QString& Text) override;
    void ShowCurrentDir() override;

    // --- the window's own actions
    // The backup program, without arguments, from the program folder.
    void acBackupExecute();
    // A second client window: this one's placement is stored first, so that the new one cascades from it.
    void acNewWindowExecute();
    // The account's web files and web home in the browser.
    void acViewWebFilesInWBExecute();
    void acVisitWebHomeExecute();
    // "Version number: " and the program's version.
    void acShowVersionNumberExecute();
    // A desktop shortcut to the one selected file (see client::DesktopShortcutEnabled), the last item of pmFiles;
    // shown and enabled only when it can be made.
    void AcDesktopShortcutExecute();
    void UpdateDesktopShortcut();
    // A left-button press on a button of the title strip (IDName, its rectangle in the strip): the button's action
    // runs when it is enabled; the web files / blog button opens pmMobile below itself.
    void DSFMouseDownEvent(const QString& IDName, const QRect& ObjectRect);

    // --- uploads, downloads and opening files (see client/FileTransfers.h)
    void miUploadClick();
    void acUploadFolderExecute();
    void miDownloadClick();
    // The focused entry: a folder opens like a double-click, a file in its program.
    void miOpenClick();
    void ExecuteFile(const TFileFoundData& Entry, client::ExecuteMode Mode = client::emOpen);
    // Opens the selected file in the program the user chooses.
    void AcOpenWithExecute();

    // --- the file list's operations on the server (see client/FileOperations.h)
    void miDeleteClick();
    void miRenameClick();
    void miNewDirectoryClick();
    void acCalcFolderSizeExecute();
    void miSelectAllClick();

    // --- sharing, web access and the mail commands of the file list (see client/FileMailing.h)
    // The rows the popup menu's command acts on (see client::EntriesToActOn).
    TFileFoundList EntriesToActOn();
    void miSharingClick();
    void acWebAccessExecute();
    void acDropboxSettingsExecute();
    void miMailFilesToClick();
    void miSendSharingInfoClick();
    // Asks for recipients and a message and mails them the login information of the shared folder FolderName of
    // the folder on show.
    void SendSharingInfo(const QString& FolderName);
    // Stores Text (UTF-8, CR LF line ends) as FileName in the home folder; true when the server took it all.
    bool UploadTextFile(const QString& Text, const QString& FileName);

    // --- the file list's popup menu (see client/FilesMenu.h)
    // The menu opens: its items are decided, and the selected rows recorded for the command it runs (and only that
    // one: the record goes when the menu closes).
    void pmFilesPopup();
    // The items' states for the selection, folder, view and clipboard now, leaving the record alone: their keys
    // work only while they are enabled.
    void UpdateFilesMenu();
    // What the decision is made from now.
    client::FilesMenuInput FilesMenuInputNow();
    // The item of the menu.
    QAction* FilesMenuAction(client::FilesMenuItem Item) const { return FFilesMenuItems[Item]; }

    // --- copy, cut and paste of server entries (see client/ServerClipboard.h)
    // The selected entries go to the clipboard as copied or cut; paste puts what the clipboard holds into the folder
    // on show.
    void miCopyClick();
    void miCutClick();
    void miPasteClick();
    // Another window pasted the entries this window copied or cut.
    void WMCutPasted();
    bool ServerCopy(const QString& Source, const QString& Target);
    int AskOverwrite(const QString& Name, bool WithAll);
    // Puts Text on the clipboard under the registered format FormatName, as written by this window.
    void SetClipboardFormatText(const QString& Text, const QString& FormatName);
    // A drop of Payload on the row Row (none: beside the rows); true when it was another window's copied entries,
    // which are then pasted (the list shows the folder on show again).
    bool TryPasteFromOtherInstance(const QMimeData& Payload, const std::optional<TFileFoundData>& Row);
    void PasteFromCopyFile(const QMimeData& Payload, const std::optional<TFileFoundData>& Row);
    // What the popup menu's Paste needs to know.
    client::ServerClipboard::PasteOffer PasteState() const;

    // --- drag and drop on the file list (see client/FileListDrop.h)
    // The selected entries are dragged out of View (the details or the thumbnails): onto a folder row of the list they
    // move; any other target gets their files (downloaded when it asks) and, when the folder allows copying, their copy
    // text for another client window. Returns when the drag ended.
    void lvFilesStartDrag(QAbstractItemView& View);
    // The data of a drag of Entries (of the folder on show), as lvFilesStartDrag hands it to the drag.
    std::unique_ptr<platform::clipboard::DragPayload> MakeDragPayload(const TFileFoundList& Entries);
    // Dragged entries moved into the folder row TargetItem (or ".."), the list refreshed; see FileListDrop.
    bool MoveEntries(const TFileFoundList& Names, const std::optional<TFileFoundData>& TargetItem);
    // The files of dragged entries fetched into DestFolder (empty: a new temporary folder) while the drop target waits
    // for them (client::kDropFetchLimit); see client::DownloadFiles.
    QStringList DownloadFiles(const TFileFoundList& Names, const QString& DestFolder);
    // The drop mark over the row of Option: its rectangle ANDed with "movefile.color", and a focus rectangle.
    void DrawDropHighlight(QPainter& Painter, const QStyleOptionViewItem& Option) const;
    client::FileListDrop& Drop() { return *FDrop; }
    FileListDragState& DragState() { return FDragState; }
    // The row of the list that shows the drop mark; -1 for none.
    int DropHighlightRow() const { return FDragState.HoverItem; }
    // The mouse and drag events of View's viewport (either view of the list): the start of a drag out of it, the
    // drag-over decision with its mark, drops. True when the event was taken.
    bool lvFilesDragEvent(QAbstractItemView& View, QEvent& Event);

    // --- the views that the login drives; the mail drop hooks stand in (they do nothing)
    bool InOpenMode() const override { return OpenMode; }
    void CloseMainWindow() override;
    void SetApplicationTitle(const QString& Title) override;
    void EnableThumbnails() override;
    void AttachTransferWindow(TLxTransfer& Engine) override;
    void ClearFileList() override;
    void SetWelcomeStatusText(const QString& Text) override;
    void ClearWelcomePassword() override;
    void ClearLoginFields() override;
    bool WelcomePageLoaded() const override;
    void LoadWelcomePage() override;
    void NavigateHelp() override;
    void NavigateLogoutPage() override;
    // The mail view's IMAP session is logged in (any thread).
    bool MailLoggedIn() const override;
    // The keep-alive's new-mail question, on its worker.
    int NewMailCount() override;
    // The address book's server exchange (the book's reload and store events) and its window.
    void LoadContacts() override { FContacts.LoadContacts(); }
    void SaveContacts() { FContacts.SaveContacts(); }
    // The address book window in select mode, ticking Selection's Ids; the ticked contacts come back, and Selection
    // holds their Ids. Changes confirmed with OK are stored and the book is reloaded.
    std::unique_ptr<TLxContacts> ShowContacts(QStringList& Selection);
    void AcContactsExecute();
    void LoadMailSettings() override;
    void SetMailDropHooks() override { }
    void MailLogin() override;
    void MailLogout() override;
    void SaveMailSettings() override;
    // The blog view's new blog on the main client.
    void InitBlog() override;
    void ClearSearch() override;
    void ClosePlayer() override;

    // --- the file list
    // The selected rows' entries in the list's order, without "..".
    TFileFoundList SelectedEntries() const;
    // The selected rows' entries in the list's order, ".." among them.
    TFileFoundList SelectedRows() const;
    // The entry of the row that has the focus; none without one, and for "..".
    std::optional<TFileFoundData> FocusedEntry() const;
    client::FileListing& Listing() { return FListing; }
    client::FileListModel& FilesModel() { return *FFilesModel; }
    // Large: thumbnails (the list of pictures), else the details; the next listing shows it.
    void SetListStyle(bool Large);
    void lvFilesDblClick(const QModelIndex& Index);
    quint8 ShownView() const override { return FViews.ActiveView; }
    void SetListEnabled(bool Enabled) override;
    void FocusList() override;
    void PlayFiles(const QStringList& Names, const QString& Folder) override;
    void OpenFile(const TFileFoundData& Entry) override;

    // --- the server services of the session (see session::SessionServices) and the player
    session::SessionServices& Services();
    bool UploadSettingsFile(const QString& LocalPath);
    bool DownloadSettingsFile(const QString& Name, QString& LocalPath);
    bool GetStreamToken(const QString& Path, QString& Token);
    void KillPlaylist(const QString& Name);
    QStringList GetMp3List(const QString& FolderName);
    // The selected rows as a playlist: played at once, or added to the player's list with Enqueue.
    void StreamSelection(bool Enqueue);
    void PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue) override;
    void PlayFile(const QString& Name, const QString& Folder);
    void miStreamFileClick();
    void miEnqueueClick();
    // acPlayer (Ctrl+1): shows the player, started from the server's playlist when it was closed.
    void acPlayerExecute();

    // --- the views' window
    void ShowView(quint8 View) override;
    void SetFileActionsSuspended(bool Suspended) override;
    void ShowActiveButton(const QString& Name) override;
    void FocusFileList() override;
    bool IsSearching() const override;
    void RunAction(const QString& Name) override;

    // The program's data module (its version); the program block sets it.
    const TdmMain* dmMain = nullptr;

    // The skin of the window and of the windows it makes.
    TSkinModule SkinModule;
    foundation::SkinFrame* Frame = nullptr;
    // The title strip's buttons, by name: "btnAppFiles", "btnAppMail", "btnAppMobile", "btnPlayer", "btnBackup",
    // "btnNewWindow", "btnHelp", "btnLogout", and the frame's own.
    foundation::SkinObjects* DSF = nullptr;
    // The web files / blog menu of "btnAppMobile", and whether it is open.
    QMenu* pmMobile = nullptr;
    bool MobileMenuOpen = false;

    QWidget* pnlCenter = nullptr;
    QWidget* pnlFiles = nullptr;
    QWidget* pnlFilesTop = nullptr;
    QWidget* pnlFilesListView = nullptr;
    TLxSkinToolbar* tbFiles = nullptr;
    TLxSkinSpeedButton* btnHome = nullptr;
    TLxSkinSpeedButton* btnParentDir = nullptr;
    TLxSkinSpeedButton* btnRefresh = nullptr;
    TLxSkinSpeedButton* btnViews = nullptr;
    TLxSkinSpeedButton* btnSearch = nullptr;
    TLxSkinSpeedButton* btnViewWebFilesInWB = nullptr;
    QMenu* pmViews = nullptr;
    // The file list's popup menu, and its items that are no actions of amFiles' own; "Refresh directory" stands
    // for AcRefreshDir and follows its state.
    QMenu* pmFiles = nullptr;
    QAction* miOpen = nullptr;
    QAction* miDownload = nullptr;
    QAction* miStreamFile = nullptr;
    QAction* miEnqueue = nullptr;
    QAction* miMailFilesTo = nullptr;
    QAction* miSharing = nullptr;
    QAction* miSendSharingInfo = nullptr;
    QAction* miUpload = nullptr;
    QAction* miRefreshDir = nullptr;
    QAction* miNewDirectory = nullptr;
    QAction* miCut = nullptr;
    QAction* miCopy = nullptr;
    QAction* miPaste = nullptr;
    QAction* miSelectAll = nullptr;
    QAction* miDelete = nullptr;
    QAction* miRename = nullptr;
    TLxLabel* lblDirectory = nullptr;
    // Columns "Name", "Mode" (hidden), "Size" and "Modified".
    QTreeView* lvFiles = nullptr;
    // The same rows as pictures, shown in place of lvFiles in thumbnail mode.
    QListView* lvThumbnails = nullptr;
    TEmbeddedFormPanel* pnlView = nullptr;
    TLxSkinStatusbar* sbFiles = nullptr;
    QLabel* spFilesStatusText = nullptr;
    QProgressBar* sgProgress = nullptr;

    foundation::ActionList* amFiles = nullptr;
    QAction* AcHomeDir = nullptr;
    QAction* AcParentDir = nullptr;
    QAction* AcRefreshDir = nullptr;
    QAction* AcThumbnails = nullptr;
    QAction* AcFilelistView = nullptr;
    QAction* AcDesktopShortcut = nullptr;
    QAction* AcSearch = nullptr;
    QAction* AcOpenWith = nullptr;
    QAction* AcContacts = nullptr;
    QAction* acWebAccess = nullptr;
    QAction* acViewWebFilesInWB = nullptr;
    QAction* acUploadFolder = nullptr;
    QAction* acDropboxSettings = nullptr;
    QAction* acCalcFolderSize = nullptr;
    // F4: details and thumbnails in turn.
    QAction* acToggleView = nullptr;
    foundation::ActionList* alViews = nullptr;
    QAction* acWelcome = nullptr;
    QAction* acFiles = nullptr;
    QAction* acMail = nullptr;
    QAction* acMobile = nullptr;
    QAction* acWebFiles = nullptr;
    QAction* acBlog = nullptr;
    QAction* acVisitWebHome = nullptr;
    QAction* acPlayer = nullptr;
    QAction* acBackup = nullptr;
    QAction* acNewWindow = nullptr;
    QAction* acHelp = nullptr;
    QAction* acLogout = nullptr;
    QAction* acShowVersionNumber = nullptr;

    QTimer* tmStatusLabel = nullptr;
    QTimer* tmProgress = nullptr;

    platform::notify::DesktopAlert* MailDesktopAlert = nullptr;
    // The header of every mail alert: "%s Mail" with the product name.
    QString MailDesktopAlertHeader;

    // The file list's icons of its own, by name: "..", the shared-folder mark "_XyAQ23__9ui", ".mp3", the special
    // folders but the blog's, and "folder" and "file" for entries that the icon theme has nothing for.
    QHash<QString, QIcon> FolderIcons;

    TLxViewManager ViewManager;
    TWelcomeView* WelcomeView = nullptr;
    TSearchView* SearchView = nullptr;
    TBlogView* BlogView = nullptr;
    TMailView* MailView = nullptr;

protected:
    bool CloseQuery() override;
    // The window's key preview (F3, Esc), the list's keys (Enter, "+", "-") and the tool bar's hover captions.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents();
    void CreateActions();
    void CreateTitleButtons();
    void InitMainForm();
    void LoadUI();
    void SetupFileListLook();
    void LoadFolderIcons();
    void FormShow();
    void CascadeIfNotFirst();
    void amFilesUpdate();
    void CreateFilesMenu();
    void SetupFileListViews();
    QVariant RowPicture(const client::FileListRow& Row, bool ThumbnailMode);
    QIcon RowIcon(const client::FileIcon& Icon);
    // The view of the list style on show.
    QAbstractItemView* ShownFileView() const;
    // The file list's two views: the details and the thumbnails.
    std::array<QAbstractItemView*, 2> FileViews() const;
    // The window's key preview; true when the key was taken.
    bool FormKeyDown(QKeyEvent& Key);
    // Enter opens the focused row; "+" and "-" size the list's font.
    bool lvFilesKeyDown(QKeyEvent& Key);
    // The entry of the row at Pos of the list's viewport; none beside the rows.
    std::optional<TFileFoundData> RowAt(const QAbstractItemView& View, const QPoint& Pos) const;
    client::DropEffect DragOverEffectAt(const QAbstractItemView& View, const QPoint& Pos);
    void dropTargetFilesDrop(QAbstractItemView& View, QDropEvent& Event);
    void SetDropHighlight(int Row);
    // The folder line shows a tool bar button's hint while the mouse is over it, and its own text again after.
    void toolbarButtonMouseEnter(QWidget& Button);
    void toolbarButtonMouseLeave();
    // Starts Program with Arguments in the program folder; a failure is shown.
    void StartProgram(const QString& Program, const QStringList& Arguments);
    void OpenAccountPage(const QString& UrlFormat);

    client::MainSession FMain;
    client::SessionLogin FLogin;
    // The engines' progress windows, the current login's last.
    std::vector<QPointer<TfrmTransfer>> FTransferWindows;
    client::SessionTimers FTimers { FMain };
    client::FileListModel* FFilesModel = new client::FileListModel(this);
    client::FileListing FListing { FMain.Core(), *FFilesModel, *this };
    // The pictures of the rows' icons by icon, as icons and framed for the thumbnails.
    QHash<QString, QIcon> FRowIcons;
    QHash<QString, QImage> FFramedIcons;
    client::ContactsExchange FContacts;
    client::ViewSwitching FViews { FMain.Core(), *this, FLogin.WebFilesDir };
    // The folder line's text and hint while a tool bar button's hint shows there.
    std::optional<std::pair<QString, QString>> FSavedDirectoryCaption;
    client::ConnectionLoss FLoss { FMain, FLogin, *this, *this };
    // Made with the list's selection.
    std::unique_ptr<client::FileOperations> FOperations;
    std::array<QAction*, client::FilesMenuItemCount> FFilesMenuItems {};

    // The desktop's clipboard, this window's part in it, and the copy, cut and paste over them; made once the
    // temporary folder (where the window's channel listens) is known.
    std::unique_ptr<platform::clipboard::Clipboard> FClipboard;
    std::unique_ptr<platform::clipboard::ClipboardOwner> FClipboardOwner;
    std::unique_ptr<client::ServerClipboard> FServerClipboard;
    // Drag and drop on the list: the pointer state, the drops, the entries of the running drag out of the list and
    // where the mouse button went down.
    FileListDragState FDragState;
    std::unique_ptr<client::FileListDrop> FDrop;
    TFileFoundList FDragged;
    std::optional<QPoint> FPressPos;
    // A selected row pressed among others: the selection stays for a drag, and is that row after a mere click.
    QPersistentModelIndex FPressedSelected;
    bool FShown = false;
    bool FBusyCursor = false;
};
