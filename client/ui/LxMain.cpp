/*
 * Runs the client's main window: the file list, the title strip's buttons, the panes of the other
 * views, and the player, help, reconnect and transfer windows around them. Most decisions lie with
 * the ClientApp object FApp. Clicks, keys and menu choices are handed to it, and it answers
 * through the signals and callbacks wired in ConnectApp. The two file views show one model and one
 * selection, both owned by FApp, so changing the list style keeps the selected rows. Set-up and
 * teardown depend on their order: the widgets come first, then the views, then FApp's start, and
 * the destructor cuts the links to shorter-lived objects before FApp goes.
 */
#include "client/ui/LxMain.h"
#include "blog/ui/LxBlogMain.h"

#include "client/AccountUsage.h"
#include "client/FileListModel.h"
#include "client/FileTransfers.h"
#include "client/FilesMenu.h"
#include "client/GuiValues.h"
#include "client/LxUserData.h"
#include "client/ui/DataModuleMain.h"
#include "client/ui/HelpForm.h"
#include "client/ui/ReconnectDlg.h"
#include "client/ui/ServerCopyDlg.h"
#include "client/ui/ViewSearch.h"
#include "client/ui/ViewWelcome.h"
#include "client/ui/WindowLook.h"
#include "foundation/BgrColor.h"
#include "foundation/DateTime.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/ProgramObjects.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "foundation/ui/QtDialogService.h"
#include "foundation/ui/SkinFrame.h"
#include "foundation/ui/SkinObjects.h"
#include "mail/ui/ContactsForm.h"
#include "mail/ui/ViewMail.h"
#include "platform/clipboard/ui/SystemClipboard.h"
#include "platform/notify/DesktopAlert.h"
#include "platform/shell/Launcher.h"
#include "player/PlayerControl.h"
#include "player/ui/PlayerForm.h"
#include "player/ui/PlaylistForm.h"
#include "session/LxFtpUtils.h"
#include "session/Processes.h"
#include "session/ServerNames.h"
#include "session/ui/TransferDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// How long the new-mail alert shows.
constexpr int kMailAlertMs = 5000;

// The file list's columns.
enum FileColumn { colName, colMode, colSize, colModified };

// Draws a row's own background (the web colour), which the skin's item rules would otherwise cover, and the drop mark
// of the main window's list.
class RowBackgroundDelegate : public QStyledItemDelegate
{
public:
    // DropMarks is borrowed and may be null; the rows then get their background but no drop mark.
    explicit RowBackgroundDelegate(QObject* Parent, const client::FileListDrag* DropMarks = nullptr)
        : QStyledItemDelegate(Parent)
        , FDropMarks(DropMarks)
    {
    }

    // Paints in three layers: the row's colour, then the normal cell, then the drop mark. The mark
    // has to come last, or the cell would cover it. A row whose model gives no background colour
    // skips the fill and keeps the look of the skin. The view calls this once per cell, so the
    // mark is drawn in each painted cell of the target row.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QVariant background = Index.data(Qt::BackgroundRole);
        if (background.canConvert<QColor>())
            Painter->fillRect(Option.rect, background.value<QColor>());
        QStyledItemDelegate::paint(Painter, Option, Index);
        if (FDropMarks && Index.row() == FDropMarks->DropHighlightRow())
            FDropMarks->DrawDropHighlight(*Painter, Option);
    }

private:
    const client::FileListDrag* FDropMarks;
};

} // namespace

// Builds the window in a fixed order. The skins are loaded before the components, and the
// components exist before the event filter goes on, because eventFilter compares against the lists
// and the tool bar. When Start fails, the constructor returns early: the window object exists, but
// without folder icons, mail alert or restored placement, and the program has been asked to end.
TfrmMain::TfrmMain(std::shared_ptr<platform::Clock> Clock, QWidget* Owner)
    : TLxFormOf(QStringLiteral("TfrmMain"), foundation::FormBorder::Sizeable, Owner)
    , FApp(std::make_unique<client::ClientApp>(
          *this, [] { return session::IsFirstInstance(); }, std::move(Clock)))
{
    setObjectName(QStringLiteral("frmMain"));
    DebugTrace(QStringLiteral("FormCreate"));
    setWindowTitle(VendorInfo().AppName);
    SkinModule.LoadSkins();
    CreateComponents();
    acVisitWebHome->setText(Format(_("Visit My %s Web Home"), { VendorInfo().AppName }));
    // The window's key preview sees a key before the focused control does; the tool bar's buttons tell when the
    // mouse enters and leaves them.
    qApp->installEventFilter(this);
    MailDesktopAlertHeader = Format(_("%s Mail"), { VendorInfo().AppName });
    // Makes the views and wires FApp's signals before Start runs, so that a signal sent during the
    // start already finds its receiver.
    InitMainForm();

    ClientConfig().MainForm = this;
    if (!FApp->Start(std::make_unique<platform::clipboard::SystemClipboard>())) {
        DebugTrace(QStringLiteral("FormCreate: no configuration, the program ends"));
        foundation::requestTerminate();
        return;
    }
    // The desktop clipboard is handed to FApp by Start, so this connection has to come after it. A
    // change made in another program then updates the file menu too, not just one made here.
    connect(FApp->DesktopClipboard(), &platform::clipboard::Clipboard::changed, this, [this] { UpdateFilesMenu(); });
    LoadFolderIcons();
    DebugTrace(QStringLiteral("LoadUI"));
    LoadUI();
    FApp->FinishSetUp();
}

