/*
 * Builds the main window's widget tree, actions and menus and wires them to their handlers.
 * CreateComponents drives the rest: the frame comes first, then the actions, then the title
 * buttons, then the panels, whose tool bar and popup menu are handed those actions. Most handlers
 * are lambdas that capture the window and reach the application object through FApp when they run.
 * CreateFilesMenu, however, connects to FApp's model and selection at once, so FApp must exist
 * before CreateComponents is called. Picture paths are also resolved during the build, through
 * SkinModule.
 */
#include "client/ui/LxMain.h"

#include "client/ui/FileListDialogs.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/EmbeddedPanelUnit.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "foundation/ui/SkinFrame.h"
#include "foundation/ui/SkinObjects.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The main window's widgets and actions, as its form builds them: the title strip's buttons, the file list's panels,
// tool bar, views and status bar, the action lists and the file list's popup menu. Every handler goes to the
// application object or to the window's own commands.

namespace {

// The parent owns the panel, so callers never delete it. The object name lets style sheets and
// findChild address the panel.
QWidget* makePanel(const QString& Name, QWidget* Parent)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(Name);
    return panel;
}

// Passing Panel to the layout's constructor installs it, so Panel must not have a layout yet.
// Margins and spacing are zeroed because Qt's style defaults would leave gaps between the stacked
// parts.
QVBoxLayout* columnLayout(QWidget* Panel)
{
    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

// Runs once, top to bottom, and the order matters: each step uses pointers that earlier steps have
// stored in the window's fields.
void TfrmMain::CreateComponents()
{
    // Made before anything else because the title strip and its buttons are obtained from it.
    Frame = new foundation::SkinFrame(
        this, foundation::SkinFrame::Minimize | foundation::SkinFrame::Maximize | foundation::SkinFrame::Close);
    // Puts the strip where QMainWindow keeps its menu bar, above the central widget and across the
    // whole width. The main window takes ownership of the strip.
    setMenuWidget(Frame->TitleStrip());
    // The skin draws the frameless window's edge in this pixel.
    setContentsMargins(1, 1, 1, 1);
    // Has to precede the tool bar and the popup menu: both take the action pointers by value, so
    // before this call they would be handed null.
    CreateActions();
    CreateTitleButtons();

    pnlCenter = makePanel(QStringLiteral("pnlCenter"), this);
    setCentralWidget(pnlCenter);
    // The grid has a single cell in use. The file panel and the embedded view panel are both
    // placed in it, below.
    auto* center = new QGridLayout(pnlCenter);
    center->setContentsMargins(0, 0, 0, 0);

    pnlFiles = makePanel(QStringLiteral("pnlFiles"), pnlCenter);
    QVBoxLayout* files = columnLayout(pnlFiles);
    pnlFilesTop = makePanel(QStringLiteral("pnlFilesTop"), pnlFiles);
    QVBoxLayout* top = columnLayout(pnlFilesTop);
    tbFiles = new TLxSkinToolbar(pnlFilesTop);
    tbFiles->setObjectName(QStringLiteral("tbFiles"));
    tbFiles->setIconSize(QSize(16, 16));
    btnHome = tbFiles->AddButton(QStringLiteral("btnHome"), AcHomeDir);
    btnParentDir = tbFiles->AddButton(QStringLiteral("btnParentDir"), AcParentDir);
    btnRefresh = tbFiles->AddButton(QStringLiteral("btnRefresh"), AcRefreshDir);
    // The one tool bar button without an action, as it only opens a menu. Caption, hint and icon
    // are therefore set by hand here.
    btnViews = tbFiles->AddButton(QStringLiteral("btnViews"), nullptr);
    btnViews->SetCaption(_("View"));
    btnViews->setToolTip(_("View (F4)"));
    btnViews->setIcon(QIcon(SkinModule.SkinPath(QStringLiteral("images/views.png"))));
    // With InstantPopup a plain click opens the menu at once, with no delay and no action
    // triggered for the button itself.
    btnViews->setPopupMode(QToolButton::InstantPopup);
    pmViews = new QMenu(btnViews);
    pmViews->setObjectName(QStringLiteral("pmViews"));
    pmViews->setAccessibleName(_("View"));
    // The menu holds the same two action objects that CreateActions made, so their check marks and
    // enabled states show here without any copying.
    pmViews->addActions({ AcThumbnails, AcFilelistView });
    btnViews->setMenu(pmViews);
    btnSearch = tbFiles->AddButton(QStringLiteral("btnSearch"), AcSearch);
    btnViewWebFilesInWB = tbFiles->AddButton(QStringLiteral("btnViewWebFilesInWB"), acViewWebFilesInWB);
    top->addWidget(tbFiles);
    lblDirectory = new TLxLabel(pnlFilesTop);
    lblDirectory->setObjectName(QStringLiteral("lblDirectory"));
    lblDirectory->SetMinimizePath(true);
    top->addWidget(lblDirectory);
    files->addWidget(pnlFilesTop);

    pnlFilesListView = makePanel(QStringLiteral("pnlFilesListView"), pnlFiles);
    lvFiles = new QTreeView(pnlFilesListView);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    // The rows form a flat list: without root decoration and expanding, the tree view has no
    // branch column and a double click does not try to unfold a row.
    lvFiles->setRootIsDecorated(false);
    lvFiles->setItemsExpandable(false);
    // Lets Qt measure one row and use its height for all, which keeps long listings quick. It
    // holds only while every row has the same height.
    lvFiles->setUniformRowHeights(true);
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setAlternatingRowColors(true);
    lvThumbnails = new QListView(pnlFilesListView);
    lvThumbnails->setObjectName(QStringLiteral("lvThumbnails"));
    lvThumbnails->setViewMode(QListView::IconMode);
    lvThumbnails->setResizeMode(QListView::Adjust);
    // Icon mode by default lets the user drag items to new places within the view; Static keeps
    // them in the grid, in the model's order.
    lvThumbnails->setMovement(QListView::Static);
    lvThumbnails->setUniformItemSizes(true);
    lvThumbnails->setWordWrap(true);
    lvThumbnails->setIconSize(QSize(client::kThumbnailSize, client::kThumbnailSize));
    // The cell is larger than the picture, to leave room for the name, which may wrap, and for
    // some space around it. A thumbnail size of 100, for example, would give cells of 124 by 140.
    lvThumbnails->setGridSize(QSize(client::kThumbnailSize + 24, client::kThumbnailSize + 40));
    lvThumbnails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvThumbnails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The details view is the one on show at first, which agrees with AcFilelistView being checked
    // in CreateActions.
    lvThumbnails->hide();
    SetupFileListViews();
    // Needs both list views, since it adds actions to each of them, and the actions made earlier.
    CreateFilesMenu();
    QVBoxLayout* listLayout = columnLayout(pnlFilesListView);
    listLayout->addWidget(lvFiles);
    listLayout->addWidget(lvThumbnails);
    // The stretch of 1 gives the list all the height that the top panel and the status bar leave
    // over.
    files->addWidget(pnlFilesListView, 1);
    center->addWidget(pnlFiles, 0, 0);

    pnlView = new TEmbeddedFormPanel(pnlCenter);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    // Same cell as pnlFiles, so the two lie over each other at full size; visibility or stacking
    // decides which one the user sees, and switching does not move the layout.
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
    // The range makes the bar's value a percentage, so a percent figure can be set without
    // scaling.
    sgProgress->setRange(0, 100);
    sgProgress->setFixedWidth(130);
    sgProgress->hide();
    sbFiles->addPermanentWidget(sgProgress);
    // Added to the files column and not to the window, so it disappears together with pnlFiles.
    files->addWidget(sbFiles);
}

// Makes the two action lists and the menu of the web files button. Each action is created by
// makeAction and given its handler separately through OnExecute.
void TfrmMain::CreateActions()
{
    // A QAction's shortcut works only once the action belongs to a widget, hence addAction on the
    // window: the key then works wherever the focus is in it. CreateFilesMenu later narrows some
    // of these keys to the file list. A null Icon leaves the action without a picture.
    const auto makeAction
        = [this](const char* Name, const QString& Caption, const QKeySequence& Shortcut, const char* Icon) {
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
    // No exclusive group joins the two here, so checking one does not by itself uncheck the other.
    for (QAction* style : { AcThumbnails, AcFilelistView })
        style->setCheckable(true);
    AcFilelistView->setChecked(true);
    AcDesktopShortcut = makeAction("AcDesktopShortcut", _("Create desktop shortcut"), {}, nullptr);
    // F3 belongs to the window's key preview, which also leaves the search view with it.
    AcSearch = makeAction("AcSearch", _("Search"), {}, "search.png");
    AcOpenWith = makeAction("AcOpenWith", _("Open with..."), {}, nullptr);
    AcContacts = makeAction("AcContacts", _("Contacts"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_C), nullptr);
    acWebAccess = makeAction("acWebAccess", _("Web access..."), {}, nullptr);
    acViewWebFilesInWB
        = makeAction("acViewWebFilesInWB", _("View in web browser"), QKeySequence(Qt::Key_F6), "web.png");
    acUploadFolder = makeAction(
        "acUploadFolder", _("Upload a folder..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), nullptr);
    acDropboxSettings = makeAction("acDropboxSettings", _("Postslot settings..."), {}, nullptr);
    acCalcFolderSize
        = makeAction("acCalcFolderSize", _("Calculate size"), QKeySequence(Qt::ALT | Qt::Key_Return), nullptr);
    // Without a caption, as it is put in no menu or tool bar here and is reached by its key.
    acToggleView = makeAction("acToggleView", QString(), QKeySequence(Qt::Key_F4), nullptr);
    amFiles->OnExecute(AcOpenWith, [this] { FApp->AcOpenWithExecute(); });
    amFiles->OnExecute(acWebAccess, [this] { client::acWebAccessExecute(*FApp, this); });
    amFiles->OnExecute(acDropboxSettings, [this] { client::acDropboxSettingsExecute(*FApp, this); });
    amFiles->OnExecute(AcDesktopShortcut, [this] { FApp->AcDesktopShortcutExecute(); });
    amFiles->OnExecute(acCalcFolderSize, [this] { FApp->Operations().acCalcFolderSizeExecute(); });
    amFiles->OnExecute(AcSearch, [this] { FApp->Views().AcSearchExecute(); });
    amFiles->OnExecute(acViewWebFilesInWB, [this] { acViewWebFilesInWBExecute(); });
    // Takes the opposite of the stored style: with LargeIcons true it asks for the details, with
    // false for the thumbnails. The refresh must come second, because a new style shows only with
    // the next listing; the same holds for the two style actions below.
    amFiles->OnExecute(acToggleView, [this] {
        SetListStyle(!Core().session.LargeIcons);
        FApp->Listing().AcRefreshDirExecute();
    });
    amFiles->OnExecute(AcRefreshDir, [this] { FApp->Listing().AcRefreshDirExecute(); });
    amFiles->OnExecute(AcParentDir, [this] { FApp->Listing().AcParentDirExecute(); });
    amFiles->OnExecute(AcHomeDir, [this] { FApp->Listing().AcHomeDirExecute(); });
    amFiles->OnExecute(AcThumbnails, [this] {
        SetListStyle(true);
        FApp->Listing().AcRefreshDirExecute();
    });
    amFiles->OnExecute(AcFilelistView, [this] {
        SetListStyle(false);
        FApp->Listing().AcRefreshDirExecute();
    });
    amFiles->OnExecute(acUploadFolder, [this] { FApp->acUploadFolderExecute(); });
    amFiles->OnExecute(AcContacts, [this] { AcContactsExecute(); });
    amFiles->SetOnUpdate([this] { amFilesUpdate(); });

    alViews = new foundation::ActionList(this);
    alViews->setObjectName(QStringLiteral("alViews"));
    // Makes the action without a picture and registers its handler with alViews in one step. It
    // captures by reference, which is fine because it is called only while this method runs.
    const auto viewAction
        = [&](const char* Name, const QString& Caption, const QKeySequence& Shortcut, std::function<void()> Handler) {
              QAction* action = makeAction(Name, Caption, Shortcut, nullptr);
              alViews->OnExecute(action, std::move(Handler));
              return action;
          };
    acWelcome = viewAction("acWelcome", QString(), {}, [this] { FApp->Views().acWelcomeExecute(); });
    acFiles = viewAction(
        "acFiles", QString(), QKeySequence(Qt::CTRL | Qt::Key_F1), [this] { FApp->Views().AcFilesExecute(); });
    acMail = viewAction(
        "acMail", QString(), QKeySequence(Qt::CTRL | Qt::Key_F2), [this] { FApp->Views().AcMailExecute(); });
    // Its button opens pmMobile instead.
    acMobile = viewAction("acMobile", QString(), {}, [] {});
    acWebFiles = viewAction("acWebFiles", _("Web Files"), QKeySequence(Qt::CTRL | Qt::Key_F3),
        [this] { FApp->Views().acWebFilesExecute(); });
    acBlog = viewAction(
        "acBlog", _("Blog"), QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { FApp->Views().AcBlogExecute(); });
    acVisitWebHome = viewAction(
        "acVisitWebHome", QString(), QKeySequence(Qt::CTRL | Qt::Key_F5), [this] { acVisitWebHomeExecute(); });
    acPlayer = viewAction(
        "acPlayer", QString(), QKeySequence(Qt::CTRL | Qt::Key_1), [this] { FApp->Main().Player().acPlayerExecute(); });
    acBackup = viewAction("acBackup", QString(), QKeySequence(Qt::CTRL | Qt::Key_2), [this] { acBackupExecute(); });
    acNewWindow
        = viewAction("acNewWindow", QString(), QKeySequence(Qt::CTRL | Qt::Key_3), [this] { acNewWindowExecute(); });
    acHelp = viewAction("acHelp", QString(), QKeySequence(Qt::CTRL | Qt::Key_4), [this] { acHelpExecute(); });
    // setShortcuts replaces the whole list, so Ctrl+4 is named again beside F1. The first entry
    // stays the one that shortcut() returns.
    acHelp->setShortcuts({ QKeySequence(Qt::CTRL | Qt::Key_4), QKeySequence(Qt::Key_F1) });
    acLogout
        = viewAction("acLogout", QString(), QKeySequence(Qt::CTRL | Qt::Key_5), [this] { FApp->acLogoutExecute(); });
    acShowVersionNumber = viewAction("acShowVersionNumber", QString(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_V),
        [this] { acShowVersionNumberExecute(); });
    alViews->SetOnUpdate([this] { alViewsUpdate(); });

    pmMobile = new QMenu(this);
    pmMobile->setObjectName(QStringLiteral("pmMobile"));
    pmMobile->setAccessibleName(_("Web Files / Blog"));
    pmMobile->addActions({ acWebFiles, acBlog, acVisitWebHome });
    // While the menu is open its own title button is the active one, whatever view is on show. The
    // hide handler below undoes both the flag and the mark, also when the menu closes without a
    // choice.
    connect(pmMobile, &QMenu::aboutToShow, this, [this] {
        MobileMenuOpen = true;
        FApp->ShowActiveButton(QStringLiteral("btnAppMobile"));
    });
    connect(pmMobile, &QMenu::aboutToHide, this, [this] {
        MobileMenuOpen = false;
        FApp->Views().ShowViewButton();
    });
}

// Works through a table, so the buttons are added in the order of its rows. A new button needs a
// row here and its name handled in DSFMouseDownEvent.
void TfrmMain::CreateTitleButtons()
{
    // Name is the button's name in the strip, and Picture the middle of a file name: "files" leads
    // to images/title-files.png.
    struct TitleButton
    {
        const char* Name;
        const char* Picture;
        QString Hint;
    };
    // The keys in the hints are plain text, not taken from the actions. When a shortcut in
    // CreateActions changes, its hint here has to change with it.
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
    DSF = new foundation::SkinObjects(Frame->TitleStrip());
    // The buttons' clicked signals are not connected here: a command starts from this event, with
    // the press and not the release of the mouse.
    connect(DSF, &foundation::SkinObjects::MouseDownEvent, this, &TfrmMain::DSFMouseDownEvent);
}

// Fills the menu in display order. The local helper either adopts an action from CreateActions or
// makes a new one, then records it by its id for FilesMenuAction; an id that is never passed to
// the helper stays null.
void TfrmMain::CreateFilesMenu()
{
    using namespace client;
    // Owned by lvFiles, yet it serves the thumbnails as well, through the connections at the end.
    pmFiles = new QMenu(lvFiles);
    pmFiles->setObjectName(QStringLiteral("pmFiles"));
    pmFiles->setAccessibleName(_("Files"));
    // An existing action keeps its own handler.
    const auto item = [this](FilesMenuItem Id, QAction* Existing, const char* Name, const QString& Caption,
                          const QKeySequence& Shortcut, std::function<void()> Handler) {
        // With an existing action the name, caption, shortcut and handler arguments are ignored,
        // which is why such calls pass them empty.
        QAction* action = Existing;
        if (!action) {
            action = new QAction(Caption, this);
            action->setObjectName(QLatin1String(Name));
            action->setShortcut(Shortcut);
            amFiles->OnExecute(action, std::move(Handler));
        }
        // The keys of the list's commands work in the list alone, where their rows are.
        if (!action->shortcut().isEmpty() && action != acUploadFolder) {
            // makeAction put existing actions on the window, and left there the narrower context
            // would still cover the window and all its children. After the move, Alt+Return of
            // acCalcFolderSize works only with the focus in a list. For a new action the removal
            // does nothing. acUploadFolder is left out and keeps Ctrl+Shift+U throughout the
            // window.
            removeAction(action);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // Both views get the action, since either may be the one on show and holding the
            // focus.
            lvFiles->addAction(action);
            lvThumbnails->addAction(action);
        }
        pmFiles->addAction(action);
        FFilesMenuItems[Id] = action;
        return action;
    };
    // Lets a lone key such as Qt::Key_F7 and a combination such as Ctrl+O be written the same way.
    const auto key = [](QKeyCombination Combination) { return QKeySequence(Combination); };
    miOpen = item(fmOpen, nullptr, "miOpen", _("Open"), key(Qt::CTRL | Qt::Key_O), [this] { FApp->miOpenClick(); });
    item(fmOpenWith, AcOpenWith, nullptr, {}, {}, {});
    miDownload = item(fmDownload, nullptr, "miDownload", _("Download to..."), key(Qt::CTRL | Qt::Key_D),
        [this] { FApp->miDownloadClick(); });
    miStreamFile = item(fmStreamFile, nullptr, "miStreamFile", _("Stream MP3 file(s)"), key(Qt::CTRL | Qt::Key_S),
        [this] { miStreamFileClick(); });
    miEnqueue = item(fmEnqueue, nullptr, "miEnqueue", _("Add MP3 file(s) to playlist"), key(Qt::ALT | Qt::Key_A),
        [this] { miEnqueueClick(); });
    miMailFilesTo = item(fmMailFilesTo, nullptr, "miMailFilesTo", _("E-mail a link to this file..."),
        key(Qt::CTRL | Qt::Key_M), [this] { client::miMailFilesToClick(*FApp, this); });
    miSharing
        = item(fmSharing, nullptr, "miSharing", _("Share..."), {}, [this] { client::miSharingClick(*FApp, this); });
    item(fmWebAccess, acWebAccess, nullptr, {}, {}, {});
    item(fmDropboxSettings, acDropboxSettings, nullptr, {}, {}, {});
    miSendSharingInfo = item(fmSendSharingInfo, nullptr, "miSendSharingInfo", _("E-mail login info for this folder..."),
        {}, [this] { client::miSendSharingInfoClick(*FApp, this); });
    item(fmCalcFolderSize, acCalcFolderSize, nullptr, {}, {}, {});
    pmFiles->addSeparator();
    miUpload = item(fmUpload, nullptr, "miUpload", _("Upload file(s)..."), key(Qt::CTRL | Qt::Key_U),
        [this] { FApp->miUploadClick(); });
    item(fmUploadFolder, acUploadFolder, nullptr, {}, {}, {});
    // Its key is AcRefreshDir's, which the window holds; the menu only shows it.
    miRefreshDir = item(fmRefreshDir, nullptr, "miRefreshDir",
        _("Refresh directory") + QLatin1Char('\t') + AcRefreshDir->shortcut().toString(QKeySequence::NativeText), {},
        [this] { AcRefreshDir->trigger(); });
    // enabledChanged reports only later changes, so the present state is copied once by hand
    // before connecting.
    miRefreshDir->setEnabled(AcRefreshDir->isEnabled());
    connect(AcRefreshDir, &QAction::enabledChanged, miRefreshDir, &QAction::setEnabled);
    miNewDirectory = item(fmNewDirectory, nullptr, "miNewDirectory", _("Make new directory"), key(Qt::Key_F7),
        [this] { FApp->Operations().miNewDirectoryClick(); });
    pmFiles->addSeparator();
    miCut = item(fmCut, nullptr, "miCut", _("Cut"), key(Qt::CTRL | Qt::Key_X), [this] { miCutClick(); });
    miCopy = item(fmCopy, nullptr, "miCopy", _("Copy"), key(Qt::CTRL | Qt::Key_C), [this] { miCopyClick(); });
    miPaste = item(fmPaste, nullptr, "miPaste", _("Paste"), key(Qt::CTRL | Qt::Key_V), [this] { miPasteClick(); });
    miSelectAll = item(fmSelectAll, nullptr, "miSelectAll", _("Select All"), key(Qt::CTRL | Qt::Key_A),
        [this] { FApp->Operations().miSelectAllClick(); });
    pmFiles->addSeparator();
    miDelete = item(fmDelete, nullptr, "miDelete", _("Delete"), key(Qt::Key_Delete),
        [this] { FApp->Operations().miDeleteClick(); });
    miRename = item(
        fmRename, nullptr, "miRename", _("Rename"), key(Qt::Key_F2), [this] { FApp->Operations().miRenameClick(); });
    // Added directly, without an id, so it is not among the items that FilesMenuAction returns.
    pmFiles->addAction(AcDesktopShortcut);

    for (QAbstractItemView* view :
        { static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(lvThumbnails) }) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& At) {
            // Must run before the popup, so that the menu opens with its items already decided for
            // the present selection.
            pmFilesPopup();
            // Scroll areas report this position relative to their viewport. Mapped through the
            // view itself, the menu would open too high by the height of the column header: 20
            // pixels off for a header of 20.
            pmFiles->popup(view->viewport()->mapToGlobal(At));
        });
    }
    // Qt hides the menu before the chosen item's command runs: the record goes only after that command.
    connect(pmFiles, &QMenu::aboutToHide, this, [this] {
        // The queued call waits until control is back in the event loop. It also runs when the
        // menu is closed without a choice, and is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { Core().files.SelectionList.clear(); }, Qt::QueuedConnection);
    });
    // The items' keys work without the menu being opened, so their states must be kept current all
    // the time. Both signals are needed: when the model is reset, the selection model clears
    // itself without emitting selectionChanged.
    connect(&FApp->FilesModel(), &QAbstractItemModel::modelReset, this, [this] { UpdateFilesMenu(); });
    connect(&FApp->Selection(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateFilesMenu(); });
}
