/*
 * Builds the mail editor's frame and moves text between its fields and a ComposeRun, which holds
 * the state of the download and the sending. LoadMessage empties the frame and either calls
 * ShowOriginal at once or starts a fetch, whose signals come back to OnReceive and
 * OriginalDownloaded. On the way out PrepareMessage turns the fields into an outgoing message, for
 * instance for SaveDraft. Key presses and drops on the fields pass through eventFilter first, and
 * ALUpdate decides which actions are enabled.
 */
#include "mail/LxMCWriteFrame.h"
#include "mail/ComposeRun.h"
#include "mail/LxMCWriteCore.h"
#include "mail/LxContacts.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageOpeners.h"
#include "foundation/ActionList.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxVendor.h"
#include "foundation/LxLabel.h"
#include "foundation/LxMessageDialog.h"
#include "foundation/LxStrUtils.h"
#include "foundation/LxSkinStatusbar.h"
#include "foundation/LxSkinToolbars.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QAbstractTextDocumentLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

void errorBox(QObject* Parent, const QString& Text, const QString& Arg1 = {})
{
    // Arg1 is meant for a %s in Text, so variable text such as a server's answer belongs there and
    // not in Text itself.
    foundation::DialogService::instance()->messageDialog(Parent, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, Arg1, {});
}

// A caption column and its field, as every header row of the editor has them.
QWidget* headerRow(QWidget* Parent, const char* Name, const QString& Caption, QWidget* Field)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(Caption, panel);
    label->setFixedWidth(52);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(label);
    // The layout makes the panel the field's parent. FitRecipientMemo depends on this: it resizes
    // the memo's parentWidget() to make the whole row grow.
    row->addWidget(Field, 1);
    return panel;
}

// What a drag from the contact list carries: the dragged contacts' addresses, one per line.
const QString kContactsFormat = QStringLiteral("application/x-orvan-mail-contacts");

// Replaces the list widget's own drag format with plain addresses, so a drop target needs no
// knowledge of the list's items. The addresses come from Qt::UserRole, where PopulateContacts puts
// them; the visible text is only the display name.
class ContactListBox : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return { kContactsFormat }; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override
    {
        QStringList addresses;
        for (const QListWidgetItem* item : Items)
            addresses << item->data(Qt::UserRole).toString();
        // Handed over to the drag that asked for it, which deletes it.
        auto* dragged = new QMimeData;
        dragged->setData(kContactsFormat, addresses.join(QLatin1Char('\n')).toUtf8());
        return dragged;
    }
};

// Adds one address per line, the form that CheckRecipients and PrepareMessage split on. Duplicates
// are not filtered: adding the same contact twice gives two lines.
void addRecipients(QPlainTextEdit* Memo, const QStringList& Addresses)
{
    for (const QString& address : Addresses) {
        if (Memo->toPlainText().isEmpty())
            Memo->setPlainText(address);
        else
            Memo->appendPlainText(address);
    }
}

QPlainTextEdit* recipientMemo(QWidget* Parent, const char* Name)
{
    auto* memo = new QPlainTextEdit(Parent);
    memo->setObjectName(QLatin1String(Name));
    memo->setTabChangesFocus(true);
    // One line high to begin with; from the first text change on, FitRecipientMemo sets the height
    // and the scroll bar.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() + 10);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

} // namespace

TLxFrameWrite::TLxFrameWrite(QWidget* Parent)
    : QWidget(Parent)
    , Run(std::make_unique<mail::ComposeRun>())
{
    setObjectName(QStringLiteral("fmWrite"));
    setAcceptDrops(true);
    // The actions have to come first: CreateComponents puts them on the toolbar, connects widgets
    // to them and reads their enabled state.
    CreateActions();
    CreateComponents();
    connect(Run.get(), &mail::ComposeRun::received, this, &TLxFrameWrite::OnReceive);
    connect(Run.get(), &mail::ComposeRun::fetched, this, &TLxFrameWrite::OriginalDownloaded);
    connect(Run.get(), &mail::ComposeRun::progress, this, &TLxFrameWrite::ShowSendProgress);
    connect(Run.get(), &mail::ComposeRun::recipientsRejected, this, &TLxFrameWrite::TellRejected);
    // The first pass sets the enabled states for an empty editor. It runs ALUpdate, which reads
    // the fields and writes to the status label, so it must stay after CreateComponents.
    ActionList->UpdateActions();
}

// The run goes first: a fetch it ends calls nothing of the frame.
TLxFrameWrite::~TLxFrameWrite() = default;

// This and the getters down to Original() ask the run each time. The frame keeps no copy of the
// state, so there is nothing to bring up to date when the run moves on.
quint8 TLxFrameWrite::Mode() const
{
    return Run->Mode();
}

