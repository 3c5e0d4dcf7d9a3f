#pragma once

#include "client/LxLogin.h"
#include "client/MainSession.h"
#include "client/SessionTimers.h"
#include "foundation/LxForm.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/LxViews.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QTreeView;
class TEmbeddedFormPanel;
class TLxLabel;
class TLxSkinSpeedButton;
class TLxSkinStatusbar;
class TLxSkinToolbar;
class TfrmHelp;
class TfrmTransfer;
class TWelcomeView;

namespace client {
class StandInView;
}

namespace foundation {
class ActionList;
class SkinFrame;
} // namespace foundation

namespace platform::notify {
class DesktopAlert;
}

// The client's main window: a frameless skinned window with the file list (its tool bar, folder line and list)
// and the panel of the embedded views, over the status bar. It owns the session (through Main()) and is the
// session's SessionWindow: what the session's routines ask of a window comes here.
//
// Its construction sets the whole window up; when the configuration cannot be read it asks the program to end
// (foundation::requestTerminate) and the program block's loop ends at its first turn. The destructor stops the
// timers and tears the session down (MainSession::Teardown). Its look comes from the skin's main set, read by the
// window's own SkinModule. Main thread only.
class TfrmMain : public foundation::TLxFormOf<QMainWindow>, public session::SessionWindow, public client::SessionViews
{
public:
    explicit TfrmMain(QWidget* Owner = nullptr);
    ~TfrmMain() override;

    // Started with "/open": the window stays hidden, and a failed login from the shortcut closes it.
    bool OpenMode = false;

    client::MainSession& Main() { return FMain; }
    // The keep-alive and status ticks; the mail view hands itself to them.
    client::SessionTimers& Timers() { return FTimers; }
    session::Session& Core() { return FMain.Core(); }
    // Login, logout and disconnect of the session.
    client::SessionLogin& LoginControl() { return FLogin; }
    bool Login(const QString& UserName, const QString& Password, quint8& Reason)
    {
        return FLogin.Login(UserName, Password, Reason);
    }

    // The shown view: 1 welcome, 2 file list, 3 mail, 4 search, 5 blog, 6 web files; 0 before the first.
    quint8 ActiveView = 0;
    quint8 PreviousView = 0;

    // Shows the view (and only that, for now): the view manager's view for 1, 3, 4 and 5, the file list for 2 and 6;
    // the file list's actions run only in views 2 and 6.
    void SetActiveView(quint8 View) override;

    bool IsLoggedIn() { return Core().IsLoggedIn(); }
    void SetSessionState(quint8 State);
    // The file list's status text into the status bar.
    void ShowStatusText();
    bool IsFtpConnected();
    bool InHomeFolder() { return Core().InHomeFolder(); }
    // Asks the server for the folder on show and shows it in the folder line.
    void UpdateRemoteDir();
    // Logs out after asking; Closing: the window closes afterwards, so the welcome view is not shown again.
    bool Logout(bool Closing) { return FLogin.Logout(Closing); }
    void acLogoutExecute() { FLogin.acLogoutExecute(); }
    void miDisconnectClick() { FLogin.miDisconnectClick(); }
    // The view actions' update: they follow the session (see UpdateUI).
    void alViewsUpdate();
    void KillCryptoClientProcess();

    // The help panel beside the window; the program block makes it after the window.
    QPointer<TfrmHelp> frmHelp;
    // The user wants the help panel out: it is out or coming out.
    bool HelpShown = false;
    // Help pressed: the panel comes out with the session's help page, or goes in. Ignored while the panel slides,
    // so HelpShown keeps telling what the panel does.
    void acHelpExecute();
    // The panel's close: it goes in. Ignored while it slides, as help pressed is.
    void imgHelpCloseClick();

    // --- the session's window
    void SessionStateChanged(quint8 State) override;
    void SetAliveTimerEnabled(bool Enabled) override;
    bool AliveTimerEnabled() const override;
    void tmAliveTimer() override;
    void BringToFront() override;
    void RefreshList() override;
    void UpdateUI() override;
    void ShowBusyCursor() override;
    void ShowDefaultCursor() override;
    void SetStatusText(const QString& Text) override;
    void ConnectionLost() override;
    foundation::DialogService& Dialogs() override;
    void ReleaseFileLock(const QString& Name) override;
    bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled) override;
    void ShowMailAlert(const QString& Message) override;

    // --- the views that the login drives; the help, mail, contacts, blog, search and player parts stand in (they
    // do nothing) until those views exist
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
    bool MailLoggedIn() const override { return false; }
    void LoadContacts() override { }
    void LoadMailSettings() override { }
    void SetMailDropHooks() override { }
    void MailLogin() override { }
    void MailLogout() override { }
    void SaveMailSettings() override { }
    void InitBlog() override { }
    void ClearSearch() override { }
    void ClosePlayer() override { }

    // The skin of the window and of the windows it makes.
    TSkinModule SkinModule;
    foundation::SkinFrame* Frame = nullptr;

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
    TLxLabel* lblDirectory = nullptr;
    // Columns "Name", "Mode" (hidden), "Size" and "Modified".
    QTreeView* lvFiles = nullptr;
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
    foundation::ActionList* alViews = nullptr;
    QAction* acVisitWebHome = nullptr;

    QTimer* tmAlive = nullptr;
    QTimer* tmStatusLabel = nullptr;
    QTimer* tmProgress = nullptr;

    platform::notify::DesktopAlert* MailDesktopAlert = nullptr;
    // The header of every mail alert: "%s Mail" with the product name.
    QString MailDesktopAlertHeader;

    // The file list's icons of its own, by name: "..", the shared-folder mark "_XyAQ23__9ui", ".mp3" and the
    // special folders but the blog's.
    QHash<QString, QIcon> FolderIcons;

    TLxViewManager ViewManager;
    TWelcomeView* WelcomeView = nullptr;
    client::StandInView* SearchView = nullptr;
    client::StandInView* BlogView = nullptr;
    client::StandInView* MailView = nullptr;

protected:
    bool CloseQuery() override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents();
    void CreateActions();
    void InitMainForm();
    void LoadUI();
    void SetupFileListLook();
    void LoadFolderIcons();
    void FormShow();
    void CascadeIfNotFirst();
    void amFilesUpdate();

    client::MainSession FMain;
    client::SessionLogin FLogin;
    // The engines' progress windows, the current login's last.
    std::vector<QPointer<TfrmTransfer>> FTransferWindows;
    client::SessionTimers FTimers { FMain };
    bool FShown = false;
    bool FBusyCursor = false;
};
