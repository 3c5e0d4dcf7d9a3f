/*
 * Builds the main window and joins the session, the listing, the views and the clipboard to it.
 * Many methods pass a click or a session callback on to a helper object or a free function in
 * client, and keep the window's own widgets in step. Both file views share one model and one
 * selection, so the selection helpers read lvFiles whichever view shows. UpdateUI and
 * amFilesUpdate derive the enabled actions from the session, while keys and drags enter through
 * eventFilter. The clipboard and drop objects exist once the configuration has been read, and go
 * before the session's teardown.
 */
#include "client/LxMain.h"
#include "blog/LxBlogMain.h"

#include "client/ClipboardText.h"
#include "client/DataModuleMain.h"
#include "client/DropboxSettingsDlg.h"
#include "client/FileMailing.h"
#include "client/FileOperations.h"
#include "client/FilesMenu.h"
#include "client/HelpForm.h"
#include "client/LxGuiUtils.h"
#include "client/LxGuiValues.h"
#include "client/LxMainUtils.h"
#include "client/LxStatus.h"
#include "client/LxUserData.h"
#include "client/MailLinkDlg.h"
#include "client/MailSharedFolderInfoDlg.h"
#include "client/ReconnectDlg.h"
#include "client/ServerCopyDlg.h"
#include "client/SharingDlgNew.h"
#include "client/ViewSearch.h"
#include "client/ViewWelcome.h"
#include "client/WebAccessDlg.h"
#include "foundation/ActionList.h"
#include "foundation/BgrColor.h"
#include "foundation/DateTime.h"
#include "foundation/DialogService.h"
#include "foundation/EmbeddedPanelUnit.h"
#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxLabel.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxSkinSpeedButton.h"
#include "foundation/LxSkinStatusbar.h"
#include "foundation/LxSkinToolbars.h"
#include "foundation/LxVendor.h"
#include "foundation/ProgramObjects.h"
#include "foundation/QtDialogService.h"
#include "foundation/SkinFrame.h"
#include "foundation/SkinObjects.h"
#include "foundation/Translate.h"
#include "mail/ContactsForm.h"
#include "mail/ViewMail.h"
#include "player/PlayerControl.h"
#include "player/PlayerForm.h"
#include "player/PlaylistForm.h"
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/clipboard/DirectSave.h"
#include "platform/clipboard/DragPayload.h"
#include "platform/clipboard/SystemClipboard.h"
#include "platform/notify/DesktopAlert.h"
#include "platform/shell/Launcher.h"
#include "session/LxFtpUtils.h"
#include "session/LxProcesses.h"
#include "session/LxServerNames.h"
#include "session/SessionServices.h"
#include "session/SingleTransfers.h"
#include "session/TransferDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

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
    explicit RowBackgroundDelegate(QObject* Parent, const TfrmMain* DropMarks = nullptr)
        : QStyledItemDelegate(Parent)
        , FDropMarks(DropMarks)
    {
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The colour is filled before the base class paints, so text and icon lie on top of it;
        // the drop mark comes last, because it combines with the finished pixels of the row.
        const QVariant background = Index.data(Qt::BackgroundRole);
        if (background.canConvert<QColor>())
            Painter->fillRect(Option.rect, background.value<QColor>());
        QStyledItemDelegate::paint(Painter, Option, Index);
        if (FDropMarks && Index.row() == FDropMarks->DropHighlightRow())
            FDropMarks->DrawDropHighlight(*Painter, Option);
    }

private:
    const TfrmMain* FDropMarks;
};

// The drop mark's colour: "movefile.color", a colour number with red in its lowest byte; a light blue without one.
QColor dropHighlightColor()
{
    // A negative number counts as no value. 16765104 is 0xFFD0B0: the lowest byte 0xB0 is red,
    // 0xD0 green and 0xFF blue, which is the same light blue as the default.
    const int value = GetView(QStringLiteral("movefile.color"));
    if (value < 0)
        return QColor(0xb0, 0xd0, 0xff);
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QWidget* makePanel(const QString& Name, QWidget* Parent)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(Name);
    return panel;
}

QVBoxLayout* columnLayout(QWidget* Panel)
{
    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// The steps build on each other: skins before the components that ask for pictures, components
// before InitMainForm puts the views on pnlView, and the configuration before the session is
// prepared and LoadUI reads its sizes. The session gets this window as several of its peers, so
// its callbacks arrive in the methods below.
TfrmMain::TfrmMain(QWidget* Owner)
    : TLxFormOf(QStringLiteral("TfrmMain"), foundation::FormBorder::Sizeable, Owner)
    // FTimers is made after FMain; the session calls none of its peers while it is made.
    , FMain(session::SessionPeers { *this, *this, FTimers, *this }, [] { return IsFirstInstance(); })
    , FLogin(FMain, *this)
    , FContacts(FMain.Core(), UserData().Contacts)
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
    InitMainForm();

    ClientConfig().MainForm = this;
    // Ending early here leaves the clipboard, server clipboard and drop objects null, along with
    // what LoadUI makes, such as the mail alert. The window still lives until the program ends,
    // which is why the copy, paste and alert methods test for null.
    if (!FMain.ReadConfiguration()) {
        DebugTrace(QStringLiteral("FormCreate: no configuration, the program ends"));
        foundation::requestTerminate();
        return;
    }
    FMain.PrepareSession();
    // The later objects take references to the earlier ones: the owner to the clipboard, the
    // server clipboard to both, the drop handler to the server clipboard. They must be made in
    // this order, and the destructor releases the drop handler before the server clipboard.
    FClipboard = std::make_unique<platform::clipboard::SystemClipboard>();
    FClipboardOwner = std::make_unique<platform::clipboard::ClipboardOwner>(*FClipboard, Core().files.TempFolder);
    FServerClipboard
        = std::make_unique<client::ServerClipboard>(FMain, FListing, *FFilesModel, *FClipboard, *FClipboardOwner);
    FDrop = std::make_unique<client::FileListDrop>(FMain, FListing, *FServerClipboard, FDragState);
    // A change of the clipboard may turn Paste on or off, so the menu is decided anew.
    connect(FClipboard.get(), &platform::clipboard::Clipboard::changed, this, [this] { UpdateFilesMenu(); });
    LoadFolderIcons();
    DebugTrace(QStringLiteral("LoadUI"));
    LoadUI();
    FMain.FinishSetUp();
}

// The player is unhooked from the session before its window goes, so no pointer to a deleted
// player stays behind. The contact list's callbacks capture this window and are cleared for the
// same reason. Timers and the loss handling stop before Teardown, so that no tick reaches a
// session being taken apart.
TfrmMain::~TfrmMain()
{
    FMain.Player().SetPlayer(nullptr);
    frmPlayer.reset();
    frmPlaylist.reset();
    qApp->removeEventFilter(this);
    TLxContacts& contacts = UserData().Contacts;
    contacts.OnStore = nullptr;
    contacts.OnReload = nullptr;
    contacts.OnSelectContacts = nullptr;
    tmStatusLabel->stop();
    tmProgress->stop();
    FTimers.Stop();
    FLoss.Stop();
    FDrop.reset();
    FServerClipboard.reset();
    FMain.Teardown();
    // After the session's QUIT, which still went through the proxy.
    KillCryptoClientProcess();
    // Takes back an override cursor that is still set, which Qt keeps for the whole application
    // and not for this window.
    ShowDefaultCursor();
}

