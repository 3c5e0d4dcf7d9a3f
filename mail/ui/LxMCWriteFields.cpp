// The compose frame's widgets and what they take: its actions, header rows, contact list and attachment list, the
// keys typed into its fields, and the contacts and files dropped on them.
#include "mail/ui/LxMCWriteFrame.h"

#include "mail/ui/FrameTop.h"

#include "foundation/Format.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinStatusbar.h"
#include "foundation/ui/LxSkinToolbars.h"
#include "mail/ComposeFields.h"
#include "mail/LxMailClientUser.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// A caption column and its field, as every header row of the editor has them.
QWidget* headerRow(QWidget* Parent, const char* Name, const QString& Caption, QWidget* Field)
{
    auto* panel = new QWidget(Parent);
    panel->setObjectName(QLatin1String(Name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(Caption, panel);
    // The fixed caption width makes the fields of all rows start at the same distance from the
    // left.
    label->setFixedWidth(52);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(label);
    // The layout makes the panel the field's parent. FitRecipientMemo relies on this when it
    // resizes a memo's parent together with the memo. The stretch of 1 gives the field all the
    // width the caption leaves.
    row->addWidget(Field, 1);
    return panel;
}

// What a drag from the contact list carries: the dragged contacts' addresses, one per line.
const QString kContactsFormat = QStringLiteral("application/x-orvan-mail-contacts");

// A contact list whose drags carry addresses in the format above instead of the list widget's own
// item data, so that a drop target can recognise them.
class ContactListBox : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return { kContactsFormat }; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override
    {
        QStringList addresses;
        // The address comes from the item's user data and not from its visible text, so the two
        // may differ.
        for (const QListWidgetItem* item : Items)
            addresses << item->data(Qt::UserRole).toString();
        auto* dragged = new QMimeData;
        // FieldDropEvent decodes this as UTF-8 and splits it at the same line feed; both places
        // have to change together.
        dragged->setData(kContactsFormat, addresses.join(QLatin1Char('\n')).toUtf8());
        return dragged;
    }
};

// Adds each address on a line of its own: an empty memo given "a" and "b" first holds "a", then
// "a" and "b" on two lines. Addresses already present are not looked for, so adding one twice
// lists it twice. An empty list leaves the memo untouched.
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
    // Tab moves on to the next field instead of putting a tab character into the address list.
    memo->setTabChangesFocus(true);
    // Room for one line to begin with; FitRecipientMemo takes over at the first text change.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() + 10);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

} // namespace

