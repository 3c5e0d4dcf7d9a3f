#pragma once

#include "client/AccountSearch.h"
#include "client/ConnectionLoss.h"
#include "client/ContactsExchange.h"
#include "client/FileListDragState.h"
#include "client/FileListing.h"
#include "client/FileOperations.h"
#include "client/FileTransfers.h"
#include "client/LoginFlow.h"
#include "client/LxShortcut.h"
#include "client/MainSession.h"
#include "client/ServerClipboard.h"
#include "client/SessionTimers.h"
#include "client/ViewSwitching.h"
#include "mail/MailViewCore.h"

#include <QItemSelectionModel>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class TLxTransfer;

namespace platform::clipboard {
class Clipboard;
class ClipboardOwner;
} // namespace platform::clipboard

namespace client {

class ClientUi;
class FileListDrop;
class FileListModel;

// The client without its windows: it owns the session object (through MainSession) and the window-free units that
// work on it (the login, the file list's model, selection and routines, the file operations, view switching, the
// road back from a lost connection, the contacts exchange, the server clipboard and drops, the player glue, the
// keep-alive, status and progress timers), and wires them to each other. It is the session's SessionWindow,
// ProgressView and SessionClient; what only a window can do it asks of its ClientUi. The session's keep-alive is
// SessionTimers' and its save-back MainSession's: neither passes through here.
//
// The parts that follow the session subscribe to its events: the mail view registers its core (SetMail), which
// loads its settings and logs in after a login, stores them at a logout and logs out at the disconnect, pauses on a
// lost connection and logs in again after a reconnect; the blog, the player, the search, the welcome view and the
// help panel connect to the signals below. The main window builds the widgets, connects its actions to this object
// and implements ClientUi; nothing of the session routes through it.
//
// Set-up follows the window's: InitMainForm, Start (false: the program ends), FinishSetUp. Teardown (also run by the
// destructor) ends what runs beside the session. Main thread, except NewMailCount (the keep-alive's worker).
class ClientApp : public QObject,
                  public session::SessionWindow,
                  public session::ProgressView,
                  public session::SessionClient,
                  public SessionViews,
                  public FileListView,
                  public ViewWindow,
                  public ReconnectWindows,
                  public SearchWindow,
                  public ShortcutWindow,
                  public NewMailSource,
                  public mail::MailViewWindow
{
    Q_OBJECT

public:
    // FirstInstance: whether no other client process runs. Clock: the program's (the program hands its own in), handed
    // to every object of the client that reads the time (Clock()).
    ClientApp(ClientUi& Ui, std::function<bool()> FirstInstance,
        std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~ClientApp() override;

    // The window-free part of the window's creation: the session's first state, the timers' intervals (the keep-alive
    // and status ticks start), the address book's hooks.
    void InitMainForm();
    // Reads the configuration and prepares the session; then the server clipboard over Clipboard (the desktop's) and
    // the drops on the file list. False when the program has to end.
    bool Start(std::unique_ptr<platform::clipboard::Clipboard> Clipboard);
    void FinishSetUp() { FMain.FinishSetUp(); }
    // Stops the timers and ends the session (see MainSession::Teardown), then the proxy's crypto client when this is
    // the last client. Runs once.
    void Teardown();

    // The mail view's work, which follows the session from now on; null: none.
    void SetMail(mail::MailViewCore* Mail);

    MainSession& Main() { return FMain; }
    const std::shared_ptr<platform::Clock>& Clock() const { return FMain.Clock(); }
    session::Session& Core() { return FMain.Core(); }
    SessionLogin& LoginControl() { return FLogin; }
    SessionTimers& Timers() { return FTimers; }
    ViewSwitching& Views() { return FViews; }
    FileListing& Listing() { return FListing; }
    FileListModel& FilesModel() { return *FFilesModel; }
    // The file list's selection, shared by both of its views.
    QItemSelectionModel& Selection() { return *FSelection; }
    FileOperations& Operations() { return FOperations; }
    ContactsExchange& Contacts() { return FContacts; }
    ConnectionLoss& Loss() { return FLoss; }
    // Made by Start; null before.
    ServerClipboard* Clipboard() { return FServerClipboard.get(); }
    platform::clipboard::ClipboardOwner* ClipboardOwner() { return FClipboardOwner.get(); }
    platform::clipboard::Clipboard* DesktopClipboard() { return FClipboard.get(); }
    FileListDrop* Drop() { return FDrop.get(); }
    FileListDragState& DragState() { return FDragState; }

    // The status tick (15 s) and the single transfers' progress tick (1 s); the keep-alive's is Timers()'.
    QTimer* tmStatusLabel = nullptr;
    QTimer* tmProgress = nullptr;

    // Started with "/open": the window stays hidden, and a failed login from the shortcut closes it.
    bool OpenMode = false;
    // After the open from a shortcut: once the opened file's watch has ended (at once without one), the session is
    // logged out as at a close, unasked, and the window is asked to close, which ends the program.
    void CloseWhenOpenedFileCloses();
    // The window's close query: true when it may close (a logged-in session asks first).
    bool CloseQuery();

    // Logs out after asking; Closing: the window closes afterwards, so the welcome view is not shown again.
    bool Logout(bool Closing) { return FLogin.Logout(Closing); }
    void acLogoutExecute() { FLogin.acLogoutExecute(); }
    // Asks the server for the folder on show and shows it in the folder line.
    void UpdateRemoteDir();

    // --- the file list's rows and selection
    // The selected rows' entries in the list's order, ".." among them.
    session::TFileFoundList SelectedRows() const;
    // The selected rows' entries in the list's order, without "..".
    session::TFileFoundList SelectedEntries() const;
    // The entry of the row that has the focus; none without one, and for "..".
    std::optional<TFileFoundData> FocusedEntry() const;
    // The rows the popup menu's command acts on (see client::EntriesToActOn).
    session::TFileFoundList EntriesToActOn();
    // The rows that the popup menu opened on, recorded for the command it runs.
    void RecordMenuSelection();
    // Opens the focused entry: a folder like a double-click, a file in its program.
    void miOpenClick();
    // Opens the entry of Row: a folder is entered, a file played or opened.
    void OpenRow(int Row);
    // The selected rows as a playlist: played at once, or added to the player's list with Enqueue.
    void StreamSelection(bool Enqueue);
    void ExecuteFile(const TFileFoundData& Entry, ExecuteMode Mode = emOpen);
    // Opens the focused plain file in the program the user chooses.
    void AcOpenWithExecute();
    // Uploads files or a folder the user chooses into the folder on show; downloads the selected entries into a
    // folder the user chooses.
    void miUploadClick();
    void acUploadFolderExecute();
    void miDownloadClick();
    // A desktop shortcut to the one selected file, when one can be made (see client::DesktopShortcutEnabled).
    bool DesktopShortcutOffered();
    void AcDesktopShortcutExecute();

    // Who answers the queries the views own: whether the welcome view's page is loaded and whether a search runs.
    // None: no.
    std::function<bool()> WelcomePageShown;
    std::function<bool()> SearchRuns;
    // Shows the reconnect window modally and gives its result; none: the reconnect is cancelled.
    std::function<int()> ReconnectWindow;
    // The window the reconnect question centres on.
    QObject* QuestionParent = nullptr;

    // --- the session's window, progress and client side
    void SessionStateChanged(quint8 State) override;
    void BringToFront() override;
    void RefreshList() override;
    void UpdateUI() override;
    void ShowBusyCursor() override;
    void ShowDefaultCursor() override;
    void SetStatusText(const QString& Text) override;
    void ConnectionLost() override;
    foundation::DialogService& Dialogs() override;
    void ShowMailAlert(const QString& Message) override;
    void SetProgressTimerEnabled(bool Enabled) override;
    void ShowProgressGauge(bool Visible) override;
    void SetProgressGauge(int Percent) override;
    void SetFileListEnabled(bool Enabled) override;
    void SetDirectoryCaption(const QString& Text) override;
    void ShowCurrentDir() override;

    // --- what the login, logout and disconnect drive
    bool InOpenMode() const override { return OpenMode; }
    void CloseMainWindow() override;
    void SetApplicationTitle(const QString& Title) override;
    void SetActiveView(quint8 View) override { FViews.SetActiveView(View); }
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
    bool MailLoggedIn() const override;
    void LoadContacts() override { FContacts.LoadContacts(); }
    void LoadMailSettings() override;
    // Mail has no drop hooks of its own.
    void SetMailDropHooks() override { }
    void MailLogin() override;
    void MailLogout() override;
    void SaveMailSettings() override;
    void InitBlog() override;
    void ClearSearch() override;
    void ClosePlayer() override;

    // --- the file list's routines, view switching, the search and the shortcut
    quint8 ShownView() const override { return FViews.ActiveView; }
    void SetListEnabled(bool Enabled) override;
    void FocusList() override;
    void PlayFiles(const QStringList& Names, const QString& Folder) override;
    void PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue) override;
    void OpenFile(const TFileFoundData& Entry) override;
    void ShowView(quint8 View) override;
    void SetFileActionsSuspended(bool Suspended) override;
    void ShowActiveButton(const QString& Name) override;
    void FocusFileList() override;
    void ShowStatusText() override;
    bool IsSearching() const override;
    void RunAction(const QString& Name) override;
    void AbortSingleTransfer() override { FLoss.AbortSingleTransfer(); }
    bool OpenFolder(const QString& Path, ViewSwitching::OpenFolderMode Mode) override
    {
        return FViews.OpenFolder(Path, Mode);
    }
    void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) override
    {
        FViews.OpenFileAt(FileName, Folder, ShowFolder);
    }
    void GoToPreviousView() override { FViews.GoToPreviousView(); }
    bool Login(const QString& UserName, const QString& Password, quint8& Reason) override
    {
        return FLogin.Login(UserName, Password, Reason);
    }