// Builds the widgets from the outside in. pnlFiles holds tool bar, folder line, both lists and
// status bar in one column; pnlView, which hosts the other views, lies in the same grid cell, and
// ShowView decides which of the two is seen.
void TfrmMain::CreateComponents()
{
    Frame = new foundation::SkinFrame(
        this, foundation::SkinFrame::Minimize | foundation::SkinFrame::Maximize | foundation::SkinFrame::Close);
    setMenuWidget(Frame->TitleStrip());
    // The skin draws the frameless window's edge in this pixel.
    setContentsMargins(1, 1, 1, 1);
    CreateActions();
    CreateTitleButtons();

    pnlCenter = makePanel(QStringLiteral("pnlCenter"), this);
    setCentralWidget(pnlCenter);
    auto* center = new QGridLayout(pnlCenter);
    center->setContentsMargins(0, 0, 0, 0);

    pnlFiles = makePanel(QStringLiteral("pnlFiles"), pnlCenter);
    QVBoxLayout* files = columnLayout(pnlFiles);
    pnlFilesTop = makePanel(QStringLiteral("pnlFilesTop"), pnlFiles);
    QVBoxLayout* top = columnLayout(pnlFilesTop);
    tbFiles = new TLxSkinToolbar(pnlFilesTop);
    tbFiles->setObjectName(QStringLiteral("tbFiles"));
    tbFiles->setIconSize(QSize(16, 16));
    // A null action leaves the button bare: btnViews takes its caption, hint, icon and menu by
    // hand below, and amFilesUpdate enables it by the two style actions.
    const auto addButton = [this](const char* Name, QAction* Action) {
        auto* button = new TLxSkinSpeedButton(tbFiles);
        button->setObjectName(QLatin1String(Name));
        if (Action)
            button->SetAction(Action);
        tbFiles->addWidget(button);
        return button;
    };
    btnHome = addButton("btnHome", AcHomeDir);
    btnParentDir = addButton("btnParentDir", AcParentDir);
    btnRefresh = addButton("btnRefresh", AcRefreshDir);
    btnViews = addButton("btnViews", nullptr);
    btnViews->SetCaption(_("View"));
    btnViews->setToolTip(_("View (F4)"));
    btnViews->setIcon(QIcon(SkinModule.SkinPath(QStringLiteral("images/views.png"))));
    btnViews->setPopupMode(QToolButton::InstantPopup);
    pmViews = new QMenu(btnViews);
    pmViews->setObjectName(QStringLiteral("pmViews"));
    pmViews->setAccessibleName(_("View"));
    pmViews->addActions({ AcThumbnails, AcFilelistView });
    btnViews->setMenu(pmViews);
    btnSearch = addButton("btnSearch", AcSearch);
    btnViewWebFilesInWB = addButton("btnViewWebFilesInWB", acViewWebFilesInWB);
    top->addWidget(tbFiles);
    lblDirectory = new TLxLabel(pnlFilesTop);
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory->SetMinimizePath(true);
    top->addWidget(lblDirectory);
    files->addWidget(pnlFilesTop);

    pnlFilesListView = makePanel(QStringLiteral("pnlFilesListView"), pnlFiles);
    lvFiles = new QTreeView(pnlFilesListView);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setRootIsDecorated(false);
    lvFiles->setItemsExpandable(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setAlternatingRowColors(true);
    lvThumbnails = new QListView(pnlFilesListView);
    lvThumbnails->setObjectName(QStringLiteral("lvThumbnails"));
    lvThumbnails->setViewMode(QListView::IconMode);
    lvThumbnails->setResizeMode(QListView::Adjust);
    lvThumbnails->setMovement(QListView::Static);
    lvThumbnails->setUniformItemSizes(true);
    lvThumbnails->setWordWrap(true);
    lvThumbnails->setIconSize(QSize(client::kThumbnailSize, client::kThumbnailSize));
    lvThumbnails->setGridSize(QSize(client::kThumbnailSize + 24, client::kThumbnailSize + 40));
    lvThumbnails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvThumbnails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvThumbnails->hide();
    // The lists get their model here, and with it the selection model that FOperations is given
    // and that CreateFilesMenu connects to; before setModel, selectionModel() is null. The three
    // steps therefore stay in this order.
    SetupFileListViews();
    FOperations
        = std::make_unique<client::FileOperations>(Core(), *FFilesModel, *lvFiles->selectionModel(), *this, FListing);
    CreateFilesMenu();
    QVBoxLayout* listLayout = columnLayout(pnlFilesListView);
    listLayout->addWidget(lvFiles);
    listLayout->addWidget(lvThumbnails);
    files->addWidget(pnlFilesListView, 1);
    center->addWidget(pnlFiles, 0, 0);

    pnlView = new TEmbeddedFormPanel(pnlCenter);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    center->addWidget(pnlView, 0, 0);

    // The file list's own status bar: the welcome and search views show theirs instead.
    sbFiles = new TLxSkinStatusbar(pnlFiles);
    sbFiles->setObjectName(QStringLiteral("sbFiles"));
    sbFiles->SetSizeGrip(true);
    spFilesStatusText = new QLabel(sbFiles);
    spFilesStatusText->setObjectName(QStringLiteral("spFilesStatusText"));
    sbFiles->addWidget(spFilesStatusText, 1);
    sgProgress = new QProgressBar(sbFiles);
    sgProgress->setObjectName(QStringLiteral("sgProgress"));
    sgProgress->setRange(0, 100);
    sgProgress->setFixedWidth(130);
    sgProgress->hide();
    sbFiles->addPermanentWidget(sgProgress);
    files->addWidget(sbFiles);

    tmStatusLabel = new QTimer(this);
    tmStatusLabel->setObjectName(QStringLiteral("tmStatusLabel"));
    connect(tmStatusLabel, &QTimer::timeout, this, [this] { FTimers.tmStatusLabelTimer(); });
    tmProgress = new QTimer(this);
    tmProgress->setObjectName(QStringLiteral("tmProgress"));
    connect(tmProgress, &QTimer::timeout, this, [this] { Core().Single().tmProgressTimer(); });
}

// Makes two action lists. amFiles holds the file commands, which SetFileActionsSuspended can
// suspend as a group; alViews holds the view and window commands, which stay outside that. Each
// list has its own update callback, amFilesUpdate and alViewsUpdate.
void TfrmMain::CreateActions()
{
    // The action becomes a direct child of the window and is also added to it. The first lets
    // RunAction and DSFMouseDownEvent find it by its object name, the second makes its shortcut
    // work throughout the window, since Qt listens for a shortcut on the widgets that carry the
    // action.
    const auto makeAction = [this](const char* Name, const QString& Caption, const QKeySequence& Shortcut,
                                const char* Icon) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QLatin1String(Name));
        action->setShortcut(Shortcut);
        if (Icon)
            action->setIcon(QIcon(SkinModule.SkinPath(QStringLiteral("images/") + QLatin1String(Icon))));
        addAction(action);
        return action;
    };
    amFiles = new foundation::ActionList(this);
    amFiles->setObjectName(QStringLiteral("amFiles"));
    AcHomeDir = makeAction("AcHomeDir", _("Home"), QKeySequence(Qt::CTRL | Qt::Key_Home), "home.png");
    AcParentDir = makeAction("AcParentDir", _("Up one directory"), QKeySequence(Qt::Key_Backspace), "up.png");
    AcRefreshDir = makeAction("AcRefreshDir", _("Refresh"), QKeySequence(Qt::Key_F5), "refresh.png");
    AcThumbnails = makeAction("AcThumbnails", _("Thumbnails"), {}, nullptr);
    AcFilelistView = makeAction("AcFilelistView", _("Details"), {}, nullptr);
    for (QAction* style : { AcThumbnails, AcFilelistView })
        style->setCheckable(true);
    // SetListStyle keeps the two checks opposite from here on. No action group does so, and a
    // click on the checked entry would otherwise leave both unchecked.
    AcFilelistView->setChecked(true);
    AcDesktopShortcut = makeAction("AcDesktopShortcut", _("Create desktop shortcut"), {}, nullptr);
    // F3 belongs to the window's key preview, which also leaves the search view with it.
    AcSearch = makeAction("AcSearch", _("Search"), {}, "search.png");
    AcOpenWith = makeAction("AcOpenWith", _("Open with..."), {}, nullptr);
    AcContacts = makeAction("AcContacts", _("Contacts"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_C), nullptr);
    acWebAccess = makeAction("acWebAccess", _("Web access..."), {}, nullptr);
    acViewWebFilesInWB
        = makeAction("acViewWebFilesInWB", _("View in web browser"), QKeySequence(Qt::Key_F6), "web.png");
    acUploadFolder
        = makeAction("acUploadFolder", _("Upload a folder..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), nullptr);
    acDropboxSettings = makeAction("acDropboxSettings", _("Postslot settings..."), {}, nullptr);
    acCalcFolderSize
        = makeAction("acCalcFolderSize", _("Calculate size"), QKeySequence(Qt::ALT | Qt::Key_Return), nullptr);
    acToggleView = makeAction("acToggleView", QString(), QKeySequence(Qt::Key_F4), nullptr);
    amFiles->OnExecute(AcOpenWith, [this] { AcOpenWithExecute(); });
    amFiles->OnExecute(acWebAccess, [this] { acWebAccessExecute(); });
    amFiles->OnExecute(acDropboxSettings, [this] { acDropboxSettingsExecute(); });
    amFiles->OnExecute(AcDesktopShortcut, [this] { AcDesktopShortcutExecute(); });
    amFiles->OnExecute(acCalcFolderSize, [this] { acCalcFolderSizeExecute(); });
    amFiles->OnExecute(AcSearch, [this] { FViews.AcSearchExecute(); });
    amFiles->OnExecute(acViewWebFilesInWB, [this] { acViewWebFilesInWBExecute(); });
    amFiles->OnExecute(acToggleView, [this] {
        SetListStyle(!Core().session.LargeIcons);
        FListing.AcRefreshDirExecute();
    });
    amFiles->OnExecute(AcRefreshDir, [this] { FListing.AcRefreshDirExecute(); });
    amFiles->OnExecute(AcParentDir, [this] { FListing.AcParentDirExecute(); });
    amFiles->OnExecute(AcHomeDir, [this] { FListing.AcHomeDirExecute(); });
    amFiles->OnExecute(AcThumbnails, [this] {
        SetListStyle(true);
        FListing.AcRefreshDirExecute();
    });
    amFiles->OnExecute(AcFilelistView, [this] {
        SetListStyle(false);
        FListing.AcRefreshDirExecute();
    });
    amFiles->OnExecute(acUploadFolder, [this] { acUploadFolderExecute(); });
    amFiles->OnExecute(AcContacts, [this] { AcContactsExecute(); });
    amFiles->SetOnUpdate([this] { amFilesUpdate(); });

    alViews = new foundation::ActionList(this);
    alViews->setObjectName(QStringLiteral("alViews"));
    // Binds the handler to alViews, so a view action takes its enabled state from alViewsUpdate or
    // UpdateUI. The lambda may capture by reference because it is called within this function; the
    // handlers, which live longer, capture the window.
    const auto viewAction
        = [&](const char* Name, const QString& Caption, const QKeySequence& Shortcut, std::function<void()> Handler) {
              QAction* action = makeAction(Name, Caption, Shortcut, nullptr);
              alViews->OnExecute(action, std::move(Handler));
              return action;
          };
    acWelcome = viewAction("acWelcome", QString(), {}, [this] { FViews.acWelcomeExecute(); });
    acFiles
        = viewAction("acFiles", QString(), QKeySequence(Qt::CTRL | Qt::Key_F1), [this] { FViews.AcFilesExecute(); });
    acMail = viewAction("acMail", QString(), QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { FViews.AcMailExecute(); });
    // Its button opens pmMobile instead.
    acMobile = viewAction("acMobile", QString(), {}, [] {});
    acWebFiles = viewAction(
        "acWebFiles", _("Web Files"), QKeySequence(Qt::CTRL | Qt::Key_F3), [this] { FViews.acWebFilesExecute(); });
    acBlog = viewAction("acBlog", _("Blog"), QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { FViews.AcBlogExecute(); });
    acVisitWebHome = viewAction(
        "acVisitWebHome", QString(), QKeySequence(Qt::CTRL | Qt::Key_F5), [this] { acVisitWebHomeExecute(); });
    acPlayer = viewAction("acPlayer", QString(), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { acPlayerExecute(); });
    acBackup = viewAction("acBackup", QString(), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { acBackupExecute(); });
    acNewWindow
        = viewAction("acNewWindow", QString(), QKeySequence(Qt::CTRL | Qt::Key_3), [this] { acNewWindowExecute(); });
    acHelp = viewAction("acHelp", QString(), QKeySequence(Qt::CTRL | Qt::Key_4), [this] { acHelpExecute(); });
    // setShortcuts replaces the single key given above, so Ctrl+4 is listed again beside F1.
    // Inside the help page HelpPages hooks the same two keys.
    acHelp->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_4), QKeySequence(Qt::Key_F1) });
    acLogout = viewAction("acLogout", QString(), QKeySequence(Qt::CTRL | Qt::Key_5), [this] { acLogoutExecute(); });
    acShowVersionNumber = viewAction("acShowVersionNumber", QString(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_V),
        [this] { acShowVersionNumberExecute(); });
    alViews->SetOnUpdate([this] { alViewsUpdate(); });

    pmMobile = new QMenu(this);
    pmMobile->setObjectName(QStringLiteral("pmMobile"));
    pmMobile->setAccessibleName(_("Web Files / Blog"));
    pmMobile->addActions({ acWebFiles, acBlog, acVisitWebHome });
    // While the menu is open its title button looks pressed; on closing, ShowViewButton gives the
    // mark back to the view in use. MobileMenuOpen is set before the button calls, so code that
    // asks during them sees the new state.
    connect(pmMobile, &QMenu::aboutToShow, this, [this] {
        MobileMenuOpen = true;
        ShowActiveButton(QStringLiteral("btnAppMobile"));
    });
    connect(pmMobile, &QMenu::aboutToHide, this, [this] {
        MobileMenuOpen = false;
        ShowViewButton();
    });
}