TfrmMain::~TfrmMain()
{
    // FApp is told to forget the player window before that window is destroyed; otherwise it would
    // keep a pointer to a freed object while it tears down.
    FApp->Main().Player().SetPlayer(nullptr);
    frmPlayer.reset();
    frmPlaylist.reset();
    // From here on no event may reach eventFilter, which calls into FApp and the widgets while
    // they are being taken apart.
    qApp->removeEventFilter(this);
    // The handler holds this window's pointer and sits in the user data, which is not part of the
    // window, so it is cleared here.
    UserData().Contacts.OnSelectContacts = nullptr;
    FApp->Teardown();
    // The override cursor belongs to the whole application and would outlive the window if it were
    // destroyed while busy.
    SetBusyCursor(false);
    // The views hold the application's model and selection, which go before the widgets do.
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) })
        view->setModel(nullptr);
}

// Makes the player, the playlist and the four views, then connects them. ConnectApp comes after
// the views because it passes WelcomeView as a receiver, and a connection to a null receiver would
// not be made.
void TfrmMain::InitMainForm()
{
    FApp->InitMainForm();
    lblDirectory->clear();
    UserData().Contacts.OnSelectContacts = [this](QStringList& Selection) { return ShowContacts(Selection); };

    session::Session& core = Core();
    frmPlayer = std::make_unique<TfrmPlayer>(core, SkinModule);
    frmPlaylist = std::make_unique<TfrmPlaylist>(core, SkinModule.sdPlaylist, client::GetGuiInteger);
    // The two windows refer to each other, so both have to exist before either link is set.
    frmPlaylist->SetPlayer(frmPlayer.get());
    frmPlayer->SetPlaylistWindow(frmPlaylist.get());
    FApp->Main().Player().SetPlayer(*frmPlayer);
    WelcomeView = new TWelcomeView(pnlView, *this);
    SearchView = new TSearchView(
        pnlView, core, core.Services(), *FApp, [this](const client::FileIcon& Icon) { return RowIcon(Icon); });
    BlogView = new TBlogView(
        pnlView, core, VendorInfo().AppName, [] { return ClientConfig().UrlWebBlog; }, FApp->Clock());
    MailView = new TMailView(pnlView, core, UserData(), *FApp, FApp->Clock());
    FApp->SetMail(&MailView->Core());
    for (TLxView* view : std::initializer_list<TLxView*> { SearchView, WelcomeView, BlogView, MailView })
        ViewManager.Add(view);
    ConnectApp();
    alViews->UpdateActions();
}

// Ties FApp's requests to the window. Plain notices are signals; questions that need an answer,
// such as SearchRuns, WelcomePageShown and ReconnectWindow, are callbacks that return a value. The
// signal connections end by themselves when their receiver is destroyed.
void TfrmMain::ConnectApp()
{
    client::ClientApp* app = FApp.get();
    using App = client::ClientApp;
    connect(app, &App::loggedIn, this, [this] { BlogView->InitBlog(Core().ftp()); });
    // The player stores its playlist as it closes, which needs the session still up.
    connect(app, &App::loggingOut, this, [this] { frmPlayer->close(); });
    connect(app, &App::searchCleared, this, [this] { SearchView->ClearSearch(); });
    app->SearchRuns = [this] { return SearchView->IsSearching(); };
    connect(app, &App::welcomeStatusChanged, WelcomeView, &TWelcomeView::SetStatusText);
    connect(app, &App::welcomePasswordCleared, this, [this] { WelcomeView->edPassword->clear(); });
    connect(app, &App::loginFieldsCleared, this, [this] { WelcomeView->ClearLoginFields(); });
    connect(app, &App::welcomePageWanted, this, [this] { WelcomeView->LoadWelcomePage(); });
    app->WelcomePageShown = [this] { return WelcomeView->WelcomePageLoaded(); };
    // A hidden help panel is left alone here, because acHelpExecute loads the page anyway when it
    // opens the panel.
    connect(app, &App::helpPageWanted, this, [this] {
        if (HelpShown && frmHelp)
            frmHelp->NavigateHelp();
    });
    connect(app, &App::logoutPageWanted, this, [this] {
        if (frmHelp)
            frmHelp->NavigateLogoutPage();
    });
    connect(app, &App::closeRequested, this, [this] { close(); });
    connect(app, &App::titleChanged, this, [this](const QString& Title) {
        if (windowTitle() != Title)
            setWindowTitle(Title);
    });
    connect(app, &App::thumbnailsEnabled, this, [this] { AcThumbnails->setEnabled(true); });
    connect(app, &App::engineMade, this, [this](TLxTransfer& Engine) { AttachTransferWindow(Engine); });
    connect(app, &App::mailAlert, this, [this](const QString& Message) {
        if (MailDesktopAlert)
            MailDesktopAlert->show(MailDesktopAlertHeader, Message, kMailAlertMs);
    });
    connect(app, &App::viewShown, this, [this](quint8 View) { ShowView(View); });
    connect(app, &App::fileActionsSuspended, this, [this](bool Suspended) {
        amFiles->SetSuspended(Suspended);
        amFiles->UpdateActions();
    });
    // Sets all three buttons each time, so at most one stays down. With the name btnAppMail, the
    // files and mobile buttons go up and the mail button goes down; a name that is none of the
    // three raises them all.
    connect(app, &App::activeButtonChanged, this, [this](const QString& Name) {
        for (const char* button : { "btnAppFiles", "btnAppMail", "btnAppMobile" })
            DSF->SetButtonDown(QLatin1String(button), Name == QLatin1String(button));
    });
    connect(app, &App::fileListFocusWanted, this, [this] { foundation::FormBehaviour::SafeSetFocus(ShownFileView()); });
    connect(app, &App::listFocusWanted, this, [this] { FocusList(); });
    // The action is looked up by its object name among the window's direct children. Renaming an
    // action or giving it another parent silently breaks the request, since a name that is not
    // found does nothing.
    connect(app, &App::actionRequested, this, [this](const QString& Name) {
        if (QAction* action = findChild<QAction*>(Name, Qt::FindDirectChildrenOnly))
            action->trigger();
    });
    // The reconnect window is made at the first need and kept for later ones; the window owns it
    // as its parent.
    app->ReconnectWindow = [this] {
        if (!frmReconnect)
            frmReconnect = new TfrmReconnect(Core(), this);
        return frmReconnect->Execute();
    };
    app->QuestionParent = this;
}

