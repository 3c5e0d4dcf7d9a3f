#pragma once

#include "client/ClientApp.h"
#include "client/ClientUi.h"
#include "client/FilesMenu.h"
#include "client/ui/FileListDrag.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ui/LxForm.h"
#include "foundation/ui/LxViews.h"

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
class QMenu;
class QProgressBar;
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

// The client's main window: a frameless skinned window with the file list (its tool bar, folder line and list)
// and the panel of the embedded views, over the status bar. It builds the widgets, connects its actions and the views
// to the client's application object (client::ClientApp, which it owns and which owns the session) and implements
// ClientUi, what only a window can do.
//
// Its construction sets the whole window up; when the configuration cannot be read it asks the program to end
// (foundation::requestTerminate) and the program block's loop ends at its first turn. The destructor tears the
// application down (ClientApp::Teardown). Its look comes from the skin's main set, read by the window's own
// SkinModule. Main thread only.
//
// Clock is the program's: the application object holds it and the window hands it to the views that read the time.
// The program hands its own in.
class TfrmMain : public foundation::TLxFormOf<QMainWindow>, public client::ClientUi
{
public:
    explicit TfrmMain(std::shared_ptr<platform::Clock> Clock = platform::Clock::system(), QWidget* Owner = nullptr);
    ~TfrmMain() override;

    client::ClientApp& App() { return *FApp; }
    session::Session& Core() { return FApp->Core(); }
    bool IsLoggedIn() { return Core().IsLoggedIn(); }

    // The view actions' update: mail follows the mail view's login.
    void alViewsUpdate();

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
    // The reconnect window; the program block makes it beside the window, and the first reconnect without one does.
    QPointer<TfrmReconnect> frmReconnect;

    // --- what only the window can do
    foundation::DialogService& Dialogs() override;
    void SetBusyCursor(bool Busy) override;
    void ShowStatusText() override;
    void ShowProgressGauge(bool Visible) override;
    void SetProgressGauge(int Percent) override;
    void SetDirectoryCaption(const QString& Text) override;
    void SetFileListEnabled(bool Enabled, bool WithToolBar) override;
    void BringToFront() override;
    void UpdateUI() override;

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
    // The desktop shortcut item of pmFiles: shown and enabled only when a shortcut can be made.
    void UpdateDesktopShortcut();
    // A left-button press on a button of the title strip (IDName, its rectangle in the strip): the button's action
    // runs when it is enabled; the web files / blog button opens pmMobile below itself.
    void DSFMouseDownEvent(const QString& IDName, const QRect& ObjectRect);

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
    // The entries to act on go to the clipboard as copied or cut; paste puts what the clipboard holds into the
    // folder on show.
    void miCopyClick();
    void miCutClick();
    void miPasteClick();

    // --- drag and drop on the file list (see client/ui/FileListDrag.h)
    client::FileListDrag& Dragging() { return *FDragging; }

    // The address book window in select mode, ticking Selection's Ids; the ticked contacts come back, and Selection
    // holds their Ids. Changes confirmed with OK are stored and the book is reloaded.
    std::unique_ptr<TLxContacts> ShowContacts(QStringList& Selection);
    void AcContactsExecute();

    // --- the file list
    // Large: thumbnails (the list of pictures), else the details; the next listing shows it.
    void SetListStyle(bool Large);
    void lvFilesDblClick(const QModelIndex& Index);
    // The view of the list style on show.
    QAbstractItemView* ShownFileView() const;
    // The selected rows as a playlist: played at once, or added to the player's list with Enqueue.
    void miStreamFileClick() { FApp->StreamSelection(false); }
    void miEnqueueClick() { FApp->StreamSelection(true); }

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
    // The views' and the window's parts that follow the application's events.
    void ConnectApp();
    void LoadUI();
    void SetupFileListLook();
    void LoadFolderIcons();
    void FormShow();
    void CascadeIfNotFirst();
    void amFilesUpdate();
    void CreateFilesMenu();
    void SetupFileListViews();
    void ShowView(quint8 View);
    void AttachTransferWindow(TLxTransfer& Engine);
    void FocusList();
    QVariant RowPicture(const client::FileListRow& Row, bool ThumbnailMode);
    QIcon RowIcon(const client::FileIcon& Icon);
    // The window's key preview; true when the key was taken.
    bool FormKeyDown(QKeyEvent& Key);
    // Enter opens the focused row; "+" and "-" size the list's font.
    bool lvFilesKeyDown(QKeyEvent& Key);
    // The folder line shows a tool bar button's hint while the mouse is over it, and its own text again after.
    void toolbarButtonMouseEnter(QWidget& Button);
    void toolbarButtonMouseLeave();
    // Starts Program with Arguments in the program folder; a failure is shown.
    void StartProgram(const QString& Program, const QStringList& Arguments);
    void OpenAccountPage(const QString& UrlFormat);

    std::unique_ptr<client::ClientApp> FApp;
    // The engines' progress windows, the current login's last.
    std::vector<QPointer<TfrmTransfer>> FTransferWindows;
    // The pictures of the rows' icons by icon, as icons and framed for the thumbnails.
    QHash<QString, QIcon> FRowIcons;
    QHash<QString, QImage> FFramedIcons;
    // The folder line's text and hint while a tool bar button's hint shows there.
    std::optional<std::pair<QString, QString>> FSavedDirectoryCaption;
    std::array<QAction*, client::FilesMenuItemCount> FFilesMenuItems {};
    std::unique_ptr<client::FileListDrag> FDragging;
    bool FShown = false;
    bool FBusyCursor = false;
};