// Has to run before CreateComponents, which puts some of these actions on the toolbar and connects
// widgets to others and to ActionList. The handlers may still name widgets that do not exist yet,
// because they read the members only when triggered.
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
    AcAttachRemove = makeAction(
        "AcAttachRemove", _("Remove"), {}, QKeySequence(Qt::Key_Delete), [this] { AcAttachRemoveExecute(); });
    AcAttachSelectAll = makeAction("AcAttachSelectAll", _("Select All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { LvAttach->selectAll(); });
    AcContactsToggle = makeAction("AcContactsToggle", _("Contacts"), _("Show/Hide contacts"), QKeySequence(Qt::Key_F4),
        [this] { AcContactsToggleExecute(); });
    // These actions have neither caption nor shortcut. They are triggered by the contact buttons,
    // a double click, the Enter key or, for AcMemoSelectAll, by FieldKeyPress.
    AcContactsAddTo = makeAction("AcContactsAddTo", {}, {}, {}, [this] { AddContacts(FMoTo, true); });
    AcContactsAddCC = makeAction("AcContactsAddCC", {}, {}, {}, [this] { AddContacts(FMoCC, true); });
    // Passing false takes every contact the list currently holds, selected or not.
    AcContactsAddToFound = makeAction("AcContactsAddToFound", {}, {}, {}, [this] { AddContacts(FMoTo, false); });
    AcMemoSelectAll = makeAction("AcMemoSelectAll", {}, {}, {}, [this] { FMoMessage->selectAll(); });
    AcSend = makeAction(
        "AcSend", _("Send"), _("Send message"), QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { AcSendExecute(); });
    // Closes the top-level window that holds this frame, not just the frame.
    AcClose = makeAction("AcClose", _("Close"), {}, {}, [this] { window()->close(); });
    ActionList->SetOnUpdate([this] { ALUpdate(); });
}

// Builds the widgets from top to bottom, then installs the event filters and drop targets, which
// need those widgets to exist. CreateActions must have run.
void TLxFrameWrite::CreateComponents()
{
    const mail::FrameTop frameTop = mail::MakeFrameTop(this, Format(_("%s Mail Editor"), { VendorInfo().AppName }),
        QStringLiteral("TB"), { AcContactsToggle, AcAttach, AcSend });
    QVBoxLayout* column = frameTop.Column;
    lblTopStatus = frameTop.Heading;
    TB = frameTop.Toolbar;

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Dragging the splitter cannot shrink the contact panel to nothing.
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
    connect(LBContacts, &QListWidget::itemDoubleClicked, AcContactsAddTo, &QAction::trigger);
    contacts->addWidget(LBContacts, 1);
    contacts->addWidget(new QLabel(_("Search Contacts:"), PnlContacts));
    EdContactSearch = new QLineEdit(PnlContacts);
    EdContactSearch->setObjectName(QStringLiteral("EdContactSearch"));
    connect(EdContactSearch, &QLineEdit::textChanged, this, [this](const QString& Text) { PopulateContacts(Text); });
    // Enter in the search field adds all contacts in the list to To. The actions are updated first
    // so that the enabled state matches the list as the last keystroke left it.
    connect(EdContactSearch, &QLineEdit::returnPressed, this, [this] {
        ActionList->UpdateActions();
        if (AcContactsAddToFound->isEnabled())
            AcContactsAddToFound->trigger();
    });
    contacts->addWidget(EdContactSearch);
    auto* buttons = new QHBoxLayout;
    // Ties a button to an action: a click triggers it, and the button follows its enabled state.
    // That state is also copied once at the start, because enabledChanged reports only later
    // changes.
    const auto addButton = [this, buttons](const char* Name, const QString& Caption, QAction* Action) {
        auto* button = new QPushButton(Caption, PnlContacts);
        button->setObjectName(QLatin1String(Name));
        connect(button, &QPushButton::clicked, Action, &QAction::trigger);
        connect(Action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        button->setEnabled(Action->isEnabled());
        buttons->addWidget(button);
    };
    addButton("BtnAddTo", _("To:"), AcContactsAddTo);
    addButton("BtnCCAdd", _("Cc:"), AcContactsAddCC);
    addButton("BtnContactsAddToFound", _("Found"), AcContactsAddToFound);
    contacts->addLayout(buttons);
    PnlContacts->hide();

    auto* message = new QWidget(Splitter1);
    message->setObjectName(QStringLiteral("PnlMessage"));
    auto* fields = new QVBoxLayout(message);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    CbFrom = new QComboBox(message);
    CbFrom->setObjectName(QStringLiteral("CbFrom"));
    // This signal also fires when code fills the box or changes its selection, so LastId follows
    // those changes too whenever MailClientUser is set.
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
    // Shows two rows of attachments.
    LvAttach->setFixedHeight(LvAttach->fontMetrics().lineSpacing() * 2 + 12);
    LvAttach->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With this context menu policy, the widget's own actions form its context menu, in the order
    // given here.
    LvAttach->addActions({ AcAttach, AcAttachRemove, AcAttachSelectAll });
    connect(LvAttach, &QListWidget::itemSelectionChanged, ActionList, &foundation::ActionList::UpdateActions);
    PnlAttach = headerRow(message, "PnlAttach", _("Attach:"), LvAttach);
    PnlAttach->hide();
    fields->addWidget(PnlAttach);
    FMoMessage = new QPlainTextEdit(message);
    FMoMessage->setObjectName(QStringLiteral("MoMessage"));
    FMoMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fields->addWidget(FMoMessage, 1);
    Splitter1->addWidget(PnlContacts);
    Splitter1->addWidget(message);
    // Index 1 is the message side, so it takes the extra width when the window grows.
    Splitter1->setStretchFactor(1, 1);

    for (QWidget* field : std::initializer_list<QWidget*> { CbFrom, EdSubject, LvAttach, FMoMessage, LBContacts })
        field->installEventFilter(this);
    // Contacts dragged from the list land in To or Cc by the row they are dropped on; files dropped on any field
    // are attached, as on the rest of the window.
    for (const auto& [panel, memo] : { std::pair { PnlTo, FMoTo }, std::pair { PnlCC, FMoCC } }) {
        // A text edit receives drops on its viewport and key presses on itself. That is why the
        // viewport is registered here, while the memo gets its own filter further down.
        QList<QWidget*> targets { panel, memo->viewport() };
        for (QLabel* label : panel->findChildren<QLabel*>())
            targets << label;
        for (QWidget* target : targets) {
            target->setAcceptDrops(true);
            target->installEventFilter(this);
            // The map tells FieldDropEvent which memo belongs to the widget under the pointer, so
            // dropping on the caption "Cc:" works like dropping on the field.
            ContactDropTargets.insert(target, memo);
        }
    }
    // EdSubject already has this filter from the first loop; Qt keeps a single installation per
    // filter object, so its events still arrive once.
    for (QWidget* field : std::initializer_list<QWidget*> { FMoMessage->viewport(), LvAttach->viewport(), EdSubject }) {
        field->installEventFilter(this);
        FileDropTargets << field;
    }
    for (QPlainTextEdit* memo : { FMoTo, FMoCC }) {
        memo->installEventFilter(this);
        // textChanged also fires for text set by code, so contacts added by button or drop mark
        // the message as modified and resize the memo just as typing does.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            Modified = true;
            FitRecipientMemo(memo);
            ActionList->UpdateActions();
        });
    }
    connect(FMoMessage, &QPlainTextEdit::textChanged, this, [this] { Modified = true; });
    // textEdited fires only for the user's edits, so a subject set by code does not mark the
    // message as modified.
    connect(EdSubject, &QLineEdit::textEdited, this, [this] { Modified = true; });

    StatusBar = new TLxSkinStatusbar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusTextLabel = new QLabel(StatusBar);
    StatusTextLabel->setObjectName(QStringLiteral("StatusText"));
    // Keeps Qt from reading markup in a status text: "<b>" is shown as it stands.
    StatusTextLabel->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusTextLabel, 1);
    Gauge = new QProgressBar(StatusBar);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    // Shows the percentage done; at 40 of 100 it reads "40%".
    Gauge->setFormat(QStringLiteral("%p%"));
    Gauge->setMaximumWidth(150);
    Gauge->hide();
    StatusBar->addPermanentWidget(Gauge);
    column->addWidget(StatusBar);
}