// Sizes the window from the screen or, without one, from the configured defaults. RestorePlacement
// comes after that, so a stored placement wins over the computed size. The style sheet is set
// before SetupFileListLook, which measures fonts that the sheet may change.
void TfrmMain::LoadUI()
{
    const TLxConfig& config = ClientConfig();
    const QScreen* screen = this->screen();
    resize(client::firstWindowSize(
        screen ? screen->availableGeometry().size() : QSize(config.DefaultWidth, config.DefaultHeight),
        config.DefaultWidth, config.DefaultHeight));
    RestorePlacement();
    setMinimumSize(config.MinWidth, config.MinHeight);

    platform::notify::AlertColours colours;
    colours.captionFrom = foundation::BgrColor(0);
    colours.captionTo = foundation::BgrColor(0);
    colours.frame = foundation::BgrColor(9736037);
    colours.windowFrom = foundation::BgrColor(3354641);
    colours.windowTo = foundation::BgrColor(10458423);
    colours.messageFont = foundation::BgrColor(16051630);
    colours.headerFont = foundation::BgrColor(16051630);
    MailDesktopAlert = new platform::notify::DesktopAlert(colours, this);
    MailDesktopAlert->setObjectName(QStringLiteral("MailDesktopAlert"));

    // The popup menus are the window's children and take its sheet, whose colour for every widget would hide their
    // disabled items: the run-time controls' sheet comes after it and wins.
    setStyleSheet(SkinModule.sdMain.StyleSheet + QLatin1Char('\n') + SkinModule.sdDynamic.StyleSheet);
    MailView->ResetState();
    SetupFileListLook();
    WelcomeView->LoadWelcomePage();
}

// Lays out the columns: the name takes whatever width is left, size has a fixed start width,
// modified is measured, and mode is hidden.
void TfrmMain::SetupFileListLook()
{
    client::ApplyListViewStyle(*lvFiles);
    pnlFilesTop->setFixedHeight(lblDirectory->sizeHint().height() + tbFiles->sizeHint().height());
    lvFiles->setColumnHidden(colMode, true);
    QHeaderView* header = lvFiles->header();
    header->setMinimumSectionSize(20);
    // With the last section stretched, the date column would take up the spare room instead of
    // keeping the width measured below.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    header->resizeSection(colSize, 70);
    // Wide enough for the whole date and time of the user's format in the list's own font, with the cell's margins,
    // and for the column's heading: the widest of a two-digit day in every month (month names differ in width) at
    // an afternoon hour (for a 12-hour clock).
    lvFiles->ensurePolished();
    QStyleOptionViewItem cell;
    cell.initFrom(lvFiles);
    cell.widget = lvFiles;
    cell.font = lvFiles->font();
    cell.fontMetrics = lvFiles->fontMetrics();
    cell.features = QStyleOptionViewItem::HasDisplay;
    int width = std::max(100, header->sectionSizeHint(colModified));
    // Day 28 exists in every month, February included, so no month needs a special case. The
    // column ends up at the largest of 100, the heading's width and the twelve measured dates.
    for (int month = 1; month <= 12; ++month) {
        cell.text = ServerTimeToLocalText(EncodeDateTime(2000, month, 28, 22, 58, 58, 0), 0);
        width = std::max(
            width, lvFiles->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), lvFiles).width());
    }
    header->resizeSection(colModified, width);
}

// Fills the table that RowIcon reads. The left name is the key and the right one the picture's
// file name in the skin's images folder, without its extension. The keys "folder" and "file" must
// stay, as RowIcon falls back on them for ordinary folders and for file types without a theme
// icon.
void TfrmMain::LoadFolderIcons()
{
    const std::pair<const char*, const char*> icons[] = { { "..", "folder-up" }, { "_XyAQ23__9ui", "folder-shared" },
        { ".mp3", "file-mp3" }, { "_mybackups_", "folder-backups" }, { "_mymusic_", "folder-music" },
        { "_myphotoalbum_", "folder-photos" }, { "_myvideos_", "folder-videos" }, { "_myworkfiles_", "folder-work" },
        { "_mydropbox_", "folder-postslot" }, { "folder", "folder" }, { "file", "file" } };
    for (const auto& [name, file] : icons)
        FolderIcons.insert(QLatin1String(name),
            QIcon(SkinModule.SkinPath(QStringLiteral("images/") + QLatin1String(file) + QStringLiteral(".png"))));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    TLxFormOf::showEvent(event);
    // A window can be shown more than once; FShown keeps FormShow to the first time, so that later
    // shows neither move the window nor switch back to the first view.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    CascadeIfNotFirst();
    // 1 is the welcome view in ShowView's numbering.
    FApp->SetActiveView(1);
    // The web engine starts with the first pane, after the window has been drawn, so that it does not hold up the
    // start.
    QTimer::singleShot(0, WelcomeView, &TWelcomeView::CreateWebPane);
}

