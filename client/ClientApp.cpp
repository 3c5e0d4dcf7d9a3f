/*
 * Ties the session, the file list, the login, the clipboard, the player and mail together and
 * passes calls between them. The session reaches the user interface through interfaces that
 * ClientApp implements: such calls go on to FUi or leave as Qt signals. In the other direction,
 * user actions collect entries from the selection and hand them to the listing, the player or the
 * client functions. Start builds the clipboard and drop objects once the session is prepared, and
 * Teardown ends timers, helpers and session in a fixed order. Mail and several callbacks are
 * optional, and calls to them have a default answer.
 */
#include "client/ClientApp.h"

#include "client/ClientUi.h"
#include "client/FileListDrop.h"
#include "client/FileListModel.h"
#include "client/FileTransfers.h"
#include "client/LxUserData.h"
#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "session/LxTransfer.h"
#include "session/SingleTransfers.h"

#include <QTimer>

#include <algorithm>

namespace client {

namespace {

// The timer is owned by Parent and does not run until somebody starts it.
QTimer* makeTimer(const char* Name, int Interval, QObject* Parent)
{
    auto* timer = new QTimer(Parent);
    timer->setObjectName(QLatin1String(Name));
    timer->setInterval(Interval);
    return timer;
}

} // namespace

// The selection model, the listing and the operations are built on FFilesModel, so the model has
// to be made before them.
ClientApp::ClientApp(ClientUi& Ui, std::function<bool()> FirstInstance, std::shared_ptr<platform::Clock> Clock)
    : FUi(Ui)
    , FFirstInstance(std::move(FirstInstance))
    // FTimers is made after FMain; the session calls none of its peers while it is made.
    , FMain(session::SessionPeers { *this, *this, FTimers, *this }, FFirstInstance, std::move(Clock))
    , FFilesModel(new FileListModel(this))
    , FSelection(new QItemSelectionModel(FFilesModel, this))
    , FListing(FMain.Core(), *FFilesModel, *this, FMain.Clock())
    , FContacts(FMain.Core(), UserData().Contacts)
    , FOperations(FMain.Core(), *FFilesModel, *FSelection, *this, FListing)
{
    tmStatusLabel = makeTimer("tmStatusLabel", 15000, this);
    connect(tmStatusLabel, &QTimer::timeout, this, [this] { FTimers.tmStatusLabelTimer(); });
    // Left idle here; SetProgressTimerEnabled starts and stops it.
    tmProgress = makeTimer("tmProgress", 1000, this);
    connect(tmProgress, &QTimer::timeout, this, [this] { Core().Single().tmProgressTimer(); });
    FTimers.FileListShown = [this] { return FViews.IsFilesView(); };
    // The popup menu's record of its rows goes with the rows.
    connect(FFilesModel, &QAbstractItemModel::modelReset, this, [this] { Core().files.SelectionList.clear(); });
}

ClientApp::~ClientApp()
{
    // Covers an app that was not torn down explicitly; after an earlier Teardown this does
    // nothing.
    Teardown();
}

void ClientApp::InitMainForm()
{
    FMain.InitMainForm();
    FTimers.SetAliveTimerEnabled(true);
    tmStatusLabel->start();
    TLxContacts& contacts = UserData().Contacts;
    // Both hooks capture this, so Teardown has to take them out again: a contact stored later
    // would otherwise call into a destroyed object.
    contacts.OnStore = [this] { FContacts.SaveContacts(); };
    contacts.OnReload = [this] { FContacts.LoadContacts(); };
}

bool ClientApp::Start(std::unique_ptr<platform::clipboard::Clipboard> Clipboard)
{
    // On failure nothing has been built: the clipboard passed in is destroyed with the parameter,
    // and the helper objects stay null, which Teardown accepts.
    if (!FMain.ReadConfiguration())
        return false;
    FMain.PrepareSession();
    // The order is fixed by what each object refers to: the owner needs the clipboard, the server
    // clipboard needs both, and the drop handler needs the server clipboard.
    FClipboard = std::move(Clipboard);
    FClipboardOwner = std::make_unique<platform::clipboard::ClipboardOwner>(*FClipboard, Core().files.TempFolder);
    FServerClipboard = std::make_unique<ServerClipboard>(FMain, FListing, *FFilesModel, *FClipboard, *FClipboardOwner);
    FDrop = std::make_unique<FileListDrop>(FMain, FListing, *FServerClipboard, FDragState);
    return true;
}

void ClientApp::Teardown()
{
    if (FTornDown)
        return;
    // Set before the work rather than after it, so a second call that comes in during the steps
    // below returns at once.
    FTornDown = true;
    TLxContacts& contacts = UserData().Contacts;
    contacts.OnStore = nullptr;
    contacts.OnReload = nullptr;
    // The timers stop before the session is taken down, as their handlers reach into it.
    tmStatusLabel->stop();
    tmProgress->stop();
    FTimers.Stop();
    FLoss.Stop();
    // The reverse of Start: the drop handler refers to the server clipboard and must go first.
    FDrop.reset();
    FServerClipboard.reset();
    FMain.Teardown();
    // After the session's QUIT, which still went through the proxy.
    KillCryptoClientProcess(FFirstInstance());
}

void ClientApp::SetMail(mail::MailViewCore* Mail)
{
    FMail = Mail;
    // The timers get the app, not Mail itself, so their mail calls pass the null checks of the
    // methods below. A null Mail detaches both.
    FTimers.Mail = Mail ? this : nullptr;
}

void ClientApp::CloseWhenOpenedFileCloses()
{
    FMain.WhenWatchesEnded(*this, [this] {
        DebugTrace(QStringLiteral("The file opened from the shortcut is closed: ending"));
        // The session ends before the window is asked to close.
        FLogin.EndSession(true);
        Q_EMIT closeRequested();
    });
}

bool ClientApp::CloseQuery()
{
    // The logout is handed over as a callback, and its result goes back to FMain's own close
    // check.
    return FMain.CloseQuery([this] { return FLogin.Logout(true); });
}

void ClientApp::UpdateRemoteDir()
{
    FMain.UpdateRemoteDir();
    // The prefix picks the free function. Unqualified, the name would find the member of the same
    // name, which takes no session.
    client::ShowCurrentDir(Core());
}

session::TFileFoundList ClientApp::SelectedRows() const
{
    QModelIndexList rows = FSelection->selectedRows(FileListModel::colName);
    // Qt does not promise the selected rows in list order. Rows picked as 7, 2, 5 come out as 2,
    // 5, 7, so the entries follow the list on screen.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    session::TFileFoundList entries;
    for (const QModelIndex& index : rows)
        entries.push_back(FFilesModel->Row(index.row()).Entry);
    return entries;
}

// For actions on real entries: the parent folder's row ".." may be selected but is not among them.
// SelectedRows keeps it.
session::TFileFoundList ClientApp::SelectedEntries() const
{
    session::TFileFoundList entries = SelectedRows();
    std::erase_if(entries, [](const TFileFoundData& Entry) { return Entry.Name() == QLatin1String(".."); });
    return entries;
}

std::optional<TFileFoundData> ClientApp::FocusedEntry() const
{
    // The current row is the one with the focus, which need not be selected. Nothing comes back
    // for no current row, for one beyond the model's end, or for "..".
    const QModelIndex index = FSelection->currentIndex();
    if (!index.isValid() || index.row() >= FFilesModel->rowCount())
        return std::nullopt;
    const TFileFoundData& entry = FFilesModel->Row(index.row()).Entry;
    if (entry.Name() == QLatin1String(".."))
        return std::nullopt;
    return entry;
}

session::TFileFoundList ClientApp::EntriesToActOn()
{
    // Hands over the rows recorded for the popup menu along with the live selection.
    return client::EntriesToActOn(Core().files.SelectionList, *FFilesModel, *FSelection);
}

void ClientApp::RecordMenuSelection()
{
    QStringList rows;
    for (const QModelIndex& index : FSelection->selectedRows(FileListModel::colName))
        rows.append(QString::number(index.row()));
    // Compared as numbers: as text, "10" would come before "9".
    std::sort(rows.begin(), rows.end(), [](const QString& A, const QString& B) { return A.toInt() < B.toInt(); });
    Core().files.SelectionList = rows;
}

void ClientApp::miOpenClick()
{
    const std::optional<TFileFoundData> entry = FocusedEntry();
    // The entry is a copy held by the optional, so the pointer stays good while the open replaces
    // the list's rows.
    if (entry)
        FListing.OpenItem(&*entry);
}

// Row must be a row of the model; it is not checked here, unlike in FocusedEntry.
void ClientApp::OpenRow(int Row)
{
    // A copy: the open lists the folder anew, which replaces the rows.
    const TFileFoundData entry = FFilesModel->Row(Row).Entry;
    FListing.OpenItem(&entry);
}

void ClientApp::StreamSelection(bool Enqueue)
{
    FMain.Player().StreamSelection(SelectedEntries(), Enqueue);
}

void ClientApp::ExecuteFile(const TFileFoundData& Entry, ExecuteMode Mode)
{
    client::ExecuteFile(FMain, Entry, Mode);
}

void ClientApp::AcOpenWithExecute()
{
    const std::optional<TFileFoundData> entry = FocusedEntry();
    // Folders are left out: a program can be chosen for a plain file only.
    if (entry && entry->IsPlainFile())
        ExecuteFile(*entry, emChooseProgram);
}

void ClientApp::miUploadClick()
{
    client::miUploadClick(FMain, QuestionParent);
}

void ClientApp::acUploadFolderExecute()
{
    client::acUploadFolderExecute(FMain, QuestionParent);
}

void ClientApp::miDownloadClick()
{
    client::miDownloadClick(FMain, SelectedEntries(), QuestionParent);
}

bool ClientApp::DesktopShortcutOffered()
{
    // Uses SelectedRows, so a selected ".." is part of what the check sees.
    return DesktopShortcutEnabled(FViews.ActiveView, SelectedRows());
}

void ClientApp::AcDesktopShortcutExecute()
{
    const session::TFileFoundList rows = SelectedRows();
    // Asked again at the moment of the action, since the selection may differ from when it was
    // offered. The check must refuse an empty list, because front() needs an entry.
    if (DesktopShortcutEnabled(FViews.ActiveView, rows))
        client::AcDesktopShortcutExecute(Core(), UserData().UserName, rows.front());
}

void ClientApp::SessionStateChanged(quint8 State)
{
    // The caption names a folder of the connection that is now gone, so it is emptied before the
    // login reacts to the state.
    if (State == TLxSessionInfo::ssNotConnected)
        FUi.SetDirectoryCaption(QString());
    FLogin.SessionStateChanged(State);
}

void ClientApp::BringToFront()
{
    FUi.BringToFront();
}

void ClientApp::RefreshList()
{
    FListing.RefreshList();
}

void ClientApp::UpdateUI()
{
    FUi.UpdateUI();
}

void ClientApp::ShowBusyCursor()
{
    FUi.SetBusyCursor(true);
}

void ClientApp::ShowDefaultCursor()
{
    FUi.SetBusyCursor(false);
}

void ClientApp::SetStatusText(const QString& Text)
{
    // Stored first: ShowStatusText is given no text, so the new one has to be in place when it is
    // called.
    Core().files.StatusText = Text;
    FUi.ShowStatusText();
}

void ClientApp::ConnectionLost()
{
    FLoss.ConnectionLost();
}

foundation::DialogService& ClientApp::Dialogs()
{
    return FUi.Dialogs();
}

void ClientApp::ShowMailAlert(const QString& Message)
{
    Q_EMIT mailAlert(Message);
}

void ClientApp::SetProgressTimerEnabled(bool Enabled)
{
    if (Enabled)
        tmProgress->start();
    else
        tmProgress->stop();
}

void ClientApp::ShowProgressGauge(bool Visible)
{
    FUi.ShowProgressGauge(Visible);
}

void ClientApp::SetProgressGauge(int Percent)
{
    FUi.SetProgressGauge(Percent);
}

void ClientApp::SetFileListEnabled(bool Enabled)
{
    // Differs from SetListEnabled only in the second argument, true here and false there. Keep the
    // two apart when changing either.
    FUi.SetFileListEnabled(Enabled, true);
}

void ClientApp::SetDirectoryCaption(const QString& Text)
{
    FUi.SetDirectoryCaption(Text);
}

void ClientApp::ShowCurrentDir()
{
    client::ShowCurrentDir(Core());
}

void ClientApp::CloseMainWindow()
{
    Q_EMIT closeRequested();
}

void ClientApp::SetApplicationTitle(const QString& Title)
{
    Q_EMIT titleChanged(Title);
}

void ClientApp::EnableThumbnails()
{
    Q_EMIT thumbnailsEnabled();
}

void ClientApp::AttachTransferWindow(TLxTransfer& Engine)
{
    Q_EMIT engineMade(Engine);
}

void ClientApp::ClearFileList()
{
    FFilesModel->Clear();
}

void ClientApp::SetWelcomeStatusText(const QString& Text)
{
    Q_EMIT welcomeStatusChanged(Text);
}

void ClientApp::ClearWelcomePassword()
{
    Q_EMIT welcomePasswordCleared();
}

void ClientApp::ClearLoginFields()
{
    Q_EMIT loginFieldsCleared();
}

bool ClientApp::WelcomePageLoaded() const
{
    // Without a callback the page counts as not loaded.
    return WelcomePageShown && WelcomePageShown();
}

void ClientApp::LoadWelcomePage()
{
    Q_EMIT welcomePageWanted();
}

void ClientApp::NavigateHelp()
{
    Q_EMIT helpPageWanted();
}

void ClientApp::NavigateLogoutPage()
{
    Q_EMIT logoutPageWanted();
}

bool ClientApp::MailLoggedIn() const
{
    // Without a mail part the answer is false, and the mail calls below do nothing.
    return FMail && FMail->LoggedIn;
}

void ClientApp::LoadMailSettings()
{
    if (FMail)
        FMail->LoadMailSettings();
}

void ClientApp::MailLogin()
{
    if (FMail)
        FMail->Login();
}

void ClientApp::MailLogout()
{
    if (FMail)
        FMail->Logout();
}

void ClientApp::SaveMailSettings()
{
    if (FMail)
        FMail->SaveMailSettings();
}

void ClientApp::InitBlog()
{
    // Only announces the login; what happens for the blog is up to the slots connected to
    // loggedIn.
    Q_EMIT loggedIn();
}

void ClientApp::ClearSearch()
{
    Q_EMIT searchCleared();
}

void ClientApp::ClosePlayer()
{
    // Nothing is closed here: the slots connected to loggingOut do it, so the player needs such a
    // connection.
    Q_EMIT loggingOut();
}

void ClientApp::SetListEnabled(bool Enabled)
{
    FUi.SetFileListEnabled(Enabled, false);
}

void ClientApp::FocusList()
{
    Q_EMIT listFocusWanted();
}

void ClientApp::PlayFiles(const QStringList& Names, const QString& Folder)
{
    // The form without Enqueue plays at once instead of adding to what is queued.
    PlayFiles(Names, Folder, false);
}

void ClientApp::PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue)
{
    FMain.Player().PlayFiles(Names, Folder, Enqueue);
}

