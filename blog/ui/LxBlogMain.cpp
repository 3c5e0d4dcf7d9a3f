/*
 * Builds the controls and actions of the blog page and carries commands and state between them and
 * FCore. Buttons, menu items, shortcuts, a double click and Enter in the table lead to an action,
 * whose handler in alBlog forwards to FCore. FCore answers through the BlogViewWindow overrides,
 * which read the selection, switch the controls, show the status or open a dialog. Enabled states
 * come back through alBlogUpdate. Showing the page only queues FormShow, so the load starts from
 * the event loop.
 */
#include "blog/ui/LxBlogMain.h"

#include "blog/BlogEntryModel.h"
#include "blog/LxBlog.h"
#include "blog/LxBlogEntry.h"
#include "blog/ui/LxBlogCommentsDlg.h"
#include "blog/ui/LxBlogEntryDlg.h"
#include "blog/ui/LxBlogSettingsDlg.h"
#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

// LVModel is declared before FCore, and FTitle before FSavedCaption, so what each initializer
// refers to is already constructed; reordering the members in the class would break that. In the
// body the actions come first because the buttons and the popup menu are built from their
// pointers, and ActionList and DefaultFocusControl are set once their objects exist.
TBlogView::TBlogView(TEmbeddedFormPanel* Panel, session::Session& Core, const QString& AppName,
    std::function<QString()> UrlWebBlog, std::shared_ptr<platform::Clock> Clock)
    : TLxView(Panel)
    , LVModel(new blog::BlogEntryModel(this))
    , FSession(Core)
    , FCore(Core, *this, *LVModel, std::move(UrlWebBlog), std::move(Clock))
    , FTitle(_("Blog"))
    , FSavedCaption(FTitle)
{
    setObjectName(QStringLiteral("BlogView"));
    setWindowTitle(Format(_("%s Blog"), { AppName }));
    CreateActions();
    CreateComponents();
    ActionList = alBlog;
    DefaultFocusControl = LV;
}

// FCore, a member, is destroyed before the base class deletes the child objects, so the model it
// was given outlives it.
TBlogView::~TBlogView() = default;

void TBlogView::CreateActions()
{
    alBlog = new foundation::ActionList(this);
    alBlog->setObjectName(QStringLiteral("alBlog"));
    // The handler is registered with alBlog instead of being connected to the action's signal, so
    // execution goes through the list that can be suspended. Adding the action to the view itself
    // makes its shortcut work without a menu being open.
    const auto makeAction = [this](const char* Name, const QString& Caption, const QString& Hint,
                                const QKeySequence& Shortcut, std::function<void()> Handler) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QLatin1String(Name));
        action->setToolTip(Hint);
        action->setShortcut(Shortcut);
        addAction(action);
        alBlog->OnExecute(action, std::move(Handler));
        return action;
    };
    AcEntryNew = makeAction("AcEntryNew", _("&New"), _("Create new blog entry"), QKeySequence(Qt::CTRL | Qt::Key_N),
        [this] { AcEntryNewExecute(); });
    AcEntryEdit = makeAction(
        "AcEntryEdit", _("&Edit"), _("Edit blog entry"), QKeySequence(Qt::Key_F2), [this] { AcEntryEditExecute(); });
    AcEntryCommentsEdit = makeAction("AcEntryCommentsEdit", _("&Comments"), _("Edit blog entry comments"), {},
        [this] { AcEntryCommentsEditExecute(); });
    AcBlogRefresh = makeAction("AcBlogRefresh", _("&Refresh"), _("Refresh blog entry list"), QKeySequence(Qt::Key_F5),
        [this] { AcBlogRefreshExecute(); });
    AcEntryDelete = makeAction("AcEntryDelete", _("&Delete"), _("Delete blog entry"), QKeySequence(Qt::Key_Delete),
        [this] { AcEntryDeleteExecute(); });
    AcBlogSettings
        = makeAction("AcBlogSettings", _("Settings"), _("Blog settings"), {}, [this] { AcBlogSettingsExecute(); });
    AcBlogView = makeAction("AcBlogView", _("&View"), _("View blog in web browser"), QKeySequence(Qt::Key_F6),
        [this] { AcBlogViewExecute(); });
    AcEntryPublish = makeAction("AcEntryPublish", _("Publish"), QString(), {}, [this] { AcEntryPublishExecute(); });
    AcEntryUnPublish
        = makeAction("AcEntryUnPublish", _("Unpublish"), QString(), {}, [this] { AcEntryUnPublishExecute(); });
    // Registered after the actions are made, since alBlogUpdate dereferences every one of them.
    alBlog->SetOnUpdate([this] { alBlogUpdate(); });
}