void TfrmMain::CascadeIfNotFirst()
{
    move(client::cascadedPosition(pos(), session::IsFirstInstance()));
}

// Brings the view with the given number to the front. The numbers 1, 3, 4 and 5 have a pane of
// their own; any other number, such as 2, leaves the view null and means the file list. UpdateUI
// runs here just for the file list, after the panes have been switched.
void TfrmMain::ShowView(quint8 View)
{
    TLxView* view = nullptr;
    switch (View) {
    case 1:
        view = WelcomeView;
        break;
    case 3:
        view = MailView;
        break;
    case 4:
        view = SearchView;
        break;
    case 5:
        view = BlogView;
        break;
    default:
        break;
    }
    pnlFiles->setVisible(!view);
    // No view hides the view panel, so the file list shows.
    ViewManager.SetActiveView(view);
    if (!view)
        UpdateUI();
}

// Turns a press on a title strip button into its action, found by name through the table. An
// unknown button, a missing action or a disabled one ends the call with nothing done. The mobile
// button differs from the rest: it opens a menu below itself instead of triggering its action.
void TfrmMain::DSFMouseDownEvent(const QString& IDName, const QRect& ObjectRect)
{
    static const QHash<QString, QString> actions { { QStringLiteral("btnAppFiles"), QStringLiteral("acFiles") },
        { QStringLiteral("btnAppMail"), QStringLiteral("acMail") },
        { QStringLiteral("btnAppMobile"), QStringLiteral("acMobile") },
        { QStringLiteral("btnPlayer"), QStringLiteral("acPlayer") },
        { QStringLiteral("btnBackup"), QStringLiteral("acBackup") },
        { QStringLiteral("btnNewWindow"), QStringLiteral("acNewWindow") },
        { QStringLiteral("btnHelp"), QStringLiteral("acHelp") },
        { QStringLiteral("btnLogout"), QStringLiteral("acLogout") } };
    const QString name = actions.value(IDName);
    QAction* action = name.isEmpty() ? nullptr : findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    if (!action || !action->isEnabled())
        return;
    // The press is the button's whole click: what it opens (a menu, a question) takes the mouse, and the button
    // must not stay pressed.
    if (auto* button = qobject_cast<QAbstractButton*>(DSF->FindSkinObject(IDName)))
        button->setDown(false);
    if (action != acMobile) {
        action->trigger();
        return;
    }
    // QRect's bottom is its last row, not the one after it, so one pixel is added to keep the menu
    // off the button. A button at top 10 with height 30 has its bottom at 39, and the menu opens
    // at 40. ObjectRect is taken as relative to the title strip.
    pmMobile->popup(Frame->TitleStrip()->mapToGlobal(ObjectRect.bottomLeft() + QPoint(0, 1)));
}

// Shows the contacts form and returns what was selected in it, which the caller owns. The result
// is returned after a cancel as well, so the caller can't tell a cancel from it alone.
std::unique_ptr<TLxContacts> TfrmMain::ShowContacts(QStringList& Selection)
{
    TfrmContacts form(this);
    TLxContacts& contacts = UserData().Contacts;
    // Contacts are stored and read back only when the form was accepted and something changed; a
    // plain selection writes nothing.
    if (form.SelectContacts(contacts, Selection) == QDialog::Accepted && form.Changed) {
        contacts.StoreChanges();
        contacts.Reload();
    }
    return form.GetSelectedContacts();
}

void TfrmMain::AcContactsExecute()
{
    QStringList selection;
    ShowContacts(selection);
}

// Sets the file list's actions from what the listing allows, and each of those needs a login as
// well. UpdateFilesMenu has to come last: it reads AcRefreshDir's state to decide about uploading
// a folder.
void TfrmMain::amFilesUpdate()
{
    // The file list's contacts action arrives with its handler.
    AcContacts->setEnabled(false);
    const client::FileListing::ActionStates states = FApp->Listing().NavigationStates();
    const bool loggedIn = IsLoggedIn();
    AcSearch->setEnabled(loggedIn);
    acViewWebFilesInWB->setEnabled(loggedIn && FApp->Views().IsWebFilesView());
    acToggleView->setEnabled(states.Refresh && loggedIn);
    AcRefreshDir->setEnabled(states.Refresh && loggedIn);
    AcParentDir->setEnabled(states.Parent && loggedIn);
    AcHomeDir->setEnabled(states.Home && loggedIn);
    AcThumbnails->setEnabled(states.Refresh && loggedIn);
    AcFilelistView->setEnabled(states.Refresh && loggedIn);
    // The drop-down button is of use as long as one of the two list styles can be chosen.
    btnViews->setEnabled(AcThumbnails->isEnabled() || AcFilelistView->isEnabled());
    UpdateFilesMenu();
}