void TLxFrameWrite::AddContacts(QPlainTextEdit* Memo, bool OnlySelected)
{
    QStringList addresses;
    // Walks the list from top to bottom, so the addresses are added in list order, not in the
    // order they were selected.
    for (int i = 0; i < LBContacts->count(); ++i) {
        QListWidgetItem* item = LBContacts->item(i);
        if (!OnlySelected || item->isSelected())
            addresses << item->data(Qt::UserRole).toString();
    }
    addRecipients(Memo, addresses);
}

void TLxFrameWrite::dragEnterEvent(QDragEnterEvent* event)
{
    // Without URLs the drag is left unaccepted, and no drop follows on the frame itself.
    if (!event->mimeData()->hasUrls())
        return;
    // Attaching copies: a move would have the file manager delete the files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TLxFrameWrite::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        // A web link passes the test in dragEnterEvent as well, since that asks only for URLs. It
        // is left out here, so the list passed on can be empty.
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    AddAttachmentFiles(files);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Sees the events of the watched fields before they do. Returning true ends the handling here;
// returning false passes the event on to the field.
bool TLxFrameWrite::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Drag enter and drag move events derive from QDropEvent, so the one cast fits all three
        // types.
        return FieldDropEvent(Watched, static_cast<QDropEvent&>(*Event));
    case QEvent::KeyPress:
        break;
    default:
        return QWidget::eventFilter(Watched, Event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*Event);
    if (Watched == LBContacts) {
        if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
            return false;
        // Refreshes the enabled state before it is tested. Enter is consumed even when nothing can
        // be added; other keys go to the list for moving and searching.
        ActionList->UpdateActions();
        if (AcContactsAddTo->isEnabled())
            AcContactsAddTo->trigger();
        return true;
    }
    if (Watched == FMoTo || Watched == FMoCC) {
        const QString typed = key.text();
        // One address per line: a separator typed between two addresses starts the next line instead.
        if (typed.size() == 1 && mail::IsRecipientSeparator(typed.at(0))) {
            // The line break replaces the typed character, which never reaches the memo because
            // the event ends here.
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
    // Null for a target that is not part of the To or Cc row; contacts are then refused, while
    // files may still be taken.
    QPlainTextEdit* memo = ContactDropTargets.value(Target);
    const QMimeData* dropped = Event.mimeData();
    const bool contacts = memo && dropped->hasFormat(kContactsFormat);
    const bool files = (memo || FileDropTargets.contains(Target)) && dropped->hasUrls();
    // Anything else, such as plain text dragged into the message, is left to the field's own
    // handling.
    if (!contacts && !files)
        return false;
    // Always a copy: a move would take the contacts out of their list, or have a file manager delete the files.
    Event.setDropAction(Qt::CopyAction);
    Event.accept();
    // Drag enter and move only need the acceptance above; the data is used at the drop. Returning
    // true keeps a text field from answering the event with its own rules.
    if (Event.type() != QEvent::Drop)
        return true;
    // Contacts go to the memo of the row. Files take the same path as those dropped on the frame,
    // so on the To row they are attached too, not entered as text.
    if (contacts)
        addRecipients(
            memo, QString::fromUtf8(dropped->data(kContactsFormat)).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    else
        dropEvent(&Event);
    return true;
}

// Handles the keys that act alike in all fields and returns true when it used one.
bool TLxFrameWrite::FieldKeyPress(QWidget* Field, const QKeyEvent& Key)
{
    // The comparisons below are exact, so Ctrl+Shift+A does not count as Ctrl+A. The keypad flag
    // is removed because it would make them fail.
    const Qt::KeyboardModifiers modifiers = Key.modifiers() & ~Qt::KeypadModifier;
    if (Key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // During a download Esc only aborts it and the window stays open.
        if (Downloading())
            AbortDownload();
        else
            window()->close();
        return true;
    }
    // F4 without Alt is not taken here; it is the shortcut of AcContactsToggle.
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
    constexpr int MaxMemoHeight = 100;
    // The plain text layout counts lines, word-wrapped at the memo's width; the caret's empty last line is one too.
    const int lines = std::max(1, int(Memo->document()->documentLayout()->documentSize().height()));
    // Frame and document margin on both sides, and the room the plain text layout keeps below the last line.
    const int margins = 2 * (Memo->frameWidth() + int(Memo->document()->documentMargin())) + 4;
    // With a line spacing of 16, a frame of 1 and a document margin of 4, the margins come to 14.
    // Two lines then need 46 and five need 94, which fits; six would need 110, which is over the
    // limit.
    const int height = lines * Memo->fontMetrics().lineSpacing() + margins;
    if (height <= MaxMemoHeight) {
        Memo->setFixedHeight(height);
        // The extra 4 are the row's top and bottom margins of 2 each, as headerRow sets them.
        Memo->parentWidget()->setFixedHeight(height + 4);
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // Past the limit the memo keeps the height it has, and the scroll bar gives access to the
        // remaining lines.
        Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
}

void TLxFrameWrite::AcSetCoherentMarginExecute()
{
    // Text starts right at the field's edge, as in the header rows above and below.
    for (QPlainTextEdit* memo : { FMoTo, FMoCC }) {
        // The document margin is part of the height calculation, so each memo is fitted again
        // right after the change.
        memo->document()->setDocumentMargin(2);
        FitRecipientMemo(memo);
    }
    EdSubject->setTextMargins(0, 0, 0, 0);
}