// The button names here are the keys of the table in DSFMouseDownEvent, which turns a press into
// an action. A new button needs an entry in both places, and one in UpdateUI if it is to be
// switched off with the session.
void TfrmMain::CreateTitleButtons()
{
    struct TitleButton
    {
        const char* Name;
        const char* Picture;
        QString Hint;
    };
    const TitleButton buttons[] = {
        { "btnAppFiles", "files", _("Files (Ctrl+F1)") },
        { "btnAppMail", "mail", _("Mail (Ctrl+F2)") },
        { "btnAppMobile", "mobile", _("Web Files / Blog") },
        { "btnPlayer", "player", _("Player (Ctrl+1)") },
        { "btnBackup", "backup", _("Backup (Ctrl+2)") },
        { "btnNewWindow", "newwindow", _("Open a new window (Ctrl+3)") },
        { "btnHelp", "help", _("Help (Ctrl+4 or F1)") },
        { "btnLogout", "logout", _("Logout (Ctrl+5)") },
    };
    for (const TitleButton& button : buttons) {
        QPushButton* object = Frame->AddButton(QLatin1String(button.Name), button.Hint);
        const QString picture = SkinModule.SkinPath(
            QStringLiteral("images/title-") + QLatin1String(button.Picture) + QStringLiteral(".png"));
        // Without the skin's picture the button still says what it does.
        if (QFileInfo::exists(picture))
            object->setIcon(QIcon(picture));
        else
            object->setText(button.Hint);
    }
    // Made after the buttons, as it works on the title strip that carries them; ShowActiveButton
    // and UpdateUI address the buttons by name through it.
    DSF = new foundation::SkinObjects(Frame->TitleStrip());
    connect(DSF, &foundation::SkinObjects::MouseDownEvent, this, &TfrmMain::DSFMouseDownEvent);
}

// Connects the parts that are needed before the configuration is read: timers, contact callbacks,
// player windows and the four views. pnlView must exist by now, since the views are made on it.
// The contact callbacks capture the window, and the destructor takes them back.
void TfrmMain::InitMainForm()
{
    FMain.InitMainForm();
    lblDirectory->clear();
    // Gets its interval but is not started; SetProgressTimerEnabled does that when progress is to
    // be followed.
    tmProgress->setInterval(1000);
    FTimers.SetAliveTimerEnabled(true);
    tmStatusLabel->setInterval(15000);
    tmStatusLabel->start();
    FTimers.FileListShown = [this] { return FViews.IsFilesView(); };
    TLxContacts& contacts = UserData().Contacts;
    contacts.OnStore = [this] { SaveContacts(); };
    contacts.OnReload = [this] { LoadContacts(); };
    contacts.OnSelectContacts = [this](QStringList& Selection) { return ShowContacts(Selection); };

    session::Session& core = Core();
    // Player and playlist refer to each other, so both are made first and then introduced. The
    // session's player control gets a reference to frmPlayer, which the destructor withdraws
    // before the window is released.
    frmPlayer = std::make_unique<TfrmPlayer>(core, SkinModule);
    frmPlaylist = std::make_unique<TfrmPlaylist>(core, SkinModule.sdPlaylist, GetGuiInteger);
    frmPlaylist->SetPlayer(frmPlayer.get());
    frmPlayer->SetPlaylistWindow(frmPlaylist.get());
    FMain.Player().SetPlayer(*frmPlayer);
    WelcomeView = new TWelcomeView(pnlView, *this);
    SearchView = new TSearchView(pnlView, core, Services(), *this,
        [this](const client::FileIcon& Icon) { return RowIcon(Icon); });
    BlogView = new TBlogView(pnlView, core, VendorInfo().AppName, [] { return ClientConfig().UrlWebBlog; });
    MailView = new TMailView(pnlView, core, UserData(), *this);
    // Given only after MailView exists: NewMailCount and SuspendMailAliveThread use MailView
    // without a null test.
    FTimers.Mail = this;
    for (TLxView* view : std::initializer_list<TLxView*> { SearchView, WelcomeView, BlogView, MailView })
        ViewManager.Add(view);
    alViews->UpdateActions();
}

// The computed first size is a fallback: RestorePlacement comes after it and may put a stored
// placement in its place, and the minimum size comes last and enlarges a window smaller than it.
// Without a screen the configured default size stands in for the screen's free area.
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

// Sets the fixed parts of the list: the mode column hidden, the name column taking the space the
// others leave, the size column at 70 pixels and the date column measured. It runs after the style
// sheet is set, because the sheet can change the font and the cell margins that are measured here.
void TfrmMain::SetupFileListLook()
{
    ApplyListViewStyle(*lvFiles);
    pnlFilesTop->setFixedHeight(lblDirectory->sizeHint().height() + tbFiles->sizeHint().height());
    lvFiles->setColumnHidden(colMode, true);
    QHeaderView* header = lvFiles->header();
    header->setMinimumSectionSize(20);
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
    // Starts at the larger of 100 and the heading's width, and grows with a wider month: with a
    // heading of 90 and months between 112 and 131 pixels, the column gets 131. Day 28 exists in
    // each month, so the loop never builds a date that is not valid.
    int width = std::max(100, header->sectionSizeHint(colModified));
    for (int month = 1; month <= 12; ++month) {
        cell.text = ServerTimeToLocalText(EncodeDateTime(2000, month, 28, 22, 58, 58, 0), 0);
        width = std::max(
            width, lvFiles->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), lvFiles).width());
    }
    header->resizeSection(colModified, width);
}

// The keys are the names RowIcon looks up for entries with a picture of their own, plus "folder"
// and "file", which it uses for the rest. A name without an entry here gives an empty QIcon, not
// an error.
void TfrmMain::LoadFolderIcons()
{
    const std::pair<const char*, const char*> icons[] = { { "..", "folder-up" },
        { "_XyAQ23__9ui", "folder-shared" }, { ".mp3", "file-mp3" }, { "_mybackups_", "folder-backups" },
        { "_mymusic_", "folder-music" }, { "_myphotoalbum_", "folder-photos" }, { "_myvideos_", "folder-videos" },
        { "_myworkfiles_", "folder-work" }, { "_mydropbox_", "folder-postslot" }, { "folder", "folder" },
        { "file", "file" } };
    for (const auto& [name, file] : icons)
        FolderIcons.insert(QLatin1String(name),
            QIcon(SkinModule.SkinPath(QStringLiteral("images/") + QLatin1String(file) + QStringLiteral(".png"))));
}

// Qt sends a show event each time the window appears, also after it was hidden. The flag lets
// FormShow run for the first one alone, so the window is not cascaded or sent back to the welcome
// view later.
void TfrmMain::showEvent(QShowEvent* event)
{
    TLxFormOf::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    CascadeIfNotFirst();
    SetActiveView(1);
    // The web engine starts with the first pane, after the window has been drawn, so that it does not hold up the
    // start.
    QTimer::singleShot(0, WelcomeView, &TWelcomeView::CreateWebPane);
}

void TfrmMain::CascadeIfNotFirst()
{
    move(client::cascadedPosition(pos(), IsFirstInstance()));
}

// Numbers 2 and 6, the file list and the web files, have no view object and fall to the default
// case, where the null view leaves the place to pnlFiles. UpdateUI then follows, because the home
// and browser buttons differ between the two.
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

// The search view may not be made yet when a session state arrives; there is nothing to clear
// then. IsSearching makes the same test.
void TfrmMain::ClearSearch()
{
    if (SearchView)
        SearchView->ClearSearch();
}

bool TfrmMain::IsSearching() const
{
    return SearchView && SearchView->IsSearching();
}

void TfrmMain::SetFileActionsSuspended(bool Suspended)
{
    amFiles->SetSuspended(Suspended);
    amFiles->UpdateActions();
}

// Presses the named button and releases the others, so at most one of the three looks active. A
// name outside the list, such as an empty one, releases all three.
void TfrmMain::ShowActiveButton(const QString& Name)
{
    for (const char* button : { "btnAppFiles", "btnAppMail", "btnAppMobile" })
        DSF->SetButtonDown(QLatin1String(button), Name == QLatin1String(button));
}

void TfrmMain::FocusFileList()
{
    foundation::FormBehaviour::SafeSetFocus(ShownFileView());
}

// Looks among the window's direct children, where makeAction and CreateFilesMenu put their
// actions; an unknown name does nothing.
void TfrmMain::RunAction(const QString& Name)
{
    if (QAction* action = findChild<QAction*>(Name, Qt::FindDirectChildrenOnly))
        action->trigger();
}