// Collects the login, lock, mail and view states, lets viewActionStates decide, and applies the
// result. Actions and title strip buttons are set separately, as the strip's buttons are known to
// DSF by name and do not follow the actions. A new button therefore needs a line in both groups.
// The mail action is the exception: alViewsUpdate sets it.
void TfrmMain::UpdateUI()
{
    DebugTrace(QStringLiteral("UpdateUI"));
    const client::ViewActionStates states = client::viewActionStates(IsLoggedIn(), Core().files.ActionsLocked,
        UserData().IsKompisLogin, MailView->isEnabled(), FApp->MailLoggedIn(), FApp->Views().ActiveView);
    pnlFiles->setVisible(states.FilesPanel);
    acFiles->setEnabled(states.Files);
    acMobile->setEnabled(states.Mobile);
    acWebFiles->setEnabled(states.WebFiles);
    acBlog->setEnabled(states.Blog);
    acVisitWebHome->setEnabled(states.VisitWebHome);
    acPlayer->setEnabled(states.Player);
    // Logging out asks first, which makes no sense without a session.
    acLogout->setEnabled(states.LogoutButton);
    alViews->UpdateActions();
    DSF->SetEnabled(QStringLiteral("btnAppFiles"), states.Files);
    DSF->SetEnabled(QStringLiteral("btnAppMail"), states.MailButton);
    DSF->SetEnabled(QStringLiteral("btnAppMobile"), states.Mobile);
    DSF->SetEnabled(QStringLiteral("btnPlayer"), states.Player);
    DSF->SetEnabled(QStringLiteral("btnLogout"), states.LogoutButton);
    // A tool bar shows its buttons by their actions: a button hidden by itself shows again at the next layout.
    for (QAction* action : tbFiles->actions()) {
        const QWidget* button = tbFiles->widgetForAction(action);
        if (button == btnViewWebFilesInWB)
            action->setVisible(states.ViewWebFilesInBrowser);
        else if (button == btnHome)
            action->setVisible(states.HomeButton);
    }
    amFiles->UpdateActions();
    // Outside a transfer no gauge may remain on show, for example one left from a transfer that
    // has ended.
    if (!Core().FIsTransferring)
        sgProgress->hide();
    Frame->TitleStrip()->update();
}

void TfrmMain::alViewsUpdate()
{
    acMail->setEnabled(FApp->MailLoggedIn());
}

void TfrmMain::ShowStatusText()
{
    spFilesStatusText->setText(Core().files.StatusText);
}

void TfrmMain::ShowProgressGauge(bool Visible)
{
    sgProgress->setVisible(Visible);
}

void TfrmMain::SetProgressGauge(int Percent)
{
    sgProgress->setValue(Percent);
}

void TfrmMain::UpdateDesktopShortcut()
{
    const bool offered = FApp->DesktopShortcutOffered();
    AcDesktopShortcut->setEnabled(offered);
    AcDesktopShortcut->setVisible(offered);
}

// Opens or closes the help panel. A press while the panel is still sliding is ignored, so that
// HelpShown keeps step with the panel. The page is loaded before the panel slides in, and not
// again when it closes.
void TfrmMain::acHelpExecute()
{
    if (!frmHelp || frmHelp->slider->Sliding())
        return;
    if (!HelpShown)
        frmHelp->NavigateHelp();
    frmHelp->Toggle();
    HelpShown = !HelpShown;
    UpdateUI();
}

// Closes the panel from its own close button. HelpShown is cleared as well; otherwise the next
// press of the help button would slide the panel in without loading its page.
void TfrmMain::imgHelpCloseClick()
{
    if (!frmHelp || frmHelp->slider->Sliding())
        return;
    frmHelp->HidePanel();
    HelpShown = false;
    UpdateUI();
}

// The help panel is aligned to this window but does not move with it by itself, so each move and
// each resize realigns it.
void TfrmMain::moveEvent(QMoveEvent* event)
{
    TLxFormOf::moveEvent(event);
    if (frmHelp)
        frmHelp->slider->Realign();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    TLxFormOf::resizeEvent(event);
    if (frmHelp)
        frmHelp->slider->Realign();
}