void ClientApp::OpenFile(const TFileFoundData& Entry)
{
    ExecuteFile(Entry, emOpen);
}

void ClientApp::ShowView(quint8 View)
{
    Q_EMIT viewShown(View);
}

void ClientApp::SetFileActionsSuspended(bool Suspended)
{
    Q_EMIT fileActionsSuspended(Suspended);
}

void ClientApp::ShowActiveButton(const QString& Name)
{
    Q_EMIT activeButtonChanged(Name);
}

void ClientApp::FocusFileList()
{
    Q_EMIT fileListFocusWanted();
}

void ClientApp::ShowStatusText()
{
    FUi.ShowStatusText();
}

bool ClientApp::IsSearching() const
{
    // False as long as no SearchRuns callback is set, so a client without a search view never
    // counts as searching.
    return SearchRuns && SearchRuns();
}

void ClientApp::RunAction(const QString& Name)
{
    Q_EMIT actionRequested(Name);
}

int ClientApp::ShowReconnectWindow()
{
    // Without a window to show, the answer is the same as if the user had cancelled.
    return ReconnectWindow ? ReconnectWindow() : int(foundation::mrCancel);
}

void ClientApp::SuspendMailAliveThread()
{
    if (FMail)
        FMail->SuspendAliveThread();
}

int ClientApp::NewMailCount()
{
    // -1 means there is no mail part to ask, which keeps it apart from a count of 0.
    return FMail ? FMail->NewMailCount() : -1;
}

} // namespace client