// Title buttons act on the press, not on the release. The table leads from "btnAppMail" to
// "acMail"; a name without an entry and a disabled action both end here. acMobile is the
// exception: its handler is empty, so its menu is opened instead.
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
    // ObjectRect is taken in the title strip's coordinates; the menu opens one pixel below the
    // button's lower left corner.
    pmMobile->popup(Frame->TitleStrip()->mapToGlobal(ObjectRect.bottomLeft() + QPoint(0, 1)));
}

// The form works on the shared contact list. Its edits are stored and the list is read again when
// the user both accepted and changed something; otherwise neither call is made. The selection is
// handed back in both cases, owned by the caller, and has to be taken before the form goes out of
// scope.
std::unique_ptr<TLxContacts> TfrmMain::ShowContacts(QStringList& Selection)
{
    TfrmContacts form(this);
    TLxContacts& contacts = UserData().Contacts;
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

void TfrmMain::amFilesUpdate()
{
    // The file list's contacts action arrives with its handler.
    AcContacts->setEnabled(false);
    const client::FileListing::ActionStates states = FListing.NavigationStates();
    const bool loggedIn = IsLoggedIn();
    AcSearch->setEnabled(loggedIn);
    acViewWebFilesInWB->setEnabled(loggedIn && IsWebFilesView());
    acToggleView->setEnabled(states.Refresh && loggedIn);
    AcRefreshDir->setEnabled(states.Refresh && loggedIn);
    AcParentDir->setEnabled(states.Parent && loggedIn);
    AcHomeDir->setEnabled(states.Home && loggedIn);
    AcThumbnails->setEnabled(states.Refresh && loggedIn);
    AcFilelistView->setEnabled(states.Refresh && loggedIn);
    // The views button has no action of its own, so it follows the two style actions set just
    // above.
    btnViews->setEnabled(AcThumbnails->isEnabled() || AcFilelistView->isEnabled());
    // Runs last: it narrows acUploadFolder by AcRefreshDir's state, which must be the new one by
    // then.
    UpdateFilesMenu();
}

void TfrmMain::SetSessionState(quint8 State)
{
    Core().SetSessionState(State);
}

// The folder line belongs to the window and is emptied here; the rest of a state change is left to
// SessionLogin, which ends in UpdateUI through the session window.
void TfrmMain::SessionStateChanged(quint8 State)
{
    if (State == TLxSessionInfo::ssNotConnected)
        lblDirectory->clear();
    FLogin.SessionStateChanged(State);
}

// Derives buttons, actions and panels from one ViewActionStates, so the title bar and the
// shortcuts agree. While the file actions are locked, Files and Mobile go off, and they come back
// only with a later call: whoever changes an input, such as the active view or the login, must
// call this again.
void TfrmMain::UpdateUI()
{
    DebugTrace(QStringLiteral("UpdateUI"));
    const client::ViewActionStates states = client::viewActionStates(IsLoggedIn(), Core().files.ActionsLocked,
        UserData().IsKompisLogin, MailView->isEnabled(), MailLoggedIn(), FViews.ActiveView);
    pnlFiles->setVisible(states.FilesPanel);
    acFiles->setEnabled(states.Files);
    acMobile->setEnabled(states.Mobile);
    acWebFiles->setEnabled(states.WebFiles);
    acBlog->setEnabled(states.Blog);
    acVisitWebHome->setEnabled(states.VisitWebHome);
    acPlayer->setEnabled(states.Player);
    // Logging out asks first, which makes no sense without a session.
    acLogout->setEnabled(states.LogoutButton);
    // Sets acMail through alViewsUpdate, as it is not among the actions set above. acMail follows
    // the mail login alone, while the title button's state also needs an idle session with the
    // full password.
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
    // Removes a gauge left over from a transfer that has ended; a running one keeps it.
    if (!Core().FIsTransferring)
        sgProgress->hide();
    Frame->TitleStrip()->update();
}

// Answers no while the mail view is not made yet, so callers need no test of their own.
bool TfrmMain::MailLoggedIn() const
{
    return MailView && MailView->LoggedIn();
}

int TfrmMain::NewMailCount()
{
    return MailView->NewMailCount();
}

void TfrmMain::LoadMailSettings()
{
    MailView->LoadMailSettings();
}

void TfrmMain::MailLogin()
{
    MailView->Login();
}

void TfrmMain::MailLogout()
{
    MailView->Logout();
}

void TfrmMain::SaveMailSettings()
{
    MailView->SaveMailSettings();
}

void TfrmMain::SuspendMailAliveThread()
{
    MailView->SuspendAliveThread();
}

void TfrmMain::alViewsUpdate()
{
    acMail->setEnabled(MailLoggedIn());
}

// The text is kept in the session's file record and shown from there, so ShowStatusText can show
// it again without being told the text.
void TfrmMain::SetStatusText(const QString& Text)
{
    Core().files.StatusText = Text;
    ShowStatusText();
}

void TfrmMain::ShowStatusText()
{
    spFilesStatusText->setText(Core().files.StatusText);
}

bool TfrmMain::IsFtpConnected()
{
    return client::IsFtpConnected(Core());
}

// The alert is made in LoadUI; a message before that is dropped.
void TfrmMain::ShowMailAlert(const QString& Message)
{
    if (MailDesktopAlert)
        MailDesktopAlert->show(MailDesktopAlertHeader, Message, kMailAlertMs);
}

void TfrmMain::SetProgressTimerEnabled(bool Enabled)
{
    if (Enabled)
        tmProgress->start();
    else
        tmProgress->stop();
}

void TfrmMain::ShowProgressGauge(bool Visible)
{
    sgProgress->setVisible(Visible);
}

void TfrmMain::SetProgressGauge(int Percent)
{
    sgProgress->setValue(Percent);
}

void TfrmMain::SetFileListEnabled(bool Enabled)
{
    SetListEnabled(Enabled);
    tbFiles->setEnabled(Enabled);
}

void TfrmMain::miUploadClick()
{
    client::miUploadClick(FMain, this);
}

void TfrmMain::acUploadFolderExecute()
{
    client::acUploadFolderExecute(FMain, this);
}

void TfrmMain::miDownloadClick()
{
    client::miDownloadClick(FMain, SelectedEntries(), this);
}

// FocusedEntry returns a copy, so the pointer given to OpenItem stays valid while opening a folder
// replaces the model's rows. The ".." row yields no entry and opens nothing from here, though a
// double click on it does.
void TfrmMain::miOpenClick()
{
    const std::optional<TFileFoundData> entry = FocusedEntry();
    if (entry)
        FListing.OpenItem(&*entry);
}

void TfrmMain::AcOpenWithExecute()
{
    const std::optional<TFileFoundData> entry = FocusedEntry();
    if (entry && entry->IsPlainFile())
        ExecuteFile(*entry, client::emChooseProgram);
}

void TfrmMain::ExecuteFile(const TFileFoundData& Entry, client::ExecuteMode Mode)
{
    client::ExecuteFile(FMain, Entry, Mode);
}

void TfrmMain::UpdateDesktopShortcut()
{
    const bool offered = client::DesktopShortcutEnabled(FViews.ActiveView, SelectedRows());
    AcDesktopShortcut->setEnabled(offered);
    AcDesktopShortcut->setVisible(offered);
}

void TfrmMain::AcDesktopShortcutExecute()
{
    // The rows are read and tested again at the moment of the command, because front() needs the
    // list that DesktopShortcutEnabled has just accepted.
    const TFileFoundList rows = SelectedRows();
    if (client::DesktopShortcutEnabled(FViews.ActiveView, rows))
        client::AcDesktopShortcutExecute(Core(), UserData().UserName, rows.front());
}

// HelpShown and the slider's state must change together. A press during a slide is ignored,
// because the slider would ignore it too while HelpShown flipped. The page is loaded before the
// panel slides out, so opening it asks for the help that fits the present login.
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

// Uses the same guard as acHelpExecute: during a slide nothing happens. HelpShown is set to false,
// not flipped, so the flag ends the same when the panel is closed already.
void TfrmMain::imgHelpCloseClick()
{
    if (!frmHelp || frmHelp->slider->Sliding())
        return;
    frmHelp->HidePanel();
    HelpShown = false;
    UpdateUI();
}

// A closed panel needs no new page after a login, since acHelpExecute navigates on opening.
void TfrmMain::NavigateHelp()
{
    if (HelpShown && frmHelp)
        frmHelp->NavigateHelp();
}

void TfrmMain::InitBlog()
{
    BlogView->InitBlog(Core().ftp());
}

void TfrmMain::NavigateLogoutPage()
{
    if (frmHelp)
        frmHelp->NavigateLogoutPage();
}

// Qt may deliver move and size events before the help form exists, hence the test. Realign acts
// only while the panel is fully shown; during a slide, Tick reads the main window's place itself.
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

// A minimized window is restored first, since raising it would not bring it back.
void TfrmMain::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfrmMain::UpdateRemoteDir()
{
    FMain.UpdateRemoteDir();
    client::ShowCurrentDir(Core());
}

void TfrmMain::miCopyClick()
{
    if (FServerClipboard)
        FServerClipboard->miCopyClick(EntriesToActOn());
}

void TfrmMain::miCutClick()
{
    if (FServerClipboard)
        FServerClipboard->miCutClick(EntriesToActOn());
}

void TfrmMain::miPasteClick()
{
    if (FServerClipboard)
        FServerClipboard->miPasteClick();
}

void TfrmMain::WMCutPasted()
{
    if (FServerClipboard)
        FServerClipboard->WMCutPasted();
}

// The work is handed to MainSession to run once the watches on opened files have ended. The
// session is ended first, without a question, so that close() meets a session already
// disconnected.
void TfrmMain::CloseWhenOpenedFileCloses()
{
    FMain.WhenWatchesEnded(*this, [this] {
        DebugTrace(QStringLiteral("The file opened from the shortcut is closed: ending"));
        FLogin.EndSession(true);
        close();
    });
}

// The pointer is kept twice, for this window and for the server clipboard's progress; passing null
// withdraws it from both.
void TfrmMain::SetServerCopyWindow(TfrmServerCopy* Window)
{
    frmServerCopy = Window;
    if (FServerClipboard)
        FServerClipboard->CopyProgress = Window;
}

bool TfrmMain::ServerCopy(const QString& Source, const QString& Target)
{
    return FServerClipboard && FServerClipboard->ServerCopy(Source, Target);
}

// Without a server clipboard the answer is mrNone, which stands for no button at all.
int TfrmMain::AskOverwrite(const QString& Name, bool WithAll)
{
    return FServerClipboard ? FServerClipboard->AskOverwrite(Name, WithAll) : int(foundation::mrNone);
}

void TfrmMain::SetClipboardFormatText(const QString& Text, const QString& FormatName)
{
    if (FClipboardOwner)
        FClipboardOwner->setFormatText(FormatName, Text);
}

bool TfrmMain::TryPasteFromOtherInstance(const QMimeData& Payload, const std::optional<TFileFoundData>& Row)
{
    return FServerClipboard && FServerClipboard->TryPasteFromOtherInstance(Payload, Row);
}

void TfrmMain::PasteFromCopyFile(const QMimeData& Payload, const std::optional<TFileFoundData>& Row)
{
    if (FServerClipboard)
        FServerClipboard->PasteFromCopyFile(Payload, Row);
}

client::ServerClipboard::PasteOffer TfrmMain::PasteState() const
{
    return FServerClipboard ? FServerClipboard->PasteState() : client::ServerClipboard::PasteOffer();
}

void TfrmMain::RefreshList()
{
    FListing.RefreshList();
}

// Qt keeps override cursors on a stack: each one set needs its own restore. The flag makes
// repeated calls count once, so three calls here and one ShowDefaultCursor still bring the normal
// cursor back.
void TfrmMain::ShowBusyCursor()
{
    if (FBusyCursor)
        return;
    FBusyCursor = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfrmMain::ShowDefaultCursor()
{
    // Without this test a second call would take away an override cursor that other code has set.
    if (!FBusyCursor)
        return;
    FBusyCursor = false;
    QApplication::restoreOverrideCursor();
}

void TfrmMain::ConnectionLost()
{
    FLoss.ConnectionLost();
}

// Made at the first use and kept for later ones; as a child of this window it goes with it.
int TfrmMain::ShowReconnectWindow()
{
    if (!frmReconnect)
        frmReconnect = new TfrmReconnect(Core(), this);
    return frmReconnect->Execute();
}

foundation::DialogService& TfrmMain::Dialogs()
{
    // The program installs its service before it makes the window; a window without one still asks for real.
    static foundation::QtDialogService fallback;
    foundation::DialogService* service = foundation::DialogService::instance();
    return service ? *service : fallback;
}

// Logout gets Closing as true, so the welcome page is not loaded into a window about to go. A
// declined question makes the callback return false.
bool TfrmMain::CloseQuery()
{
    return FMain.CloseQuery([this] { return FLogin.Logout(true); });
}

void TfrmMain::CloseMainWindow()
{
    close();
}

void TfrmMain::SetApplicationTitle(const QString& Title)
{
    if (windowTitle() != Title)
        setWindowTitle(Title);
}

void TfrmMain::SetDirectoryCaption(const QString& Text)
{
    // The folder line's own text ends a button's hint there: the mouse leaving the button must not bring back a
    // folder that is no longer on show.
    FSavedDirectoryCaption.reset();
    lblDirectory->setText(Text);
    lblDirectory->setToolTip(Text);
}

// The folder line doubles as a hint line. Its text is saved at the first button and not again
// while a hint shows, so passing straight to another button never saves a hint as the folder:
// "/docs" stays saved through "Home" and "Refresh". A disabled button leaves the line alone,
// except btnViews, whose caption shows regardless.
void TfrmMain::toolbarButtonMouseEnter(QWidget& Button)
{
    QString hint;
    if (&Button == btnViews)
        hint = _("View");
    else if (Button.isEnabled())
        hint = Button.toolTip();
    else
        return;
    if (!FSavedDirectoryCaption)
        FSavedDirectoryCaption.emplace(lblDirectory->text(), lblDirectory->toolTip());
    lblDirectory->setText(hint);
    lblDirectory->setToolTip(hint);
}

// A leave with nothing saved comes from a disabled button, or after SetDirectoryCaption has put a
// new folder on the line, which then stays.
void TfrmMain::toolbarButtonMouseLeave()
{
    if (!FSavedDirectoryCaption)
        return;
    lblDirectory->setText(FSavedDirectoryCaption->first);
    lblDirectory->setToolTip(FSavedDirectoryCaption->second);
    FSavedDirectoryCaption.reset();
}

// Installed on the application and on both viewports. Returning true stops the event; the other
// events go on to the base class. Window keys are tried before list keys, so a key that
// FormKeyDown takes never reaches the list's own handling.
bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress: {
        // The application's filter sees the key at every widget on its way up, before the widget does.
        auto* widget = qobject_cast<QWidget*>(Watched);
        // The application's filter also hears the keys of dialogs and other windows; those are
        // left alone.
        if (!widget || widget->window() != this)
            break;
        auto& key = static_cast<QKeyEvent&>(*Event);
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
        // FDrop is null until the session has been prepared; until then the mouse and drag events
        // go on to the lists untouched.
        if (FDrop) {
            for (QAbstractItemView* view : FileViews()) {
                if (Watched == view->viewport() && lvFilesDragEvent(*view, *Event))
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

// A press on a row records FPressPos; a move with the button down past the drag distance turns it
// into a drag; a release clears it. Returning true keeps the event from the list. FPressedSelected
// holds a selection change back until the release, so that several selected rows can be dragged
// together.
bool TfrmMain::lvFilesDragEvent(QAbstractItemView& View, QEvent& Event)
{
    switch (Event.type()) {
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<QMouseEvent&>(Event);
        if (mouse.button() != Qt::LeftButton)
            return false;
        // A drag starts on a row; a press beside the rows selects with a rubber band.
        const QModelIndex index = View.indexAt(mouse.position().toPoint());
        FPressPos = index.isValid() ? std::optional(mouse.position().toPoint()) : std::nullopt;
        // The list would make a plain press on one of several selected rows the only selected one, and so drag that
        // row alone: that waits for the release, when no drag came.
        if (index.isValid() && mouse.modifiers() == Qt::NoModifier && View.selectionModel()->isSelected(index)
            && View.selectionModel()->selectedRows().size() > 1) {
            FPressedSelected = index;
            // The list does not see this press, so it would not take the focus by itself.
            View.setFocus(Qt::MouseFocusReason);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        FPressPos.reset();
        FDragState.Dragging = false;
        // No drag came, so the delayed click now leaves the pressed row as the one selected. The
        // index is persistent and turns invalid when its row has gone, for instance after a model
        // reset; the selection then stays as it is.
        if (FPressedSelected.isValid())
            View.selectionModel()->setCurrentIndex(
                FPressedSelected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FPressedSelected = QPersistentModelIndex();
        return false;
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<QMouseEvent&>(Event);
        // With a start distance of 10, a move of 6 across and 3 down counts 9 and does nothing;
        // one pixel more starts the drag. SelectedEntries leaves out "..", so that row alone is
        // never dragged.
        if (!FPressPos || !(mouse.buttons() & Qt::LeftButton)
            || (mouse.position().toPoint() - *FPressPos).manhattanLength() < QApplication::startDragDistance()
            || SelectedEntries().empty())
            return false;
        // Both records go before the drag starts, because a release that follows it must not
        // reduce the selection to one row.
        FPressPos.reset();
        FPressedSelected = QPersistentModelIndex();
        lvFilesStartDrag(View);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto& drag = static_cast<QDragMoveEvent&>(Event);
        const QPoint pos = drag.position().toPoint();
        const client::DropEffect effect = DragOverEffectAt(View, pos);
        const bool folderRow = client::IsFolderTarget(RowAt(View, pos));
        // The mark needs a folder under the mouse as well as an accepted effect; a drop that goes
        // into the open folder is accepted without a mark.
        SetDropHighlight(effect != client::DropEffect::None && folderRow ? View.indexAt(pos).row() : -1);
        if (effect == client::DropEffect::None) {
            // Only a list that took the drag's entry hears of its moves, and a row further on may take it.
            if (Event.type() == QEvent::DragEnter && Core().session.CanWrite
                && (FDragState.Dragging || FViews.IsFilesView())) {
                drag.setDropAction(Qt::IgnoreAction);
                drag.accept();
            } else {
                drag.ignore();
            }
            return true;
        }
        drag.setDropAction(effect == client::DropEffect::Move ? Qt::MoveAction : Qt::CopyAction);
        drag.accept();
        return true;
    }
    case QEvent::DragLeave:
        SetDropHighlight(-1);
        return true;
    case QEvent::Drop:
        dropTargetFilesDrop(View, static_cast<QDropEvent&>(Event));
        return true;
    default:
        return false;
    }
}

// An empty result means the space beside the rows. The entry is a copy, so it outlives a new
// listing.
std::optional<TFileFoundData> TfrmMain::RowAt(const QAbstractItemView& View, const QPoint& Pos) const
{
    const QModelIndex index = View.indexAt(Pos);
    if (!index.isValid())
        return std::nullopt;
    return FFilesModel->Row(index.row()).Entry;
}

// Gathers what DragOverEffect needs, for drag moves and for the drop alike. FDragged is filled
// during a drag from this window and empty for one from elsewhere, so Dragged then stays empty
// too. One entry that is not ordinary makes the whole group unmovable: true, false, true ends in
// false.
client::DropEffect TfrmMain::DragOverEffectAt(const QAbstractItemView& View, const QPoint& Pos)
{
    client::DragOverInput input;
    input.CanWrite = Core().session.CanWrite;
    // Uploads go into the file list's own view; the web files view offers none.
    input.UploadAllowed = FViews.IsFilesView();
    input.Dragging = FDragState.Dragging;
    input.Row = RowAt(View, Pos);
    for (const TFileFoundData& entry : FDragged) {
        input.Dragged.append(entry.Name());
        input.DraggedMovable = input.DraggedMovable && IsOrdinaryEntry(Core(), entry.Name());
    }
    return client::DragOverEffect(input);
}

// Decides the effect again at the drop's own position, by the same rule as the drag moves, and
// removes the mark before the work starts. No effect or no data refuses the drop without calling
// FDrop.
void TfrmMain::dropTargetFilesDrop(QAbstractItemView& View, QDropEvent& Event)
{
    const QPoint pos = Event.position().toPoint();
    const client::DropEffect effect = DragOverEffectAt(View, pos);
    SetDropHighlight(-1);
    if (effect == client::DropEffect::None || !Event.mimeData()) {
        Event.ignore();
        return;
    }
    const bool move = effect == client::DropEffect::Move;
    DebugTrace(QStringLiteral("Drop: ") + platform::clipboard::offeredFormats(*Event.mimeData()).join(QLatin1Char(' ')));
    FDrop->Drop(*Event.mimeData(), RowAt(View, pos), move, FDragged);
    Event.setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    Event.accept();
}

// Row -1 stands for no mark. The comparison saves a repaint for each mouse move over the same row;
// a change repaints the shown list, and RowBackgroundDelegate then draws the mark on the new row.
void TfrmMain::SetDropHighlight(int Row)
{
    if (FDragState.HoverItem == Row)
        return;
    FDragState.HoverItem = Row;
    ShownFileView()->viewport()->update();
}

// The colour is combined with the painted row by a bitwise AND: white (0xff) becomes the mark's
// colour and black text (0x00) stays black, so the name remains readable. Save and restore keep
// this mode from reaching the rows painted afterwards.
void TfrmMain::DrawDropHighlight(QPainter& Painter, const QStyleOptionViewItem& Option) const
{
    Painter.save();
    Painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    Painter.fillRect(Option.rect, dropHighlightColor());
    Painter.restore();
    QStyleOptionFocusRect focus;
    // The row's common style data is copied first; the rectangle is set afterwards, as the copy
    // would overwrite it.
    focus.QStyleOption::operator=(Option);
    focus.rect = Option.rect.adjusted(0, 0, -1, -1);
    lvFiles->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Painter, lvFiles);
}

// exec returns when the drag has ended, and events go on meanwhile. During it FDragged and
// Dragging tell DragOverEffectAt that the drag is this window's own; both are reset afterwards,
// together with the mark, in case no leave event came.
void TfrmMain::lvFilesStartDrag(QAbstractItemView& View)
{
    FDragged = SelectedEntries();
    if (FDragged.empty())
        return;
    // The drag owns the payload and keeps it while the target may still ask for the files, after exec returned.
    auto* drag = new QDrag(&View);
    drag->setMimeData(MakeDragPayload(FDragged).release());
    // The name a direct save starts from goes onto the drag's window once the drag runs (it has made the window
    // the drag's owner by then); a target that saves several entries takes its folder.
    QTimer::singleShot(0, drag, [name = FDragged.front().Name()] { platform::clipboard::offerDirectSave(name); });
    FDragState.Dragging = true;
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    FDragState.Dragging = false;
    FDragged.clear();
    SetDropHighlight(-1);
}

// Builds the data that another window or program may ask for. The entries are copied into the
// callbacks, because FDragged is cleared as soon as exec returns while a target may ask later. The
// downloads sit in the callbacks, so making the payload fetches nothing.
std::unique_ptr<platform::clipboard::DragPayload> TfrmMain::MakeDragPayload(const TFileFoundList& Entries)
{
    session::Session& core = Core();
    // Entries of a folder that forbids copying travel without the copy text another window would paste.
    QString copyText;
    if (!core.session.CopyDenied) {
        std::vector<client::ClipboardEntry> entries;
        for (const TFileFoundData& entry : Entries)
            entries.push_back({ client::EntryPath(core.session.RemoteDir, entry.Name()), entry.IsDirectory() });
        copyText = client::CopyText(core.session.RemoteDir, entries);
    }
    // A target may ask after this window is gone: it gets nothing then. A target that takes the files' addresses
    // waits only a few seconds for them; one that saves them itself (the direct save) names the folder and waits for
    // nothing.
    QPointer<TfrmMain> self(this);
    // Taken now, since the user may open another folder before a direct save asks for the files.
    const QString folder = core.session.RemoteDir;
    return std::make_unique<platform::clipboard::DragPayload>(
        [self, Entries] { return self ? self->DownloadFiles(Entries, QString()) : QStringList(); }, copyText,
        FClipboardOwner ? FClipboardOwner->id() : QString(),
        [self, Entries, folder]() -> QByteArray {
            if (!self)
                return "E";
            const QUrl target = platform::clipboard::directSaveTarget();
            platform::clipboard::endDirectSave();
            return client::DirectSaveFiles(self->FMain, Entries, folder, target);
        });
}

bool TfrmMain::MoveEntries(const TFileFoundList& Names, const std::optional<TFileFoundData>& TargetItem)
{
    return FDrop->MoveEntries(Names, TargetItem);
}

QStringList TfrmMain::DownloadFiles(const TFileFoundList& Names, const QString& DestFolder)
{
    return client::DownloadFiles(FMain, Names, DestFolder, client::kDropFetchLimit);
}

bool TfrmMain::FormKeyDown(QKeyEvent& Key)
{
    return FViews.FormKeyDown(Key.key(), Key.modifiers());
}

// Select All, Enter and the two font keys are used up here and never reach the list. Enter without
// a focused row is the exception and goes on to it.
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
        // Enter acts like a double click on the focused row, so the selection is reduced to that
        // row first, even when several were selected.
        list->selectionModel()->select(focused, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lvFilesDblClick(focused);
        return true;
    }
    const QString text = Key.text();
    if (text != QLatin1String("+") && text != QLatin1String("-"))
        return false;
    QFont font = lvFiles->font();
    const int size = font.pointSize();
    // Upwards these keys stop at 13 and downwards at 7: 12 goes up to 13 and then stays, 8 goes
    // down to 7 and then stays. At either end the key is still used up. Both lists get the same
    // font, so switching the view keeps the size.
    if (text == QLatin1String("+") && size <= 12)
        font.setPointSize(size + 1);
    else if (text == QLatin1String("-") && size > 7)
        font.setPointSize(size - 1);
    lvFiles->setFont(font);
    lvThumbnails->setFont(font);
    return true;
}

// A failure is traced with the launcher's reason, while the user gets a message with the program's
// name, passed to the dialog as the argument for %s.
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
    // The two strings are joined without a separator, so ExeFolder() has to end with one.
    StartProgram(ExeFolder() + VendorInfo().BackupFn, {});
}

void TfrmMain::acNewWindowExecute()
{
    // Stored first, because the new process restores the placement as it starts and would
    // otherwise open by an older one.
    SavePlacement();
    StartProgram(QCoreApplication::applicationFilePath(), { QStringLiteral("/nosplash") });
}

// The user name is put into the configured address format. An empty format means that no page is
// configured; this and a browser that cannot be started are traced, without a message to the user.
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
    FFilesModel->DecorationProvider
        = [this](const client::FileListRow& Row, bool ThumbnailMode) { return RowPicture(Row, ThumbnailMode); };
    lvFiles->setModel(FFilesModel);
    lvThumbnails->setModel(FFilesModel);
    lvFiles->setItemDelegate(new RowBackgroundDelegate(lvFiles, this));
    lvThumbnails->setItemDelegate(new RowBackgroundDelegate(lvThumbnails, this));
    for (QAbstractItemView* view : FileViews()) {
        // The icon view's own moves of items are off (a static layout), and with them its drops: ours take over.
        view->setDragEnabled(false);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        // The list's mouse and drag events arrive at its viewport.
        view->viewport()->installEventFilter(this);
    }
    // Qt accepts a foreign selection model only when it works on the view's own model, so this
    // follows the two setModel calls. From here on a row chosen in one list is chosen in the
    // other, and SelectedRows can ask lvFiles alone.
    lvThumbnails->setSelectionModel(lvFiles->selectionModel());
    lvFiles->header()->setSortIndicatorShown(true);
    lvFiles->header()->setSectionsClickable(true);
    // The listing decides the new order. The arrow is then set from its record, since Qt has
    // already turned the arrow by its own rule when the heading was clicked.
    connect(lvFiles->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        FListing.lvFilesColumnClick(Column);
        const TLxAppFiles& files = Core().files;
        lvFiles->header()->setSortIndicator(files.SortColumn, files.SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) })
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& Index) { lvFilesDblClick(Index); });
}