void TfrmMain::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// Qt keeps override cursors on a stack, where every set needs its own restore. FBusyCursor limits
// this window to one entry: after two calls with true, a single call with false brings the normal
// cursor back, and a further false does not remove a cursor set by someone else.
void TfrmMain::SetBusyCursor(bool Busy)
{
    if (FBusyCursor == Busy)
        return;
    FBusyCursor = Busy;
    if (Busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Without WithToolBar the tool bar keeps the state it has, so a caller that disabled it along with
// the lists has to pass the flag again when enabling them.
void TfrmMain::SetFileListEnabled(bool Enabled, bool WithToolBar)
{
    lvFiles->setEnabled(Enabled);
    lvThumbnails->setEnabled(Enabled);
    if (WithToolBar)
        tbFiles->setEnabled(Enabled);
}

// The copy, cut and paste handlers do nothing while FApp has no server clipboard.
void TfrmMain::miCopyClick()
{
    if (client::ServerClipboard* clipboard = FApp->Clipboard())
        clipboard->miCopyClick(FApp->EntriesToActOn());
}

void TfrmMain::miCutClick()
{
    if (client::ServerClipboard* clipboard = FApp->Clipboard())
        clipboard->miCutClick(FApp->EntriesToActOn());
}

void TfrmMain::miPasteClick()
{
    if (client::ServerClipboard* clipboard = FApp->Clipboard())
        clipboard->miPasteClick();
}

// Hands the copy window to the server clipboard for its progress. Passing null takes it away
// again, which is needed before the window is destroyed.
void TfrmMain::SetServerCopyWindow(TfrmServerCopy* Window)
{
    frmServerCopy = Window;
    if (client::ServerClipboard* clipboard = FApp->Clipboard())
        clipboard->CopyProgress = Window;
}

foundation::DialogService& TfrmMain::Dialogs()
{
    // The program installs its service before it makes the window; a window without one still asks for real.
    static foundation::QtDialogService fallback;
    foundation::DialogService* service = foundation::DialogService::instance();
    return service ? *service : fallback;
}

bool TfrmMain::CloseQuery()
{
    return FApp->CloseQuery();
}

void TfrmMain::SetDirectoryCaption(const QString& Text)
{
    // The folder line's own text ends a button's hint there: the mouse leaving the button must not bring back a
    // folder that is no longer on show.
    FSavedDirectoryCaption.reset();
    lblDirectory->setText(Text);
    lblDirectory->setToolTip(Text);
}

// Shows a button's hint in the folder line while the mouse is over it. The views button has a hint
// of its own, shown even when it is disabled; any other disabled button leaves the line as it is.
void TfrmMain::toolbarButtonMouseEnter(QWidget& Button)
{
    QString hint;
    if (&Button == btnViews)
        hint = _("View");
    else if (Button.isEnabled())
        hint = Button.toolTip();
    else
        return;
    // Saves the folder's text just once per hover. When the mouse goes from one button to the next
    // with no leave in between, the line already holds a hint, and saving that would lose the
    // folder.
    if (!FSavedDirectoryCaption)
        FSavedDirectoryCaption.emplace(lblDirectory->text(), lblDirectory->toolTip());
    lblDirectory->setText(hint);
    lblDirectory->setToolTip(hint);
}

// Puts the folder's text back. If SetDirectoryCaption ran during the hover, nothing is saved any
// more and the newer text stays: with "Docs" saved and "Music" set meanwhile, "Music" remains.
void TfrmMain::toolbarButtonMouseLeave()
{
    if (!FSavedDirectoryCaption)
        return;
    lblDirectory->setText(FSavedDirectoryCaption->first);
    lblDirectory->setToolTip(FSavedDirectoryCaption->second);
    FSavedDirectoryCaption.reset();
}

// Sees events of the whole application as well as those of the two list viewports, so each case
// first checks whom the event is for. Returning true ends the event there; the rest goes on to the
// base class.
bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress: {
        // The application's filter sees the key at every widget on its way up, before the widget does.
        auto* widget = qobject_cast<QWidget*>(Watched);
        // Keys typed in dialogs and other top-level windows pass through untouched.
        if (!widget || widget->window() != this)
            break;
        auto& key = static_cast<QKeyEvent&>(*Event);
        // The view-wide keys are tried first; the list's keys count only while one of the two
        // lists itself receives the key.
        if (FormKeyDown(key))
            return true;
        if ((Watched == lvFiles || Watched == lvThumbnails) && lvFilesKeyDown(key))
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (FApp->Drop()) {
            for (QAbstractItemView* view :
                { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) }) {
                if (Watched == view->viewport() && FDragging->lvFilesDragEvent(*view, *Event))
                    return true;
            }
        }
        break;
    case QEvent::Enter:
        if (Watched->parent() == tbFiles)
            toolbarButtonMouseEnter(static_cast<QWidget&>(*Watched));
        break;
    case QEvent::Leave:
        if (Watched->parent() == tbFiles)
            toolbarButtonMouseLeave();
        break;
    default:
        break;
    }
    return TLxFormOf::eventFilter(Watched, Event);
}

bool TfrmMain::FormKeyDown(QKeyEvent& Key)
{
    return FApp->Views().FormKeyDown(Key.key(), Key.modifiers());
}