bool TLxFrameWrite::Downloading() const
{
    return Run->Fetching();
}

bool TLxFrameWrite::Sending() const
{
    return Run->State() == mail::ComposeState::Sending;
}

bool TLxFrameWrite::Sent() const
{
    return Run->State() == mail::ComposeState::Sent;
}

qint64 TLxFrameWrite::BytesReceived() const
{
    return Run->BytesReceived();
}

TLxMessage* TLxFrameWrite::Original() const
{
    return Run->Original();
}

void TLxFrameWrite::Register()
{
    mail::SetWriteFrameFactory([](QWidget* Window) { return new TLxFrameWrite(Window); });
}

void TLxFrameWrite::CreateActions()
{
    ActionList = new foundation::ActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    const auto makeAction = [this](const char* Name, const QString& Caption, const QString& Hint,
                                const QKeySequence& Shortcut, std::function<void()> Handler) {
        return ActionList->AddAction(this, Name, Caption, Hint, Shortcut, std::move(Handler));
    };
    AcAttach = makeAction("AcAttach", _("Attach"), _("Attach file(s) to message"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] { AcAttachExecute(); });
    AcAttachRemove = makeAction("AcAttachRemove", _("Remove"), {}, QKeySequence(Qt::Key_Delete),
        [this] { AcAttachRemoveExecute(); });
    // Ctrl+A is taken by this action only while the attachment list has the focus, since ALUpdate
    // disables it otherwise. In the other fields the key reaches FieldKeyPress, which selects the
    // message text.
    AcAttachSelectAll = makeAction("AcAttachSelectAll", _("Select All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { LvAttach->selectAll(); });
    AcContactsToggle = makeAction("AcContactsToggle", _("Contacts"), _("Show/Hide contacts"),
        QKeySequence(Qt::Key_F4), [this] { AcContactsToggleExecute(); });
    // The flag separates the selected contacts (true) from everything the search has left in the
    // list (false). The "Found" action can therefore add contacts without any of them being
    // selected.
    AcContactsAddTo = makeAction("AcContactsAddTo", {}, {}, {}, [this] { AddContacts(FMoTo, true); });
    AcContactsAddCC = makeAction("AcContactsAddCC", {}, {}, {}, [this] { AddContacts(FMoCC, true); });
    AcContactsAddToFound = makeAction("AcContactsAddToFound", {}, {}, {}, [this] { AddContacts(FMoTo, false); });
    AcMemoSelectAll = makeAction("AcMemoSelectAll", {}, {}, {}, [this] { FMoMessage->selectAll(); });
    AcSend = makeAction("AcSend", _("Send"), _("Send message"), QKeySequence(Qt::CTRL | Qt::Key_Return),
        [this] { AcSendExecute(); });
    AcClose = makeAction("AcClose", _("Close"), {}, {}, [this] { window()->close(); });
    ActionList->SetOnUpdate([this] { ALUpdate(); });
}

void TLxFrameWrite::CreateComponents()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblTopStatus = new TLxLabel(this);
    lblTopStatus->setObjectName(QStringLiteral("lblTopStatus"));
    lblTopStatus->setTextFormat(Qt::PlainText);
    lblTopStatus->SetShowAccelChar(false);
    lblTopStatus->setText(Format(_("%s Mail Editor"), { VendorInfo().AppName }));
    column->addWidget(lblTopStatus);

    TB = new TLxSkinToolbar(this);
    TB->setObjectName(QStringLiteral("TB"));
    // The buttons show their captions alone: room kept for pictures they do not have would push the last ones
    // into the overflow menu of a window of the default width.
    TB->setIconSize(QSize(0, 0));
    TB->AddActionButtons({ AcContactsToggle, AcAttach, AcSend }, lblTopStatus);
    column->addWidget(TB);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    column->addWidget(Splitter1, 1);

    PnlContacts = new QWidget(Splitter1);
    PnlContacts->setObjectName(QStringLiteral("PnlContacts"));
    PnlContacts->setMinimumWidth(165);
    auto* contacts = new QVBoxLayout(PnlContacts);
    contacts->setContentsMargins(4, 4, 4, 4);
    contacts->addWidget(new QLabel(_("Contact List:"), PnlContacts));
    LBContacts = new ContactListBox(PnlContacts);
    LBContacts->setObjectName(QStringLiteral("LBContacts"));
    LBContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LBContacts->setSortingEnabled(true);
    LBContacts->setDragEnabled(true);
    connect(LBContacts, &QListWidget::itemSelectionChanged, ActionList, &foundation::ActionList::UpdateActions);
    // A double click first selects the row, so the action, which works on the selection, adds the
    // contact that was clicked.
    connect(LBContacts, &QListWidget::itemDoubleClicked, AcContactsAddTo, &QAction::trigger);
    contacts->addWidget(LBContacts, 1);
    contacts->addWidget(new QLabel(_("Search Contacts:"), PnlContacts));
    EdContactSearch = new QLineEdit(PnlContacts);
    EdContactSearch->setObjectName(QStringLiteral("EdContactSearch"));
    connect(EdContactSearch, &QLineEdit::textChanged, this, [this](const QString& Text) { PopulateContacts(Text); });
    // Enter adds all contacts found. The actions are brought up to date first, so that the test
    // below sees the present search text and list and not the state of an earlier update.
    connect(EdContactSearch, &QLineEdit::returnPressed, this, [this] {
        ActionList->UpdateActions();
        if (AcContactsAddToFound->isEnabled())
            AcContactsAddToFound->trigger();
    });
    contacts->addWidget(EdContactSearch);
    auto* buttons = new QHBoxLayout;
    const auto addButton = [this, buttons](const char* Name, const QString& Caption, QAction* Action) {
        auto* button = new QPushButton(Caption, PnlContacts);
        button->setObjectName(QLatin1String(Name));
        connect(button, &QPushButton::clicked, Action, &QAction::trigger);
        // The button follows its action from here on. The signal reports changes only, so the
        // present state is copied once by hand as well.
        connect(Action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        button->setEnabled(Action->isEnabled());
        buttons->addWidget(button);
    };
    addButton("BtnAddTo", _("To:"), AcContactsAddTo);
    addButton("BtnCCAdd", _("Cc:"), AcContactsAddCC);
    addButton("BtnContactsAddToFound", _("Found"), AcContactsAddToFound);
    contacts->addLayout(buttons);
    // Stays hidden until SetMailClientUser finds the panel switched on for the user, or the toggle
    // action shows it.
    PnlContacts->hide();

    auto* message = new QWidget(Splitter1);
    message->setObjectName(QStringLiteral("PnlMessage"));
    auto* fields = new QVBoxLayout(message);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    CbFrom = new QComboBox(message);
    CbFrom->setObjectName(QStringLiteral("CbFrom"));
    // The chosen sender is remembered by its text on the user, where FillFromList looks it up
    // again. FillFromList blocks this signal while it rebuilds the list.
    connect(CbFrom, &QComboBox::currentTextChanged, this, [this](const QString& Text) {
        if (MailClientUser)
            MailClientUser->LastId = Text;
    });
    fields->addWidget(headerRow(message, "PnlFrom", _("From:"), CbFrom));
    FMoTo = recipientMemo(message, "MoTo");
    PnlTo = headerRow(message, "PnlTo", _("To:"), FMoTo);
    fields->addWidget(PnlTo);
    FMoCC = recipientMemo(message, "MoCC");
    PnlCC = headerRow(message, "PnlCC", _("Cc:"), FMoCC);
    fields->addWidget(PnlCC);
    EdSubject = new QLineEdit(message);
    EdSubject->setObjectName(QStringLiteral("EdSubject"));
    fields->addWidget(headerRow(message, "PnlSubject", _("Subject:"), EdSubject));
    LvAttach = new QListWidget(message);
    LvAttach->setObjectName(QStringLiteral("LvAttach"));
    LvAttach->setViewMode(QListView::ListMode);
    LvAttach->setFlow(QListView::LeftToRight);
    LvAttach->setWrapping(true);
    LvAttach->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LvAttach->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvAttach->setFixedHeight(LvAttach->fontMetrics().lineSpacing() * 2 + 12);
    LvAttach->setContextMenuPolicy(Qt::ActionsContextMenu);
    LvAttach->addActions({ AcAttach, AcAttachRemove, AcAttachSelectAll });
    connect(LvAttach, &QListWidget::itemSelectionChanged, ActionList, &foundation::ActionList::UpdateActions);
    PnlAttach = headerRow(message, "PnlAttach", _("Attach:"), LvAttach);
    PnlAttach->hide();
    fields->addWidget(PnlAttach);
    FMoMessage = new QPlainTextEdit(message);
    FMoMessage->setObjectName(QStringLiteral("MoMessage"));
    FMoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fields->addWidget(FMoMessage, 1);
    // Fixes the order: contacts at index 0, message at index 1. The stretch factor below refers to
    // that index, so the message side takes the extra width when the window grows.
    Splitter1->addWidget(PnlContacts);
    Splitter1->addWidget(message);
    Splitter1->setStretchFactor(1, 1);

    // These filters are for key presses, which go to the widget with the focus. Drops on a
    // scrolling field arrive at its viewport instead, so the loops below install the filter there
    // too.
    for (QWidget* field : std::initializer_list<QWidget*> { CbFrom, EdSubject, LvAttach, FMoMessage, LBContacts })
        field->installEventFilter(this);
    // Contacts dragged from the list land in To or Cc by the row they are dropped on; files dropped on any field
    // are attached, as on the rest of the window.
    for (const auto& [panel, memo] : { std::pair { PnlTo, FMoTo }, std::pair { PnlCC, FMoCC } }) {
        // The row's panel, its caption label and the memo's viewport each receive drops of their
        // own. All three map to the same memo, so a contact may be dropped anywhere on the row.
        QList<QWidget*> targets { panel, memo->viewport() };
        for (QLabel* label : panel->findChildren<QLabel*>())
            targets << label;
        for (QWidget* target : targets) {
            target->setAcceptDrops(true);
            target->installEventFilter(this);
            ContactDropTargets.insert(target, memo);
        }
    }
    // EdSubject already has the filter from the key loop. Qt does not install the same filter
    // twice but moves it to the front, so eventFilter still sees each event once.
    for (QWidget* field : std::initializer_list<QWidget*> { FMoMessage->viewport(), LvAttach->viewport(), EdSubject }) {
        field->installEventFilter(this);
        FileDropTargets << field;
    }
    for (QPlainTextEdit* memo : { FMoTo, FMoCC }) {
        memo->installEventFilter(this);
        // Fires for text set by the program as well as for typing, which is why ShowOriginal
        // clears Modified as its last step.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            Modified = true;
            FitRecipientMemo(memo);
            ActionList->UpdateActions();
        });
    }
    connect(FMoMessage, &QPlainTextEdit::textChanged, this, [this] { Modified = true; });
    // textEdited reports only what the user types, so the subject set by ShowOriginal does not
    // count as a change.
    connect(EdSubject, &QLineEdit::textEdited, this, [this] { Modified = true; });

    StatusBar = new TLxSkinStatusbar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusTextLabel = new QLabel(StatusBar);
    StatusTextLabel->setObjectName(QStringLiteral("StatusText"));
    StatusTextLabel->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusTextLabel, 1);
    Gauge = new QProgressBar(StatusBar);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setFormat(QStringLiteral("%p%"));
    Gauge->setMaximumWidth(150);
    Gauge->hide();
    StatusBar->addPermanentWidget(Gauge);
    column->addWidget(StatusBar);
}