// Pictures of their own and the folder's come from FolderIcons. A file type is looked up by its
// MIME name and kept in FRowIcons, which spares a theme lookup for each row of the same type. The
// theme's exact icon comes first, then the type's generic one, then the skin's "file" picture.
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
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
    FRowIcons.insert(Icon.Name, icon);
    return icon;
}

QVariant TfrmMain::RowPicture(const client::FileListRow& Row, bool ThumbnailMode)
{
    const QIcon icon = RowIcon(Row.Icon);
    if (!ThumbnailMode)
        return icon;
    // The kind's number in front keeps names apart that occur in two kinds, for example an entry
    // and a file type of the same name. The framed picture is made once for each key and taken
    // from the hash later.
    const QString key = QString::number(Row.Icon.kind) + Row.Icon.Name;
    auto framed = FFramedIcons.constFind(key);
    if (framed == FFramedIcons.cend())
        framed = FFramedIcons.insert(key,
            client::FramedThumbnail(
                icon.pixmap(32, 32).toImage().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                QPoint(32, 32)));
    return *framed;
}

std::array<QAbstractItemView*, 2> TfrmMain::FileViews() const
{
    return { lvFiles, lvThumbnails };
}

// The model's mode decides, not visibility, so the answer is also right while the whole file panel
// is hidden.
QAbstractItemView* TfrmMain::ShownFileView() const
{
    return FFilesModel->ThumbnailMode() ? static_cast<QAbstractItemView*>(lvThumbnails) : lvFiles;
}