// Handles the file list's own keys and returns true for a key that must go no further: Select All,
// Enter on a focused row, and plus and minus for the font size.
bool TfrmMain::lvFilesKeyDown(QKeyEvent& Key)
{
    // The list's own Select All would take "..": Select All is the menu's item, whose key works while it is enabled
    // and comes before this.
    if (Key.matches(QKeySequence::SelectAll))
        return true;
    // Alt+Enter is the folder size's key: without a folder to size it opens nothing.
    if ((Key.key() == Qt::Key_Return || Key.key() == Qt::Key_Enter) && !(Key.modifiers() & Qt::AltModifier)) {
        QAbstractItemView* list = ShownFileView();
        const QModelIndex focused = list->currentIndex();
        if (!focused.isValid())
            return false;
        // Enter works on the focused row alone. The selection is reduced to it first, as with a
        // double click, so that rows selected earlier take no part in the opening.
        list->selectionModel()->select(focused, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lvFilesDblClick(focused);
        return true;
    }
    // The typed text is compared, not the key code, so the number pad's keys and any keyboard
    // layout work alike.
    const QString text = Key.text();
    if (text != QLatin1String("+") && text != QLatin1String("-"))
        return false;
    // Plus still works at 12 and gives 13, minus still works at 8 and gives 7. Past these limits
    // the key is consumed without a change. Both views get the same font, so the size holds when
    // the list style changes.
    QFont font = lvFiles->font();
    const int size = font.pointSize();
    if (text == QLatin1String("+") && size <= 12)
        font.setPointSize(size + 1);
    else if (text == QLatin1String("-") && size > 7)
        font.setPointSize(size - 1);
    lvFiles->setFont(font);
    lvThumbnails->setFont(font);
    return true;
}

// Starts a program and reports a failure in two ways: the trace gets the reason, the user gets a
// message naming the program.
void TfrmMain::StartProgram(const QString& Program, const QStringList& Arguments)
{
    const platform::shell::Launch launch
        = platform::shell::Launcher::instance().startProgram(Program, Arguments, ExeFolder());
    if (launch.started())
        return;
    DebugTrace(QStringLiteral("Couldn't start ") + Program + QStringLiteral(": ") + launch.error);
    Dialogs().messageDialog(this, _("Could not start %s."), foundation::MsgDlgType::Error,
        { foundation::MsgDlgBtn::OK }, Program, QString());
}

void TfrmMain::acBackupExecute()
{
    StartProgram(ExeFolder() + VendorInfo().BackupFn, {});
}

void TfrmMain::acNewWindowExecute()
{
    // The placement is saved first, so that the new process restores this window's current place
    // and size rather than an older one.
    SavePlacement();
    StartProgram(QCoreApplication::applicationFilePath(), { QStringLiteral("/nosplash") });
}

// Opens a web page whose address is a format taking the user's name as its one argument. An empty
// format opens nothing and leaves just a trace.
void TfrmMain::OpenAccountPage(const QString& UrlFormat)
{
    if (UrlFormat.isEmpty()) {
        DebugTrace(QStringLiteral("OpenAccountPage: no address configured"));
        return;
    }
    const QUrl page(Format(UrlFormat, { UserData().UserName }));
    if (!platform::shell::Launcher::instance().openUrl(page))
        DebugTrace(QStringLiteral("Couldn't open ") + page.toString());
}

void TfrmMain::acViewWebFilesInWBExecute()
{
    OpenAccountPage(ClientConfig().UrlWebFiles);
}

void TfrmMain::acVisitWebHomeExecute()
{
    OpenAccountPage(ClientConfig().UrlWebHome);
}

void TfrmMain::acShowVersionNumberExecute()
{
    if (!dmMain)
        return;
    Dialogs().messageDialog(this, _("Version number: ") + dmMain->GetVersionString(true),
        foundation::MsgDlgType::Information, { foundation::MsgDlgBtn::OK }, QString(), QString());
}

void TfrmMain::SetupFileListViews()
{
    // Set before the views get the model, so that their first painting already finds pictures for
    // the rows.
    FApp->FilesModel().DecorationProvider
        = [this](const client::FileListRow& Row, bool ThumbnailMode) { return RowPicture(Row, ThumbnailMode); };
    // The model has to be set before the selection: setModel gives a view a fresh selection model
    // of its own, which would replace the shared one.
    lvFiles->setModel(&FApp->FilesModel());
    lvThumbnails->setModel(&FApp->FilesModel());
    // Both views show the application's one selection.
    lvFiles->setSelectionModel(&FApp->Selection());
    lvThumbnails->setSelectionModel(&FApp->Selection());
    // Made before the delegates, which keep its plain pointer for drawing the drop mark.
    FDragging = std::make_unique<client::FileListDrag>(*FApp, *lvFiles, *lvThumbnails);
    lvFiles->setItemDelegate(new RowBackgroundDelegate(lvFiles, FDragging.get()));
    lvThumbnails->setItemDelegate(new RowBackgroundDelegate(lvThumbnails, FDragging.get()));
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) }) {
        // The icon view's own moves of items are off (a static layout), and with them its drops: ours take over.
        view->setDragEnabled(false);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        // The list's mouse and drag events arrive at its viewport.
        view->viewport()->installEventFilter(this);
    }
    lvFiles->header()->setSortIndicatorShown(true);
    lvFiles->header()->setSectionsClickable(true);
    connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        FApp->Listing().lvFilesColumnClick(Column);
        // The arrow is read back from the sort state after the listing has handled the click, so
        // the header shows the order in use and not a guess from the clicked column.
        const TLxAppFiles& files = Core().files;
        lvFiles->header()->setSortIndicator(
            files.SortColumn, files.SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) })
        connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& Index) { lvFilesDblClick(Index); });
}

// Finds a row's icon by its kind. Own icons are looked up by name in FolderIcons, where an unknown
// name gives an empty icon; folders share one picture; file types go through the theme and are
// cached by type name.
QIcon TfrmMain::RowIcon(const client::FileIcon& Icon)
{
    switch (Icon.kind) {
    case client::FileIcon::Own:
        return FolderIcons.value(Icon.Name);
    case client::FileIcon::Folder:
        return FolderIcons.value(QStringLiteral("folder"));
    case client::FileIcon::FileType:
        break;
    }
    auto cached = FRowIcons.constFind(Icon.Name);
    if (cached != FRowIcons.cend())
        return *cached;
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForName(Icon.Name);
    const QIcon generic = FolderIcons.value(QStringLiteral("file"));
    // Falls back in steps from the exact type to the general one to the skin's file picture. For
    // image/png these are image-png, then image-x-generic, then "file".
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
    FRowIcons.insert(Icon.Name, icon);
    return icon;
}

// Gives the plain icon for the list and a framed picture for the thumbnails. The framed pictures
// are cached, since the views ask for them at every painting.
QVariant TfrmMain::RowPicture(const client::FileListRow& Row, bool ThumbnailMode)
{
    const QIcon icon = RowIcon(Row.Icon);
    if (!ThumbnailMode)
        return icon;
    // The kind goes into the key because the same name may stand for different icons under
    // different kinds.
    const QString key = QString::number(Row.Icon.kind) + Row.Icon.Name;
    auto framed = FFramedIcons.constFind(key);
    // QIcon does not enlarge a picture beyond its own size, so the scaling does: a 16 x 16 icon
    // becomes 32 x 32 before it is framed.
    if (framed == FFramedIcons.cend())
        framed = FFramedIcons.insert(key,
            client::FramedThumbnail(
                icon.pixmap(32, 32).toImage().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                QPoint(32, 32)));
    return *framed;
}