void TLxFrameWrite::SetMailClientUser(TLxMailClientUser* User)
{
    MailClientUser = User;
    // Must come before FillFromList, which takes the account's own sender text from the run.
    Run->SetMailClientUser(User);
    FillFromList();
    const bool visible = User && User->ContactsVisible;
    if (visible)
        PopulateContacts(QString());
    PnlContacts->setVisible(visible);
}

void TLxFrameWrite::FillFromList()
{
    // Clearing and refilling the box changes its current text. Without the blocker the handler
    // would overwrite LastId before the lookup at the end could use it.
    const QSignalBlocker quiet(CbFrom);
    CbFrom->clear();
    if (!MailClientUser)
        return;
    CbFrom->addItem(Run->FromText());
    const TLxOffsiteMailIdentityList& offsite = MailClientUser->OffsiteIdentities();
    for (int i = 0; i < offsite.Count(); ++i) {
        if (offsite.Items(i).Enabled)
            CbFrom->addItem(offsite.Items(i).FromText());
    }
    // findText answers -1 when the remembered sender is gone or disabled; max turns that into 0,
    // the account's own identity, which was added first.
    CbFrom->setCurrentIndex(std::max(0, CbFrom->findText(MailClientUser->LastId)));
}

void TLxFrameWrite::PopulateContacts(const QString& Filter)
{
    LBContacts->clear();
    TLxContacts* book = MailClientUser ? MailClientUser->Contacts() : nullptr;
    if (!book)
        return;
    book->SortDefault();
    // The search looks at the address, not at the display name the list shows, and ignores case.
    // An empty filter lets every contact through.
    const QString filter = Filter.toUpper();
    for (int i = 0; i < book->Count(); ++i) {
        const TLxContactRef& contact = book->Items(i);
        if (!filter.isEmpty() && !contact->Address().toUpper().contains(filter))
            continue;
        auto* item = new QListWidgetItem(contact->DisplayName(), LBContacts);
        item->setData(Qt::UserRole, contact->Address());
    }
    ActionList->UpdateActions();
}