// The style is held in the session record, the model, the visibility of the two lists and the
// checks of the two actions, and this method keeps them equal. It does not list the folder; the
// handlers in CreateActions do so afterwards.
void TfrmMain::SetListStyle(bool Large)
{
    Core().session.LargeIcons = Large;
    FFilesModel->SetThumbnailMode(Large);
    lvFiles->setVisible(!Large);
    lvThumbnails->setVisible(Large);
    AcThumbnails->setChecked(Large);
    AcFilelistView->setChecked(!Large);
}

void TfrmMain::lvFilesDblClick(const QModelIndex& Index)
{
    if (!Index.isValid())
        return;
    // A copy: the open lists the folder anew, which replaces the rows.
    const TFileFoundData entry = FFilesModel->Row(Index.row()).Entry;
    FListing.OpenItem(&entry);
}

// The selection model promises no order, so the rows are sorted: clicks on 5, 2 and 9 give 2, 5,
// 9. The ".." row is included here; SelectedEntries removes it.
TFileFoundList TfrmMain::SelectedRows() const
{
    QModelIndexList rows = lvFiles->selectionModel()->selectedRows(client::FileListModel::colName);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    TFileFoundList entries;
    for (const QModelIndex& index : rows)
        entries.push_back(FFilesModel->Row(index.row()).Entry);
    return entries;
}