void TBlogView::CreateComponents()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblTopStatus = new TLxLabel(this);
    lblTopStatus->setObjectName(QStringLiteral("lblTopStatus"));
    // The skin draws the heading of the views by this name.
    lblTopStatus->setTextFormat(Qt::PlainText);
    lblTopStatus->SetShowAccelChar(false);
    lblTopStatus->setText(FTitle);
    column->addWidget(lblTopStatus);

    spToolbar = new TLxSkinToolbar(this);
    spToolbar->setObjectName(QStringLiteral("spToolbar"));
    spToolbar->setIconSize(QSize(16, 16));
    const auto addButton = [this](const char* Name, QAction* Action) {
        TLxSkinSpeedButton* button = spToolbar->AddButton(QLatin1String(Name), Action);
        // The filter reports the mouse entering and leaving, from which the heading shows the
        // button's hint.
        button->installEventFilter(this);
        return button;
    };
    btnNew = addButton("btnNew", AcEntryNew);
    btnEdit = addButton("btnEdit", AcEntryEdit);
    btnComments = addButton("btnComments", AcEntryCommentsEdit);
    btnRefresh = addButton("btnRefresh", AcBlogRefresh);
    btnDelete = addButton("btnDelete", AcEntryDelete);
    btnSettings = addButton("btnSettings", AcBlogSettings);
    btnView = addButton("btnView", AcBlogView);
    column->addWidget(spToolbar);

    LV = new QTableView(this);
    LV->setObjectName(QStringLiteral("LV"));
    LVModel->RowIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Must come before the header and selection lines below: the column settings need the model's
    // sections, and setModel gives the table a new selection model, which would leave an earlier
    // selectionChanged connection on the old one.
    LV->setModel(LVModel);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected at once; SelectedRows hands them all to FCore.
    LV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->setFrameShape(QFrame::NoFrame);
    LV->setShowGrid(false);
    LV->setWordWrap(false);
    LV->setIconSize(QSize(16, 16));
    LV->verticalHeader()->hide();
    LV->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = LV->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(blog::BlogEntryModel::colTitle, QHeaderView::Stretch);
    // Wide enough for their headings in any language: the skin's padding leaves no room for them at 75 and 70.
    header->setSectionResizeMode(blog::BlogEntryModel::colComments, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(blog::BlogEntryModel::colPublished, QHeaderView::ResizeToContents);
    header->resizeSection(blog::BlogEntryModel::colModified, 150);
    header->resizeSection(blog::BlogEntryModel::colSize, 75);
    connect(header, &QHeaderView::sectionClicked, this, [this](int Section) { LVColumnClick(Section); });
    // Triggers the action rather than calling the handler, so a double click takes the same path
    // through alBlog as the button and the menu.
    connect(LV, &QAbstractItemView::doubleClicked, this, [this] { AcEntryEdit->trigger(); });
    // What is allowed can depend on the selection, so the enabled states are worked out again as
    // soon as it changes.
    connect(LV->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { alBlog->UpdateActions(); });
    LV->installEventFilter(this);
    // The stretch of 1 gives the table all spare height; the label, tool bar and status bar have
    // none.
    column->addWidget(LV, 1);

    PM = new QMenu(this);
    PM->setObjectName(QStringLiteral("PM"));
    PM->addAction(AcEntryNew);
    PM->addSeparator();
    PM->addAction(AcEntryEdit);
    PM->addAction(AcEntryCommentsEdit);
    PM->addAction(AcEntryDelete);
    PM->addSeparator();
    PM->addAction(AcBlogRefresh);
    LV->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt reports this position in viewport coordinates, so it is mapped from the
    // viewport; mapping from LV would put the menu off by the height of the header. popup returns
    // at once and does not wait for a choice.
    connect(LV, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PM->popup(LV->viewport()->mapToGlobal(Position)); });

    SB = new TLxSkinStatusbar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    spStatusText = new QLabel(SB);
    spStatusText->setObjectName(QStringLiteral("spStatusText"));
    spStatusText->setTextFormat(Qt::PlainText);
    SB->addWidget(spStatusText, 1);
    column->addWidget(SB);
}