void TLxFrameWrite::AddContacts(QPlainTextEdit* Memo, bool OnlySelected)
{
    QStringList addresses;
    // Walks the rows rather than using selectedItems(), so the addresses are added in the order in
    // which the list shows them.
    for (int i = 0; i < LBContacts->count(); ++i) {
        QListWidgetItem* item = LBContacts->item(i);
        if (!OnlySelected || item->isSelected())
            addresses << item->data(Qt::UserRole).toString();
    }
    addRecipients(Memo, addresses);
}

void TLxFrameWrite::AcContactsToggleExecute()
{
    if (!MailClientUser)
        return;
    // The choice is kept on the user and not in the frame, so the next editor opened for this user
    // starts the same way through SetMailClientUser.
    MailClientUser->ContactsVisible = !MailClientUser->ContactsVisible;
    if (!MailClientUser->ContactsVisible) {
        PnlContacts->hide();
        return;
    }
    PopulateContacts(QString());
    PnlContacts->show();
    EdContactSearch->setFocus();
}

void TLxFrameWrite::AcAttachExecute()
{
    QStringList files;
    foundation::DialogService* dialogs = foundation::DialogService::instance();
    // A cancelled dialog ends here, so the attachments and Modified stay as they were.
    if (!dialogs || !dialogs->chooseFiles(this, _("Attach"), _("Any file(s) (*)"), files))
        return;
    AddAttachmentFiles(files);
}