TFileFoundList TfrmMain::SelectedEntries() const
{
    TFileFoundList entries = SelectedRows();
    std::erase_if(entries, [](const TFileFoundData& Entry) { return Entry.Name() == QLatin1String(".."); });
    return entries;
}

// Works on the current row, which need not be selected. The row count is compared so that an index
// beyond the present list is refused. The ".." row gives no entry, so commands on the focused row
// never act on the parent folder.
std::optional<TFileFoundData> TfrmMain::FocusedEntry() const
{
    const QModelIndex index = lvFiles->selectionModel()->currentIndex();
    if (!index.isValid() || index.row() >= FFilesModel->rowCount())
        return std::nullopt;
    const TFileFoundData& entry = FFilesModel->Row(index.row()).Entry;
    if (entry.Name() == QLatin1String(".."))
        return std::nullopt;
    return entry;
}

void TfrmMain::SetListEnabled(bool Enabled)
{
    lvFiles->setEnabled(Enabled);
    lvThumbnails->setEnabled(Enabled);
}

// Focus moves only to a list that can be seen. A list without a current row gets its first one,
// with NoUpdate so that nothing becomes selected; the arrow keys then have a place to start from.
void TfrmMain::FocusList()
{
    QAbstractItemView* view = ShownFileView();
    if (!isVisible() || !view->isVisible())
        return;
    view->setFocus();
    if (!view->selectionModel()->currentIndex().isValid() && FFilesModel->rowCount() > 0)
        view->selectionModel()->setCurrentIndex(FFilesModel->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TfrmMain::PlayFiles(const QStringList& Names, const QString& Folder)
{
    PlayFiles(Names, Folder, false);
}

session::SessionServices& TfrmMain::Services()
{
    return Core().Services();
}

bool TfrmMain::UploadSettingsFile(const QString& LocalPath)
{
    return Services().UploadSettingsFile(LocalPath);
}

bool TfrmMain::DownloadSettingsFile(const QString& Name, QString& LocalPath)
{
    return Services().DownloadSettingsFile(Name, LocalPath);
}

bool TfrmMain::GetStreamToken(const QString& Path, QString& Token)
{
    return Services().GetStreamToken(Path, Token);
}

void TfrmMain::KillPlaylist(const QString& Name)
{
    Services().KillPlaylist(Name);
}

QStringList TfrmMain::GetMp3List(const QString& FolderName)
{
    return Services().GetMp3List(FolderName);
}

void TfrmMain::StreamSelection(bool Enqueue)
{
    FMain.Player().StreamSelection(SelectedEntries(), Enqueue);
}

void TfrmMain::PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue)
{
    FMain.Player().PlayFiles(Names, Folder, Enqueue);
}

void TfrmMain::PlayFile(const QString& Name, const QString& Folder)
{
    FMain.Player().PlayFile(Name, Folder);
}

void TfrmMain::miStreamFileClick()
{
    StreamSelection(false);
}

void TfrmMain::miEnqueueClick()
{
    StreamSelection(true);
}

void TfrmMain::ClosePlayer()
{
    frmPlayer->close();
}

void TfrmMain::acPlayerExecute()
{
    FMain.Player().acPlayerExecute();
}

void TfrmMain::OpenFile(const TFileFoundData& Entry)
{
    ExecuteFile(Entry, client::emOpen);
}

void TfrmMain::EnableThumbnails()
{
    AcThumbnails->setEnabled(true);
}

// A login attaches two windows, main engine first. At the next login the third window makes the
// list three long and the oldest goes; the fourth removes the other old one. deleteLater lets a
// call still running in the old window return first, and a null entry is simply taken off the
// list.
void TfrmMain::AttachTransferWindow(TLxTransfer& Engine)
{
    auto* window = new TfrmTransfer(SkinModule.sdTransfer, this);
    window->SetTransfer(&Engine);
    FTransferWindows.emplace_back(window);
    // The current login has two engines; the windows of an earlier login's go.
    while (FTransferWindows.size() > 2) {
        if (FTransferWindows.front())
            FTransferWindows.front()->deleteLater();
        FTransferWindows.erase(FTransferWindows.begin());
    }
}

void TfrmMain::ClearFileList()
{
    FFilesModel->Clear();
}

void TfrmMain::SetWelcomeStatusText(const QString& Text)
{
    WelcomeView->SetStatusText(Text);
}

void TfrmMain::ClearWelcomePassword()
{
    WelcomeView->edPassword->clear();
}

void TfrmMain::ClearLoginFields()
{
    WelcomeView->ClearLoginFields();
}

bool TfrmMain::WelcomePageLoaded() const
{
    return WelcomeView->WelcomePageLoaded();
}

void TfrmMain::LoadWelcomePage()
{
    WelcomeView->LoadWelcomePage();
}

void TfrmMain::KillCryptoClientProcess()
{
    client::KillCryptoClientProcess(IsFirstInstance());
}

void TfrmMain::ShowCurrentDir()
{
    client::ShowCurrentDir(Core());
}

// Builds the popup from new actions and from those CreateActions made, and files both under their
// FilesMenuItem number in FFilesMenuItems. UpdateFilesMenu walks that array without a null test,
// so a new number needs its item() call here.
void TfrmMain::CreateFilesMenu()
{
    using namespace client;
    pmFiles = new QMenu(lvFiles);
    pmFiles->setObjectName(QStringLiteral("pmFiles"));
    pmFiles->setAccessibleName(_("Files"));
    // An existing action keeps its own handler.
    const auto item = [this](FilesMenuItem Id, QAction* Existing, const char* Name, const QString& Caption,
                          const QKeySequence& Shortcut, std::function<void()> Handler) {
        // With an existing action the name, caption, key and handler are left unused, which is why
        // such calls pass empty ones.
        QAction* action = Existing;
        if (!action) {
            action = new QAction(Caption, this);
            action->setObjectName(QLatin1String(Name));
            action->setShortcut(Shortcut);
            amFiles->OnExecute(action, std::move(Handler));
        }
        // The keys of the list's commands work in the list alone, where their rows are.
        if (!action->shortcut().isEmpty() && action != acUploadFolder) {
            // Taking the action off the window ends its window-wide key. Adding it to both lists
            // with the narrower context lets Delete or Ctrl+C act there and leaves these keys to a
            // text field elsewhere. acUploadFolder keeps its window-wide key.
            removeAction(action);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            lvFiles->addAction(action);
            lvThumbnails->addAction(action);
        }
        pmFiles->addAction(action);
        FFilesMenuItems[Id] = action;
        return action;
    };
    const auto key = [](QKeyCombination Combination) { return QKeySequence(Combination); };
    miOpen = item(fmOpen, nullptr, "miOpen", _("Open"), key(Qt::CTRL | Qt::Key_O), [this] { miOpenClick(); });
    item(fmOpenWith, AcOpenWith, nullptr, {}, {}, {});
    miDownload = item(fmDownload, nullptr, "miDownload", _("Download to..."), key(Qt::CTRL | Qt::Key_D),
        [this] { miDownloadClick(); });
    miStreamFile = item(fmStreamFile, nullptr, "miStreamFile", _("Stream MP3 file(s)"), key(Qt::CTRL | Qt::Key_S),
        [this] { miStreamFileClick(); });
    miEnqueue = item(fmEnqueue, nullptr, "miEnqueue", _("Add MP3 file(s) to playlist"), key(Qt::ALT | Qt::Key_A),
        [this] { miEnqueueClick(); });
    miMailFilesTo = item(fmMailFilesTo, nullptr, "miMailFilesTo", _("E-mail a link to this file..."),
        key(Qt::CTRL | Qt::Key_M), [this] { miMailFilesToClick(); });
    miSharing = item(fmSharing, nullptr, "miSharing", _("Share..."), {}, [this] { miSharingClick(); });
    item(fmWebAccess, acWebAccess, nullptr, {}, {}, {});
    item(fmDropboxSettings, acDropboxSettings, nullptr, {}, {}, {});
    miSendSharingInfo = item(fmSendSharingInfo, nullptr, "miSendSharingInfo", _("E-mail login info for this folder..."),
        {}, [this] { miSendSharingInfoClick(); });
    item(fmCalcFolderSize, acCalcFolderSize, nullptr, {}, {}, {});
    pmFiles->addSeparator();
    miUpload = item(fmUpload, nullptr, "miUpload", _("Upload file(s)..."), key(Qt::CTRL | Qt::Key_U),
        [this] { miUploadClick(); });
    item(fmUploadFolder, acUploadFolder, nullptr, {}, {}, {});
    // Its key is AcRefreshDir's, which the window holds; the menu only shows it.
    miRefreshDir = item(fmRefreshDir, nullptr, "miRefreshDir",
        _("Refresh directory") + QLatin1Char('\t') + AcRefreshDir->shortcut().toString(QKeySequence::NativeText), {},
        [this] { AcRefreshDir->trigger(); });
    // The state is copied once here and then follows the signal, as UpdateFilesMenu leaves this
    // item's enabling out.
    miRefreshDir->setEnabled(AcRefreshDir->isEnabled());
    connect(AcRefreshDir, &QAction::enabledChanged, miRefreshDir, &QAction::setEnabled);
    miNewDirectory = item(fmNewDirectory, nullptr, "miNewDirectory", _("Make new directory"), key(Qt::Key_F7),
        [this] { miNewDirectoryClick(); });
    pmFiles->addSeparator();
    miCut = item(fmCut, nullptr, "miCut", _("Cut"), key(Qt::CTRL | Qt::Key_X), [this] { miCutClick(); });
    miCopy = item(fmCopy, nullptr, "miCopy", _("Copy"), key(Qt::CTRL | Qt::Key_C), [this] { miCopyClick(); });
    miPaste = item(fmPaste, nullptr, "miPaste", _("Paste"), key(Qt::CTRL | Qt::Key_V), [this] { miPasteClick(); });
    miSelectAll = item(fmSelectAll, nullptr, "miSelectAll", _("Select All"), key(Qt::CTRL | Qt::Key_A),
        [this] { miSelectAllClick(); });
    pmFiles->addSeparator();
    miDelete = item(fmDelete, nullptr, "miDelete", _("Delete"), key(Qt::Key_Delete), [this] { miDeleteClick(); });
    miRename = item(fmRename, nullptr, "miRename", _("Rename"), key(Qt::Key_F2), [this] { miRenameClick(); });
    pmFiles->addAction(AcDesktopShortcut);

    for (QAbstractItemView* view : { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) }) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& At) {
            // The rows are recorded before the menu opens, so its commands see the selection it
            // was opened on. For a scroll area Qt gives the position in viewport coordinates,
            // hence the mapping from the viewport.
            pmFilesPopup();
            pmFiles->popup(view->viewport()->mapToGlobal(At));
        });
    }
    // Qt hides the menu before the chosen item's command runs: the record goes only after that command.
    connect(pmFiles, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] { Core().files.SelectionList.clear(); }, Qt::QueuedConnection);
    });
    // A reset replaces the rows, so recorded row numbers could point at other entries. The record
    // is emptied and the menu decided for the new list.
    connect(FFilesModel, &QAbstractItemModel::modelReset, this, [this] {
        Core().files.SelectionList.clear();
        UpdateFilesMenu();
    });
    connect(lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateFilesMenu(); });
}

