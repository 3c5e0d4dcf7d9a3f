// The reading frame's actions and widgets, made once by its constructor, and the width of the header panel beside
// the attachments.
#include "mail/ui/LxMCReadFrame.h"

#include "mail/LxMailClientUser.h"
#include "mail/ReadRun.h"
#include "mail/ui/FrameTop.h"
#include "mail/ui/HtmlView.h"
#include "mail/ui/ReadAttachments.h"

#include "foundation/Format.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString productName()
{
    return VendorInfo().AppName;
}

} // namespace

// Must run before CreateComponents. The handlers capture the frame and read its members when
// triggered, so they may name widgets that are still null here, such as LvAttach.
void TLxFrameRead::CreateActions()
{
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    const auto makeAction = [this](const char* Name, const QString& Caption, const QString& Hint,
                                const QKeySequence& Shortcut, std::function<void()> Handler) {
        return ActionList->AddAction(this, Name, Caption, Hint, Shortcut, std::move(Handler));
    };
    AcNew = makeAction("AcNew", _("New Message"), _("Write new message"), QKeySequence(Qt::CTRL | Qt::Key_N),
        [this] { AcNewExecute(); });
    // The viewer also takes Alt+Left, Ctrl+Up and the Back key for this action, through
    // HVReadKeyDown.
    AcPrevious = makeAction("AcPrevious", _("Previous"), _("Read previous message"), QKeySequence(Qt::ALT | Qt::Key_Up),
        [this] { AcPreviousExecute(); });
    AcNext = makeAction(
        "AcNext", _("Next"), _("Read next message"), QKeySequence(Qt::ALT | Qt::Key_Down), [this] { AcNextExecute(); });
    AcReply = makeAction(
        "AcReply", _("Reply"), _("Reply to sender"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { AcReplyExecute(); });
    AcReplyAll = makeAction("AcReplyAll", _("Reply All"), _("Reply to all"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { AcReplyAllExecute(); });
    AcForward = makeAction("AcForward", _("Forward"), _("Forward message"), QKeySequence(Qt::CTRL | Qt::Key_F),
        [this] { AcForwardExecute(); });
    AcDelete = makeAction("AcDelete", _("Delete"), _("Delete message"), {}, [this] { AcDeleteExecute(); });
    // Escape serves both for leaving the window and for cancelling a download; there is no
    // separate cancel action.
    AcClose = makeAction(
        "AcClose", _("Close"), _("Close window"), QKeySequence(Qt::Key_Escape), [this] { AcCloseExecute(); });
    AcPrint = makeAction(
        "AcPrint", _("Print"), _("Print Message"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { AcPrintExecute(); });
    AcAttachmentsOpen = makeAction("AcAttachmentsOpen", _("Open"), {}, {}, [this] { AcAttachmentsOpenExecute(); });
    AcAttachmentsSaveAs
        = makeAction("AcAttachmentsSaveAs", _("Save As..."), {}, {}, [this] { AcAttachmentsSaveAsExecute(); });
    AcAttachmentsSaveAll
        = makeAction("AcAttachmentsSaveAll", _("Save All..."), {}, {}, [this] { AcAttachmentsSaveAllExecute(); });
    // Has no caption because it stands in no menu and exists for its key. It shares Ctrl+A with
    // AcBrowserSelectAll, which works because both are later narrowed to their own widget.
    AcAttachmentsSelectAll = makeAction(
        "AcAttachmentsSelectAll", {}, {}, QKeySequence(Qt::CTRL | Qt::Key_A), [this] { LvAttach->selectAll(); });
    AcBrowserCopy = makeAction(
        "AcBrowserCopy", _("&Copy"), {}, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { AcBrowserCopyExecute(); });
    AcBrowserSelectAll = makeAction("AcBrowserSelectAll", _("Select &All "), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { AcBrowserSelectAllExecute(); });
    AcBrowserShowImages
        = makeAction("AcBrowserShowImages", _("&Show Images"), {}, {}, [this] { AcBrowserShowImagesExecute(); });
    // From here on each UpdateActions ends in EventHandler, which uses the attachment list and the
    // viewer. It must therefore not be called before CreateComponents is through.
    ActionList->SetOnUpdate([this] { EventHandler(); });
}

// Builds the column from top to bottom: heading and toolbar, headers beside attachments, the
// notice on remote images, the viewer, the status bar. The order of the addWidget calls on the
// column is the order on screen.
void TLxFrameRead::CreateComponents()
{
    const mail::FrameTop frameTop = mail::MakeFrameTop(this, Format(_("%s Mail Viewer"), { productName() }),
        QStringLiteral("TB"), { AcNew, AcPrevious, AcNext, AcReply, AcReplyAll, AcForward, AcDelete, AcPrint });
    QVBoxLayout* column = frameTop.Column;
    lblTopStatus = frameTop.Heading;
    TB = frameTop.Toolbar;

    PnlTop = new QWidget(this);
    PnlTop->setObjectName(QStringLiteral("PnlTop"));
    auto* top = new QHBoxLayout(PnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    SpAttach = new QSplitter(Qt::Horizontal, PnlTop);
    SpAttach->setObjectName(QStringLiteral("SpAttach"));
    // Neither side can be dragged down to nothing, so the headers and a shown attachment list stay
    // reachable.
    SpAttach->setChildrenCollapsible(false);
    top->addWidget(SpAttach);

    PnlHeaders = new QWidget(SpAttach);
    PnlHeaders->setObjectName(QStringLiteral("PnlHeaders"));
    auto* headers = new QGridLayout(PnlHeaders);
    headers->setContentsMargins(6, 4, 6, 4);
    headers->setHorizontalSpacing(8);
    headers->setVerticalSpacing(2);
    // Makes one row, a bold caption and an empty value label, and returns the value label for
    // ShowMessage to fill.
    const auto addHeader = [&](int Row, const QString& Caption, const char* Name) {
        auto* caption = new QLabel(Caption, PnlHeaders);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        headers->addWidget(caption, Row, 0, Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QLabel(PnlHeaders);
        value->setObjectName(QLatin1String(Name));
        // The text comes from the message. Left to detect the format, a label would draw a subject
        // such as "<b>Hi</b>" as bold markup instead of showing it as written.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(1);
        // With the ignored width and the minimum of 1, a long subject is cut off. Its size hint
        // would otherwise push the splitter and the window wider.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headers->addWidget(value, Row, 1);
        return value;
    };
    LblSubjectV = addHeader(0, _("Subject:"), "LblSubjectV");
    LblFromV = addHeader(1, _("From:"), "LblFromV");
    LblToV = addHeader(2, _("To:"), "LblToV");
    LblDateV = addHeader(3, _("Date:"), "LblDateV");
    headers->setColumnStretch(1, 1);

    PnlAttach = new QWidget(SpAttach);
    PnlAttach->setObjectName(QStringLiteral("PnlAttach"));
    auto* attach = new QVBoxLayout(PnlAttach);
    attach->setContentsMargins(0, 0, 0, 0);
    LvAttach = new QListWidget(PnlAttach);
    LvAttach->setObjectName(QStringLiteral("LvAttach"));
    // Icon mode brings left-to-right flow and icons the user can move about; the flow and movement
    // set below replace both.
    LvAttach->setViewMode(QListView::IconMode);
    LvAttach->setFlow(QListView::TopToBottom);
    LvAttach->setWrapping(true);
    LvAttach->setResizeMode(QListView::Adjust);
    LvAttach->setMovement(QListView::Static);
    LvAttach->setIconSize(QSize(32, 32));
    // A cell is 60 high and its icon 32, which leaves at most 28 for the name, wrapped within a
    // width of 110.
    LvAttach->setGridSize(QSize(110, 60));
    LvAttach->setWordWrap(true);
    // Several attachments can be selected for dragging out, although Open and Save As are enabled
    // for exactly one.
    LvAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvAttach->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LvAttach->setContextMenuPolicy(Qt::CustomContextMenu);
    // Needs the list and the run to exist. It works on the run by reference, so it must go first:
    // FAttachments is declared after FRun and is therefore destroyed before it.
    FAttachments = std::make_unique<mail::ReadAttachments>(LvAttach, *FRun, this);
    connect(FAttachments.get(), &mail::ReadAttachments::Status, this, &TLxFrameRead::ShowStatus);
    attach->addWidget(LvAttach);
    // Ctrl+A selects the attachments in their list and the body in the viewer.
    removeAction(AcAttachmentsSelectAll);
    // Fires just while the list itself has the focus. With the default window-wide context, two
    // actions on Ctrl+A would be ambiguous and Qt would trigger neither.
    AcAttachmentsSelectAll->setShortcutContext(Qt::WidgetShortcut);
    LvAttach->addAction(AcAttachmentsSelectAll);
    // Fixes the places, headers 0 and attachments 1, on which the stretch factors and the sizes in
    // ShowAttachments rely.
    SpAttach->addWidget(PnlHeaders);
    SpAttach->addWidget(PnlAttach);
    // Width gained by the window goes to the attachments, and the headers keep the width the user
    // gave them.
    SpAttach->setStretchFactor(0, 0);
    SpAttach->setStretchFactor(1, 1);
    connect(SpAttach, &QSplitter::splitterMoved, this, [this] { SpAttachMoved(); });
    connect(LvAttach, &QListWidget::itemDoubleClicked, this, [this] { AcAttachmentsOpen->trigger(); });
    // Open and Save As depend on the number selected, so they follow at once instead of at the
    // next timer tick.
    connect(LvAttach, &QListWidget::itemSelectionChanged, this, [this] { ActionList->UpdateActions(); });
    // The panel is as high as the header lines; the attachments scroll within it.
    PnlTop->setFixedHeight(PnlHeaders->sizeHint().height());
    column->addWidget(PnlTop);

    PnlDisableImages = new QFrame(this);
    PnlDisableImages->setObjectName(QStringLiteral("PnlDisableImages"));
    // A plain child widget does not paint its background by itself; without this the colour set
    // below would not show.
    PnlDisableImages->setAutoFillBackground(true);
    QPalette info = PnlDisableImages->palette();
    // Background and text are taken as a pair from the tooltip colours, so they stay readable
    // together under a light or a dark palette.
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    PnlDisableImages->setPalette(info);
    auto* notice = new QHBoxLayout(PnlDisableImages);
    notice->setContentsMargins(6, 3, 6, 3);
    auto* lock = new QLabel(PnlDisableImages);
    lock->setObjectName(QStringLiteral("ImgLock"));
    lock->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    notice->addWidget(lock);
    LblImageDisabled = new QLabel(PnlDisableImages);
    LblImageDisabled->setObjectName(QStringLiteral("LblImageDisabled"));
    LblImageDisabled->setTextFormat(Qt::PlainText);
    LblImageDisabled->setText(Format(
        _("%s has disabled remote images in this message in order to protect your identity."), { productName() }));
    notice->addWidget(LblImageDisabled, 1);
    BtnShowImages = new QPushButton(AcBrowserShowImages->text(), PnlDisableImages);
    BtnShowImages->setObjectName(QStringLiteral("BtnShowImages"));
    // The button goes through the action, so there is one path to AcBrowserShowImagesExecute.
    connect(BtnShowImages, &QPushButton::clicked, AcBrowserShowImages, &QAction::trigger);
    notice->addWidget(BtnShowImages);
    PnlDisableImages->hide();
    column->addWidget(PnlDisableImages);

    CreateViewer(column);

    StatusBar = new TLxSkinStatusbar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    // The status line also shows link addresses out of the message, which must appear literally
    // and not as markup.
    StatusText->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusText, 1);
    Gauge = new QProgressBar(StatusBar);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    // The run's percentage is set as the value directly, with no scaling.
    Gauge->setRange(0, 100);
    Gauge->setTextVisible(true);
    Gauge->setMaximumWidth(160);
    Gauge->hide();
    // Permanent widgets stand at the right end and are not covered by the bar's temporary
    // messages.
    StatusBar->addPermanentWidget(Gauge);
    column->addWidget(StatusBar);

    PMAttachments = new QMenu(this);
    PMAttachments->setObjectName(QStringLiteral("PMAttachments"));
    PMAttachments->addAction(AcAttachmentsOpen);
    PMAttachments->addAction(AcAttachmentsSaveAs);
    PMAttachments->addAction(AcAttachmentsSaveAll);
    // A scroll area reports the position relative to its viewport, so the viewport does the
    // mapping. Mapped from the list itself, the menu would be off by the frame's width.
    connect(LvAttach, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PMAttachments->popup(LvAttach->viewport()->mapToGlobal(Position)); });

    // No message is shown yet, so the headers start with the full width; WalkParts brings the
    // panel back when there are attachments.
    ShowAttachments(false);
}

// Shown, the headers get the user's width, or 350 without a user, and the attachments the rest: a
// splitter 1000 wide gives 350 and 650. One 300 wide would leave -50, which is raised to 1.
// Hidden, the headers ask for a whole screen's width, or 4096 without a screen, and the splitter
// fits that to the room it has.
void TLxFrameRead::ShowAttachments(bool Show)
{
    PnlAttach->setVisible(Show);
    if (Show) {
        const int width = FMailClientUser ? FMailClientUser->HeadersPanelWidth : 350;
        SpAttach->setSizes({ width, std::max(1, SpAttach->width() - width) });
    } else {
        // The local name hides the method of the same name, hence the explicit this.
        const QScreen* screen = this->screen();
        SpAttach->setSizes({ screen ? screen->geometry().width() : 4096, 0 });
    }
}

// Remembers the width for the next ShowAttachments. While the panel is hidden the headers fill the
// whole splitter, and storing that would lose the width the user chose.
void TLxFrameRead::SpAttachMoved()
{
    if (FMailClientUser && PnlAttach->isVisible())
        FMailClientUser->HeadersPanelWidth = PnlHeaders->width();
}

void TLxFrameRead::CreateViewer(QVBoxLayout* Column)
{
    FViewer = new mail::HtmlView(this);
    FViewer->setObjectName(QStringLiteral("HVRead"));
    // Set before a body is loaded, as the view asks for pictures while it shows one.
    FViewer->SetPictureResolver([this](const QString& Address) { return HVReadImageRequest(Address); });
    connect(FViewer, &mail::HtmlView::HotSpotClicked, this,
        [this](const QString& Address) { HVReadHotSpotClick(Address); });
    // Puts the link's address in the status line, so its target can be read before it is clicked.
    connect(FViewer, &mail::HtmlView::HotSpotCovered, this, [this](const QString& Address) { ShowStatus(Address); });
    // The only stretch in this file's rows of the column, so the viewer takes the height the
    // others leave.
    Column->addWidget(FViewer, 1);
    // Taken off the frame and bound to the viewer, so Ctrl+C and Ctrl+A act on the body just when
    // the viewer has the focus. This leaves Ctrl+A free for the attachment list.
    for (QAction* action : { AcBrowserCopy, AcBrowserSelectAll }) {
        removeAction(action);
        action->setShortcutContext(Qt::WidgetShortcut);
        FViewer->addAction(action);
    }
    // Lets the frame see the viewer's key presses first; those that HVReadKeyDown does not claim
    // go on to the viewer.
    FViewer->installEventFilter(this);
    PmBrowser = new QMenu(this);
    PmBrowser->setObjectName(QStringLiteral("PmBrowser"));
    PmBrowser->addAction(AcBrowserCopy);
    PmBrowser->addAction(AcBrowserSelectAll);
    // Replaces the viewer's own context menu by the one with these two actions, whose enabled
    // states EventHandler keeps.
    FViewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FViewer, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& Position) { PmBrowser->popup(FViewer->mapToGlobal(Position)); });
}