void TLxFrameWrite::AddAttachmentFiles(const QStringList& Files)
{
    QFileIconProvider icons;
    bool added = false;
    for (const QString& file : Files) {
        const QFileInfo info(file);
        // Only files can be attached; a folder dropped with them is passed over.
        if (!info.isFile())
            continue;
        AddAttachment({ info.fileName(), info.absoluteFilePath(), {} }, icons.icon(info));
        added = true;
    }
    if (added)
        Modified = true;
}

// Adds the row and the Attachments entry together, so that row i is always Attachments[i];
// AcAttachRemoveExecute relies on this, and the list must therefore stay unsorted. Modified is
// left to the caller, because parts taken over from an original are not a change by the user.
void TLxFrameWrite::AddAttachment(const TLxComposeAttachment& Attachment, const QIcon& Icon)
{
    auto* item = new QListWidgetItem(Icon, Attachment.Caption, LvAttach);
    item->setToolTip(Attachment.FilePath.isEmpty() ? Attachment.Caption : Attachment.FilePath);
    Attachments << Attachment;
    PnlAttach->show();
}

void TLxFrameWrite::AcAttachRemoveExecute()
{
    // Runs from the end so that a removal does not shift rows still to be visited. With rows 1 and
    // 2 of three selected, 2 goes first and then 1; counting upwards, removing 1 would turn row 2
    // into row 1 and skip it.
    for (int i = LvAttach->count() - 1; i >= 0; --i) {
        if (!LvAttach->item(i)->isSelected())
            continue;
        // takeItem gives up ownership of the item, so it has to be deleted here.
        delete LvAttach->takeItem(i);
        Attachments.removeAt(i);
        Modified = true;
    }
}

void TLxFrameWrite::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    // Attaching copies: a move would have the file manager delete the files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TLxFrameWrite::dropEvent(QDropEvent* event)
{
    QStringList files;
    // Links to something other than a local file are passed over; folders are sorted out later by
    // AddAttachmentFiles. FieldDropEvent also calls this for files dropped on a field.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    AddAttachmentFiles(files);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// True means the event is used up and the field never sees it; false lets the field handle it as
// usual. Drags and drops go to FieldDropEvent, keys are sorted out below, and other events take
// the default path.
bool TLxFrameWrite::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // The cast holds for all three types, since the drag enter and drag move events derive
        // from QDropEvent.
        return FieldDropEvent(Watched, static_cast<QDropEvent&>(*Event));
    case QEvent::KeyPress:
        break;
    default:
        return QWidget::eventFilter(Watched, Event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*Event);
    if (Watched == LBContacts) {
        // Return and the keypad's Enter add the selected contacts to To. The key is used up even
        // when the action is disabled; other keys go on to the list.
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
            return false;
        ActionList->UpdateActions();
        if (AcContactsAddTo->isEnabled())
            AcContactsAddTo->trigger();
        return true;
    }
    if (Watched == FMoTo || Watched == FMoCC) {
        const QString typed = key.text();
        // One address per line: a separator typed between two addresses starts the next line instead.
        if (typed.size() == 1 && IsRecipientSeparator(typed.at(0))) {
            // Replaces the typed character, and any selected text, with a line break. Keys without
            // text, such as the arrows, have an empty string and do not get here.
            static_cast<QPlainTextEdit*>(Watched)->insertPlainText(QStringLiteral("\n"));
            return true;
        }
    }
    if (Watched == FMoTo || Watched == FMoCC || Watched == FMoMessage || Watched == CbFrom || Watched == EdSubject
        || Watched == LvAttach)
        return FieldKeyPress(static_cast<QWidget*>(Watched), key);
    return QWidget::eventFilter(Watched, Event);
}