// Collects the facts and decides nothing; DecideFilesMenu turns them into item states.
// SelectedRows is used, with ".." in it, so the decision can tell a selection that holds the
// parent row.
client::FilesMenuInput TfrmMain::FilesMenuInputNow()
{
    client::FilesMenuInput input;
    const session::Session& core = Core();
    for (const TFileFoundData& entry : SelectedRows())
        input.Selected.push_back(client::FilesMenuRowOf(core, entry.Name(), IsFolderItem(entry)));
    input.RowCount = FFilesModel->rowCount();
    input.Connected = core.IsFtpConnected();
    input.CanWrite = core.session.CanWrite;
    input.CopyDenied = core.session.CopyDenied;
    input.SecondaryLogin = UserData().IsKompisLogin;
    input.FilesView = FViews.IsFilesView();
    input.WebFilesView = FViews.IsWebFilesView();
    input.InWebFilesFolder = core.session.RemoteDir == FListing.WebFilesFolder();
    const client::ServerClipboard::PasteOffer paste = PasteState();
    input.ClipboardPasteable = paste.Pasteable;
    input.CutOwnedElsewhere = paste.CutOwnedElsewhere;
    const player::PlayerControl* player = FMain.Player().Player();
    input.PlayerShown = player && (player->IsVisible() || player->IsInNotificationArea());
    return input;
}

// The action list's update can call this before CreateFilesMenu has made the menu, hence the null
// test. When several visible items are marked as default the last one wins; without one, the null
// pointer takes the default away. fmRefreshDir keeps the enabled state it copies from
// AcRefreshDir.
void TfrmMain::UpdateFilesMenu()
{
    using namespace client;
    if (!pmFiles)
        return;
    const FilesMenuState state = DecideFilesMenu(FilesMenuInputNow());
    QAction* defaultAction = nullptr;
    for (int id = 0; id < FilesMenuItemCount; ++id) {
        QAction* action = FFilesMenuItems[id];
        const FilesMenuItemState& decided = state.Items[id];
        action->setVisible(decided.Visible);
        if (id != fmRefreshDir)
            action->setEnabled(decided.Enabled);
        if (decided.Default && action->isVisible())
            defaultAction = action;
    }
    // A folder goes up only while the list may be listed and changed at all.
    acUploadFolder->setEnabled(acUploadFolder->isEnabled() && AcRefreshDir->isEnabled());
    pmFiles->setDefaultAction(defaultAction);
    miSharing->setText(state.SharingCaptionShared ? _("Sharing...") : _("Share..."));
    UpdateDesktopShortcut();
}

// Row numbers are stored as text but sorted as numbers: 9, 10 and 2 become 2, 9, 10, where a text
// order would give 10, 2, 9. The menu is decided after the record is in place.
void TfrmMain::pmFilesPopup()
{
    QStringList rows;
    for (const QModelIndex& index : lvFiles->selectionModel()->selectedRows(client::FileListModel::colName))
        rows.append(QString::number(index.row()));
    std::sort(rows.begin(), rows.end(), [](const QString& A, const QString& B) { return A.toInt() < B.toInt(); });
    Core().files.SelectionList = rows;
    UpdateFilesMenu();
}

// Deleting, renaming, making folders, sizing and Select All live in FileOperations, which works on
// the selection both lists share; the methods here let the menu and the action list reach it.
void TfrmMain::miDeleteClick()
{
    FOperations->miDeleteClick();
}

void TfrmMain::miRenameClick()
{
    FOperations->miRenameClick();
}

void TfrmMain::miNewDirectoryClick()
{
    FOperations->miNewDirectoryClick();
}

// Passes the popup's record along with the live selection, because a command may come from the
// menu or from a key. The record is cleared after the menu's command and at a model reset, so a
// later key does not meet old rows.
TFileFoundList TfrmMain::EntriesToActOn()
{
    return client::EntriesToActOn(Core().files.SelectionList, *FFilesModel, *lvFiles->selectionModel());
}

// Works on the first of the chosen entries. The dialog is filled with the folder's password and
// its three properties before it runs. After OK the mail question comes if MailInfo is set, and
// the list is read again in either case so that the rows match the new sharing.
void TfrmMain::miSharingClick()
{
    const TFileFoundList selected = EntriesToActOn();
    if (selected.empty())
        return;
    session::Session& core = Core();
    const QString name = selected.front().Name();
    TfrmSharingNew dialog(core, this);
    GetFolderPassword(core, name, dialog.Password);
    dialog.IsShared = core.SharedFolders.contains(name);
    dialog.ReadOnly = GetProtectedFolders(core).contains(name);
    dialog.StreamOnly = GetStreamOnlyFolders(core).contains(name);
    dialog.Folder = name;
    if (dialog.exec() != foundation::mrOk)
        return;
    if (dialog.MailInfo
        && Dialogs().messageDialog(this, _("Do you want to send login information for this shared folder to someone?"),
               foundation::MsgDlgType::Confirmation, { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No },
               QString(), QString())
            == foundation::mrYes)
        SendSharingInfo(name);
    RefreshList();
}

// The full path is the key into WebLinks. An entry with a link starts from the name found in its
// address, one without a link from its own name.
void TfrmMain::acWebAccessExecute()
{
    const TFileFoundList selected = EntriesToActOn();
    if (selected.empty())
        return;
    session::Session& core = Core();
    const TFileFoundData& entry = selected.front();
    const QString path = core.session.RemoteDir + QLatin1Char('/') + entry.Name();
    const bool webEnabled = core.session.WebLinks.HasLink(path);
    const QString webName = webEnabled ? client::WebLinkName(core.session.WebLinks.GetUrl(path)) : entry.Name();
    TfrmWebAccess dialog(core, this);
    if (dialog.Execute(entry.Name(), webName, IsFolderItem(entry), webEnabled))
        AcRefreshDir->trigger();
}

void TfrmMain::acDropboxSettingsExecute()
{
    TfrmDropboxSettings dialog(Core(), this);
    dialog.Execute();
}

void TfrmMain::miMailFilesToClick()
{
    // The rows are taken before the dialog: the popup's record of them goes while the dialog runs.
    QStringList names;
    for (const TFileFoundData& entry : EntriesToActOn())
        names.append(entry.Name());
    // The quota is checked before the dialog, so the user does not write a message that would then
    // not be sent.
    if (names.isEmpty() || client::CheckQuotaExceeded(Core()))
        return;
    TdlgMailLink dialog(this);
    if (dialog.exec() != foundation::mrOk)
        return;
    client::MailFileLinks(Core(), names, dialog.Recipients, dialog.Message);
}

void TfrmMain::miSendSharingInfoClick()
{
    const TFileFoundList selected = EntriesToActOn();
    if (selected.empty() || client::CheckQuotaExceeded(Core()))
        return;
    SendSharingInfo(selected.front().Name());
}

// Shared by the menu item and the question after sharing. The dialog shows the folder's display
// name, while the mail function gets the name as it was listed.
void TfrmMain::SendSharingInfo(const QString& FolderName)
{
    TdlgMailSharedFolderInfo dialog(this);
    dialog.FolderName = ToDisplayNames(Core(), FolderName, true);
    if (dialog.exec() != foundation::mrOk)
        return;
    client::MailSharingInfo(Core(), FolderName, dialog.Recipients, dialog.Message);
}

bool TfrmMain::UploadTextFile(const QString& Text, const QString& FileName)
{
    return client::UploadTextFile(Core(), Text, FileName);
}

void TfrmMain::acCalcFolderSizeExecute()
{
    FOperations->acCalcFolderSizeExecute();
}

void TfrmMain::miSelectAllClick()
{
    FOperations->miSelectAllClick();
}