// Takes one snapshot of the states from FCore and copies it to the actions, so the rules stay in
// FCore. A new action needs a line here, or it keeps whatever state it had.
void TBlogView::alBlogUpdate()
{
    const blog::BlogActionStates states = FCore.alBlogUpdate();
    AcEntryNew->setEnabled(states.New);
    AcEntryEdit->setEnabled(states.Edit);
    AcEntryCommentsEdit->setEnabled(states.CommentsEdit);
    AcBlogRefresh->setEnabled(states.Refresh);
    AcEntryDelete->setEnabled(states.Delete);
    AcBlogSettings->setEnabled(states.Settings);
    AcBlogView->setEnabled(states.View);
    AcEntryPublish->setEnabled(states.Publish);
    AcEntryUnPublish->setEnabled(states.UnPublish);
}

// A disabled button leaves the heading as it is. The saved caption is taken from FTitle, not from
// the label, so a hint still on display cannot be saved as the title when the mouse passes from
// one button to the next.
void TBlogView::MouseEnterButton(QObject* Sender)
{
    auto* button = qobject_cast<TLxSkinSpeedButton*>(Sender);
    if (!button || !button->isEnabled())
        return;
    FSavedCaption = FTitle;
    lblTopStatus->setText(button->toolTip());
}

// Also runs on leaving a disabled button, whose entry changed nothing; FSavedCaption starts as the
// title, so the label simply gets the title again.
void TBlogView::MouseLeaveButton()
{
    lblTopStatus->setText(FSavedCaption);
}

bool TBlogView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == LV) {
        // Enter edits the selected entry, as the popup menu's Edit says.
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            // Covers both the main Return key and the keypad's Enter. Returning true keeps the key
            // from the table; with Edit disabled the key goes on to the table as usual.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AcEntryEdit->isEnabled()) {
                AcEntryEdit->trigger();
                return true;
            }
        }
        return false;
    }
    // The remaining watched objects are the tool bar buttons. Their events are only observed, and
    // the false below lets them through.
    if (Event->type() == QEvent::Enter)
        MouseEnterButton(Watched);
    else if (Event->type() == QEvent::Leave)
        MouseLeaveButton();
    return false;
}

void TBlogView::showEvent(QShowEvent* Event)
{
    TLxView::showEvent(Event);
    // A window restored by the desktop shows its view again without a view switch: no reload then.
    if (Event->spontaneous())
        return;
    // After the switch: the view manager resumes the actions once the view is visible, and a failed load must
    // leave them suspended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The view may have been hidden again between the queuing and this call, and then
            // nothing is loaded. With this as the context object, Qt drops the call if the view is
            // destroyed first.
            if (!isHidden())
                FormShow();
        },
        Qt::QueuedConnection);
}

// Ascending row numbers, empty without a selection. Qt promises no order for selectedRows, hence
// the sort: rows picked as 5, 1, 3 come back as 1, 3, 5. As the newest entry is on top, these are
// entries 4, 2 and 0 of six, so ascending rows mean descending entry indexes.
QList<int> TBlogView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : LV->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Qt disables the child controls along with the view. The actions are separate objects and keep
// their own enabled flags, which alBlogUpdate sets.
void TBlogView::SetViewEnabled(bool Enabled)
{
    setEnabled(Enabled);
}

void TBlogView::SetActionsSuspended(bool Suspended)
{
    // A hidden view's actions stay suspended until it is shown.
    alBlog->SetSuspended(Suspended || isHidden());
}

// Can be true right after SetActionsSuspended(false), namely when that was called on a hidden
// view; resuming has to be asked for again once it is shown.
bool TBlogView::ActionsSuspended() const
{
    return alBlog->Suspended();
}

void TBlogView::UpdateActions()
{
    alBlog->UpdateActions();
}

void TBlogView::ShowStatusText(const QString& Text)
{
    spStatusText->setText(Text);
}

// The dialogs are owned by the top-level window, not by this page. The result tells FCore whether
// the user saved.
bool TBlogView::EditEntry(TLxBlogEntry& Entry)
{
    return TDlgBlogEntry::Execute(Entry, window());
}

bool TBlogView::EditComments(TLxBlogCommentList& Comments)
{
    return TDlgComments::Execute(Comments, window());
}

// Execute loads the settings itself before the dialog opens. On true they hold the edited values,
// but nothing here has stored them.
bool TBlogView::EditSettings(TLxBlogSettings& Settings)
{
    return TDlgBlogSettings::Execute(Settings, window());
}