// Goes by the model's mode and not by which widget is visible, so the answer holds even while the
// whole files panel is hidden.
QAbstractItemView* TfrmMain::ShownFileView() const
{
    return FApp->FilesModel().ThumbnailMode() ? static_cast<QAbstractItemView*>(lvThumbnails) : lvFiles;
}

// Switches between list and thumbnails. The session's flag, the model's mode, the visible widget
// and the two check marks have to change together, as ShownFileView and RowPicture rely on the
// model's mode.
void TfrmMain::SetListStyle(bool Large)
{
    Core().session.LargeIcons = Large;
    FApp->FilesModel().SetThumbnailMode(Large);
    lvFiles->setVisible(!Large);
    lvThumbnails->setVisible(Large);
    AcThumbnails->setChecked(Large);
    AcFilelistView->setChecked(!Large);
}

void TfrmMain::lvFilesDblClick(const QModelIndex& Index)
{
    if (!Index.isValid())
        return;
    FApp->OpenRow(Index.row());
}

void TfrmMain::FocusList()
{
    QAbstractItemView* view = ShownFileView();
    if (!isVisible() || !view->isVisible())
        return;
    view->setFocus();
    // Gives the keyboard a starting row when there is none. NoUpdate makes the first row current
    // without selecting it, so taking the focus does not change what the file commands act on. An
    // empty list is left without a current row.
    if (!view->selectionModel()->currentIndex().isValid() && FApp->FilesModel().rowCount() > 0)
        view->selectionModel()->setCurrentIndex(FApp->FilesModel().index(0, 0), QItemSelectionModel::NoUpdate);
}

// Makes a transfer window for a new engine and keeps the newest two. After a second login adds its
// first engine there are three entries and the oldest goes; its second engine pushes out the other
// old one.
void TfrmMain::AttachTransferWindow(TLxTransfer& Engine)
{
    auto* window = new TfrmTransfer(SkinModule.sdTransfer, this);
    window->SetTransfer(&Engine);
    FTransferWindows.emplace_back(window);
    // The current login has two engines; the windows of an earlier login's go.
    while (FTransferWindows.size() > 2) {
        // An entry may already be null and is then just removed. A live window is deleted later,
        // from the event loop, in case it is still handling an event.
        if (FTransferWindows.front())
            FTransferWindows.front()->deleteLater();
        FTransferWindows.erase(FTransferWindows.begin());
    }
}

// Gathers all that the menu's rules need into one plain value and changes nothing itself, so
// DecideFilesMenu needs no access to the window. Without a clipboard or a player, the paste and
// player fields take their defaults: an empty offer and false.
client::FilesMenuInput TfrmMain::FilesMenuInputNow()
{
    client::FilesMenuInput input;
    const session::Session& core = Core();
    for (const TFileFoundData& entry : FApp->SelectedRows())
        input.Selected.push_back(client::FilesMenuRowOf(core, entry.Name(), client::IsFolderItem(entry)));
    input.RowCount = FApp->FilesModel().rowCount();
    input.Connected = core.IsFtpConnected();
    input.CanWrite = core.session.CanWrite;
    input.CopyDenied = core.session.CopyDenied;
    input.SecondaryLogin = UserData().IsKompisLogin;
    input.FilesView = FApp->Views().IsFilesView();
    input.WebFilesView = FApp->Views().IsWebFilesView();
    input.InWebFilesFolder = core.session.RemoteDir == FApp->Listing().WebFilesFolder();
    const client::ServerClipboard::PasteOffer paste
        = FApp->Clipboard() ? FApp->Clipboard()->PasteState() : client::ServerClipboard::PasteOffer();
    input.ClipboardPasteable = paste.Pasteable;
    input.CutOwnedElsewhere = paste.CutOwnedElsewhere;
    const player::PlayerControl* player = FApp->Main().Player().Player();
    input.PlayerShown = player && (player->IsVisible() || player->IsInNotificationArea());
    return input;
}

// Applies the decided state to the file menu's items. FFilesMenuItems and the decided items are
// indexed by the same ids, so both must keep the same order and cover every id below
// FilesMenuItemCount.
void TfrmMain::UpdateFilesMenu()
{
    using namespace client;
    // The menu may not exist yet, as a clipboard change or an action update can also lead here.
    if (!pmFiles)
        return;
    const FilesMenuState state = DecideFilesMenu(FilesMenuInputNow());
    QAction* defaultAction = nullptr;
    for (int id = 0; id < FilesMenuItemCount; ++id) {
        QAction* action = FFilesMenuItems[id];
        const FilesMenuItemState& decided = state.Items[id];
        action->setVisible(decided.Visible);
        // Whether the folder can be refreshed is decided in amFilesUpdate; setting it here too
        // would overwrite that.
        if (id != fmRefreshDir)
            action->setEnabled(decided.Enabled);
        // Only a visible item can become the default. If none qualifies, the null pointer below
        // removes the default left from the last time.
        if (decided.Default && action->isVisible())
            defaultAction = action;
    }
    // A folder goes up only while the list may be listed and changed at all.
    acUploadFolder->setEnabled(acUploadFolder->isEnabled() && AcRefreshDir->isEnabled());
    pmFiles->setDefaultAction(defaultAction);
    miSharing->setText(state.SharingCaptionShared ? _("Sharing...") : _("Share..."));
    UpdateDesktopShortcut();
}

// Decides the items afresh as the menu opens, so that it fits the selection of that moment and not
// that of the last update.
void TfrmMain::pmFilesPopup()
{
    FApp->RecordMenuSelection();
    UpdateFilesMenu();
}