bool TLxFrameWrite::FieldDropEvent(QObject* Target, QDropEvent& Event)
{
    // Null for a widget that is not part of the To or Cc row. Contacts dropped on the subject are
    // therefore refused here, while files are still accepted through FileDropTargets. A drag that
    // is neither, such as plain text, returns false and is left to the field.
    QPlainTextEdit* memo = ContactDropTargets.value(Target);
    const QMimeData* dropped = Event.mimeData();
    const bool contacts = memo && dropped->hasFormat(kContactsFormat);
    const bool files = (memo || FileDropTargets.contains(Target)) && dropped->hasUrls();
    if (!contacts && !files)
        return false;
    // Always a copy: a move would take the contacts out of their list, or have a file manager delete the files.
    Event.setDropAction(Qt::CopyAction);
    Event.accept();
    // Entering and moving only need the acceptance above, which keeps the drop allowed; the data
    // is taken on the drop itself.
    if (Event.type() != QEvent::Drop)
        return true;
    if (contacts)
        addRecipients(memo, QString::fromUtf8(dropped->data(kContactsFormat)).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    else
        dropEvent(&Event);
    return true;
}

bool TLxFrameWrite::FieldKeyPress(QWidget* Field, const QKeyEvent& Key)
{
    // The keypad flag is masked out so that a key counts the same wherever it is on the keyboard.
    const Qt::KeyboardModifiers modifiers = Key.modifiers() & ~Qt::KeypadModifier;
    if (Key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // Escape during a download cancels only the download; the window stays open, and a later
        // Escape closes it.
        if (Downloading())
            AbortDownload();
        else
            window()->close();
        return true;
    }
    if (Key.key() == Qt::Key_F4 && modifiers == Qt::AltModifier) {
        window()->close();
        return true;
    }
    // Ctrl+A selects the whole text of the message from every field; the attachment list keeps its own.
    if (Key.key() == Qt::Key_A && modifiers == Qt::ControlModifier && Field != LvAttach) {
        AcMemoSelectAll->trigger();
        return true;
    }
    return false;
}

void TLxFrameWrite::FitRecipientMemo(QPlainTextEdit* Memo)
{
    // With a line spacing of 16, a frame of 1 and a document margin of 2, the margins come to 2 *
    // (1 + 2) + 4 = 10. Three lines then give 58 and a row of 62, and five lines give 90. Six
    // would need 106, which is over the limit, so the memo keeps the height it has and scrolls
    // instead.
    constexpr int MaxMemoHeight = 100;
    // The plain text layout counts lines, word-wrapped at the memo's width; the caret's empty last line is one too.
    const int lines = std::max(1, int(Memo->document()->documentLayout()->documentSize().height()));
    // Frame and document margin on both sides, and the room the plain text layout keeps below the last line.
    const int margins = 2 * (Memo->frameWidth() + int(Memo->document()->documentMargin())) + 4;
    const int height = lines * Memo->fontMetrics().lineSpacing() + margins;
    if (height <= MaxMemoHeight) {
        Memo->setFixedHeight(height);
        Memo->parentWidget()->setFixedHeight(height + 4);
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
}

bool TLxFrameWrite::CheckRecipients()
{
    // Leaves the status line to the download's own messages while one is running.
    if (Downloading())
        return true;
    const auto check = [](QPlainTextEdit* Memo) {
        const bool valid = RecipientLinesValid(Memo->toPlainText().split(QLatin1Char('\n')));
        QPalette colours = Memo->palette();
        const QColor wanted = valid ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red);
        // This runs at every update of the actions, so the palette is set only when the colour
        // really changes. Red marks a field with at least one line that is not accepted.
        if (colours.color(QPalette::Text) != wanted) {
            colours.setColor(QPalette::Text, wanted);
            Memo->setPalette(colours);
        }
        return valid;
    };
    // Both fields are checked before the results are combined; a short-circuit would leave Cc in
    // its old colour whenever To is wrong.
    ToValid = check(FMoTo);
    CcValid = check(FMoCC);
    const bool valid = ToValid && CcValid;
    // Any other status text is replaced here at the next update of the actions once no download is
    // running.
    ShowStatus(valid ? _("Ready") : _("Press Enter after each e-mail address."));
    return valid;
}

void TLxFrameWrite::ALUpdate()
{
    CheckRecipients();
    // Depends on the run alone: wrong recipients colour their field and change the status but do
    // not disable the action.
    AcSend->setEnabled(Run->Idle());
    // Delete and Ctrl+A are shortcuts of these two actions. Enabled without the focus test, they
    // would take those keys away from the text fields.
    const bool attachFocus = LvAttach->hasFocus();
    AcAttachRemove->setEnabled(attachFocus && !LvAttach->selectedItems().isEmpty());
    AcAttachSelectAll->setEnabled(attachFocus && LvAttach->count() > 0);
    const bool contactSelected = !LBContacts->selectedItems().isEmpty();
    AcContactsAddTo->setEnabled(contactSelected);
    AcContactsAddCC->setEnabled(contactSelected);
    AcContactsAddToFound->setEnabled(!EdContactSearch->text().isEmpty() && LBContacts->count() > 0);
}

QWidget* TLxFrameWrite::MoMessage()
{
    return FMoMessage;
}

bool TLxFrameWrite::OnParentCloseQueryEvent()
{
    // The send routine runs inside a socket call that the frame must outlive.
    if (Sending() || Run->State() == mail::ComposeState::AbortingDownload)
        return false;
    // A download ending during the question would fill the fields under it.
    if (Downloading())
        AbortDownload();
    // Nothing is asked when there is nothing to keep. An empty body together with an empty subject
    // counts as that, even if recipients or attachments have been entered.
    if (!Modified || Sent() || (FMoMessage->toPlainText().isEmpty() && EdSubject->text().isEmpty()))
        return true;
    const int answer = foundation::DialogService::instance()->messageDialog(this,
        _("Message not sent. Save as draft?"), MsgDlgType::Warning, { MsgDlgBtn::Yes, MsgDlgBtn::No }, {}, {});
    if (answer == foundation::mrNo)
        return true;
    // Yes closes the window only if the draft could be saved. An answer that is neither Yes nor No
    // keeps it open.
    return answer == foundation::mrYes && SaveDraft();
}

bool TLxFrameWrite::SaveDraft()
{
    // The result tells the caller whether the window may close. NotPrepared shows no box here
    // because PrepareMessage has already told the user why.
    switch (Run->SaveDraft(
        [this](TLxMessage& Outgoing, QString& Recipients) { return PrepareMessage(Outgoing, Recipients); })) {
    case mail::DraftOutcome::NotPrepared:
        return false;
    case mail::DraftOutcome::NotStored:
        errorBox(this, _("Could not save the message as a new draft!"));
        return false;
    case mail::DraftOutcome::OldDraftKept:
        // The new draft is stored at this point and only the old one remains beside it, so the
        // user is told but nothing is lost by closing.
        errorBox(this, _("Old draft could not be deleted!"));
        return true;
    case mail::DraftOutcome::Stored:
        break;
    }
    return true;
}

void TLxFrameWrite::OnParentClose()
{
    if (Downloading())
        AbortDownload();
}

void TLxFrameWrite::AcSetCoherentMarginExecute()
{
    // Text starts right at the field's edge, as in the header rows above and below.
    for (QPlainTextEdit* memo : { FMoTo, FMoCC }) {
        // FitRecipientMemo counts the document margin into the height, so the memo has to be
        // fitted again after the change.
        memo->document()->setDocumentMargin(2);
        FitRecipientMemo(memo);
    }
    EdSubject->setTextMargins(0, 0, 0, 0);
}

void TLxFrameWrite::LoadMessage(TLxMessage* Message, quint8 ComposeMode)
{
    // Comes before everything else: the test of Original() below and the mode read by ShowOriginal
    // refer to what the run holds now.
    Run->Load(Message, ComposeMode);
    InReplyTo.clear();
    References.clear();
    FMoMessage->clear();
    // The visible list and Attachments are emptied together, which keeps rows and entries matched
    // for AddAttachment.
    LvAttach->clear();
    Attachments.clear();
    PnlAttach->hide();
    Gauge->setValue(0);
    Gauge->show();
    // Without an original there is nothing to fetch. ShowOriginal then just hides the gauge, sets
    // the status and clears Modified, which emptying the message field may have set.
    if (!Original()) {
        ShowOriginal();
        return;
    }
    ShowStatus(_("Downloading message... (Press ESC to cancel)"));
    Run->FetchOriginal();
}

void TLxFrameWrite::OriginalDownloaded(bool Fetched, const QString& Result)
{
    if (Fetched) {
        ShowOriginal();
        return;
    }
    // Without the original's text a reply would lose its quote and a draft its body, which a new draft would then
    // replace on the server: the window goes.
    Gauge->hide();
    ShowStatus(_("Ready"));
    errorBox(this, _("Could not download the message!\\n%s"), Result);
    // Cleared before the close so that OnParentCloseQueryEvent finds nothing to save and does not
    // offer to keep an incomplete message as a draft.
    Modified = false;
    window()->close();
}

void TLxFrameWrite::OnReceive(qint64 Received, qint64 Size)
{
    ShowStatus(Format(_("Downloading message... Received %s."), { FormatByteSize(Received) }));
    Gauge->setValue(TransferPercent(Received, Size));
}

void TLxFrameWrite::AbortDownload()
{
    // Makes a call without a running download, or a second one while the first is still aborting,
    // do nothing. The wait cursor is then set once and restored once, as Qt stacks override
    // cursors and needs a restore for each.
    if (Run->State() != mail::ComposeState::Downloading)
        return;
    ShowStatus(_("Aborting download..."));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Run->AbortFetch();
    ShowStatus(_("Download aborted."));
    Gauge->hide();
    QGuiApplication::restoreOverrideCursor();
}

void TLxFrameWrite::ShowOriginal()
{
    ShowStatus(_("Ready"));
    Gauge->hide();
    const quint8 mode = Mode();
    // A new message skips the block, so its fields stay as they are; only the status, the gauge
    // and Modified are reset.
    if (TLxMessage* original = Original(); original && mode != cmNew) {
        const TLxOriginalContent content = CollectOriginalParts(*original, mode);
        QFileIconProvider icons;
        for (const TLxComposeAttachment& attachment : content.Attachments)
            AddAttachment(attachment, icons.icon(QFileIconProvider::File));
        const TLxComposeFields fields = ComposeFieldsFor(*original, mode, Run->FromText());
        QString body = OriginalBodyText(content);
        // Only a draft and the two kinds of reply bring recipients along. In other modes To and Cc
        // are left for the user to fill.
        if (mode == cmEditDraft || mode == cmReply || mode == cmReplyAll) {
            FMoTo->setPlainText(fields.To.join(QLatin1Char('\n')));
            FMoCC->setPlainText(fields.Cc.join(QLatin1Char('\n')));
        }
        EdSubject->setText(fields.Subject);
        InReplyTo = fields.InReplyTo;
        References = fields.References;
        // A draft's body is already the user's own text and comes back unchanged; in the other
        // modes the quote block goes in front of the original's text.
        if (mode != cmEditDraft)
            body.prepend(QuoteBlockText(*original));
        FMoMessage->setPlainText(body);
        // Puts the caret above the quoted text, where an answer is typed.
        FMoMessage->moveCursor(QTextCursor::Start);
    }
    // Has to stay last: filling To, Cc and the message above sets Modified through their
    // textChanged handlers, and an untouched message would otherwise ask to be saved on closing.
    Modified = false;
}

// Only reads the widgets and leaves building the message to PrepareOutgoingMessage, which fills
// Outgoing and Recipients. On failure it shows the reason itself, so a caller that gets false need
// not report it again.
bool TLxFrameWrite::PrepareMessage(TLxMessage& Outgoing, QString& Recipients)
{
    TLxOutgoingFields fields;
    fields.From = CbFrom->currentText();
    // Empty lines are kept by the split, and an empty field gives a single empty string, so the
    // lists may contain blanks.
    fields.To = FMoTo->toPlainText().split(QLatin1Char('\n'));
    fields.Cc = FMoCC->toPlainText().split(QLatin1Char('\n'));
    fields.Subject = EdSubject->text();
    fields.Body = FMoMessage->toPlainText();
    fields.Attachments = Attachments;
    // Taken from the original by ShowOriginal and emptied by LoadMessage, so a new message carries
    // neither.
    fields.InReplyTo = InReplyTo;
    fields.References = References;
    QString error;
    const bool prepared = PrepareOutgoingMessage(Outgoing, fields, Recipients, error, [this](int Number, int Count) {
        ShowStatus(Format(_("Adding attachment %d of %d..."), { Number, Count }));
    });
    // The reason is passed as the argument and not as the text, so that a percent sign in it is
    // not read as a placeholder.
    if (!prepared)
        errorBox(this, QStringLiteral("%s"), error);
    return prepared;
}

void TLxFrameWrite::ShowStatus(const QString& Text)
{
    // CheckRecipients calls this at every update of the actions, mostly with the same text; the
    // test spares the label needless work.
    if (StatusTextLabel->text() != Text)
        StatusTextLabel->setText(Text);
}

QString TLxFrameWrite::StatusText() const
{
    return StatusTextLabel->text();
}