    // --- the reconnect, the keep-alive's mail check and the mail view
    int ShowReconnectWindow() override;
    void SuspendMailAliveThread() override;
    QObject* QuestionForm() override { return QuestionParent; }
    int NewMailCount() override;
    bool IsLoggedIn() override { return Core().IsLoggedIn(); }
    void MailConnectionLost() override { FLoss.MailConnectionLost(); }

Q_SIGNALS:
    // --- the session's events
    // The login has set the session up on the main connection (mail done): the blog starts.
    void loggedIn();
    // The disconnect is about to close the connections: the player stores its playlist and closes.
    void loggingOut();
    // A session state change went to "not connected": the search empties.
    void searchCleared();
    // The welcome view: its status text, its password emptied after a failed login, its fields emptied at the
    // disconnect, its page loaded again.
    void welcomeStatusChanged(const QString& Text);
    void welcomePasswordCleared();
    void loginFieldsCleared();
    void welcomePageWanted();
    // The help panel: the session's help page at the end of a login, the logout page at the end of a disconnect.
    void helpPageWanted();
    void logoutPageWanted();

    // --- what the window shows
    void closeRequested();
    void titleChanged(const QString& Title);
    void thumbnailsEnabled();
    // A login made the engine Engine: its progress window.
    void engineMade(TLxTransfer& Engine);
    void mailAlert(const QString& Message);
    // View switching: the view or the file list on show, the file list's actions suspended or running, the title
    // strip's active button, the focus into the file list (plainly, or with its first row when none has it), an
    // action of the window run.
    void viewShown(quint8 View);
    void fileActionsSuspended(bool Suspended);
    void activeButtonChanged(const QString& Name);
    void fileListFocusWanted();
    void listFocusWanted();
    void actionRequested(const QString& Name);

private:
    ClientUi& FUi;
    std::function<bool()> FFirstInstance;
    MainSession FMain;
    SessionLogin FLogin { FMain, *this };
    SessionTimers FTimers { FMain };
    FileListModel* FFilesModel;
    QItemSelectionModel* FSelection;
    FileListing FListing;
    ContactsExchange FContacts;
    ViewSwitching FViews { FMain.Core(), *this, FLogin.WebFilesDir };
    ConnectionLoss FLoss { FMain, FLogin, *this, *this };
    FileOperations FOperations;
    mail::MailViewCore* FMail = nullptr;

    // The desktop's clipboard, this client's part in it, and the copy, cut and paste over them; made once the
    // temporary folder (where the client's channel listens) is known.
    std::unique_ptr<platform::clipboard::Clipboard> FClipboard;
    std::unique_ptr<platform::clipboard::ClipboardOwner> FClipboardOwner;
    std::unique_ptr<ServerClipboard> FServerClipboard;
    FileListDragState FDragState;
    std::unique_ptr<FileListDrop> FDrop;
    bool FTornDown = false;
};

} // namespace client
