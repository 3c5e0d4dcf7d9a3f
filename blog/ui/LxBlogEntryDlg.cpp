/*
 * Edits one blog entry, with its title, body, published flag and pictures, in a modal dialog built
 * around the copy Working. Execute fills the fields and the copy, DetailsChange carries each edit
 * of a field into it, and Save assigns it back to the caller's entry. Pictures are uploaded and
 * deleted on the server at once, without waiting for Save. While such a call runs, a depth counter
 * holds back any request to close, and CloseWhenAsked carries it out afterwards. ALUpdate derives
 * buttons, title colour and status from the fields, the busy flag and the selection.
 */
#include "blog/ui/LxBlogEntryDlg.h"

#include "blog/LxBlogPicture.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The letter icons of the bold, italic and underline buttons.
QIcon letterIcon(const QString& Letter, const QFont& Font)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the letter is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(Font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, Letter);
    return QIcon(pixmap);
}

QLabel* plainLabel(const QString& Text, const char* Name, QWidget* Parent)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QString::fromLatin1(Name));
    // Without this the label would guess the format and could take a text with tags for rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// A call into the server inside the editor: a close asked for meanwhile waits until the outermost one returns.
class TDlgBlogEntryCall
{
public:
    // Counts on the dialog's own counter, so nested calls add up. The destructor takes the count
    // back however the scope is left.
    explicit TDlgBlogEntryCall(int& Depth)
        : FDepth(Depth)
    {
        ++FDepth;
    }
    ~TDlgBlogEntryCall() { --FDepth; }
    // A copy would count down a second time for a single count up.
    TDlgBlogEntryCall(const TDlgBlogEntryCall&) = delete;
    TDlgBlogEntryCall& operator=(const TDlgBlogEntryCall&) = delete;

private:
    int& FDepth;
};

// Builds the window and its connections only; the contents of the fields, Working and the picture
// callback are set by Execute. The connections are therefore live while Execute fills the fields.
TDlgBlogEntry::TDlgBlogEntry(TLxBlogEntry& Entry, QWidget* Owner)
    : TLxForm(QStringLiteral("TDlgBlogEntry"), foundation::FormBorder::Sizeable, Owner)
    , Working(Entry.Blog(), nullptr)
{
    SetStorePlacement(false);
    setObjectName(QStringLiteral("DlgBlogEntry"));
    setWindowTitle(Format(_("%s Blog Entry Editor"), { VendorInfo().AppName }));
    setMinimumSize(700, 450);

    const auto action = [this](const QString& Text, const char* Name) {
        auto* result = new QAction(Text, this);
        result->setObjectName(QString::fromLatin1(Name));
        return result;
    };
    AcSave = action(_("&Save"), "AcSave");
    AcTagColor = action(QStringLiteral("[color]"), "AcTagColor");
    QFont bold = font();
    bold.setBold(true);
    AcTagBold = action(QStringLiteral("[b]"), "AcTagBold");
    AcTagBold->setIcon(letterIcon(QStringLiteral("B"), bold));
    QFont italic = font();
    italic.setItalic(true);
    AcTagItalic = action(QStringLiteral("[i]"), "AcTagItalic");
    AcTagItalic->setIcon(letterIcon(QStringLiteral("I"), italic));
    QFont underline = font();
    underline.setUnderline(true);
    AcTagUnderLine = action(QStringLiteral("[u]"), "AcTagUnderLine");
    AcTagUnderLine->setIcon(letterIcon(QStringLiteral("U"), underline));
    AcTagImage = action(QStringLiteral("[img]"), "AcTagImage");
    AcTagURL = action(QStringLiteral("[url]"), "AcTagURL");
    AcTagEMail = action(QStringLiteral("[email]"), "AcTagEMail");
    AcPicAdd = action(_("&Add..."), "AcPicAdd");
    AcPicAdd->setToolTip(_("Add Image"));
    AcPicRemove = action(_("&Remove"), "AcPicRemove");
    AcPicRemove->setToolTip(_("Remove Image"));

    GbTitle = new QGroupBox(_("Title and Status"), this);
    GbTitle->setObjectName(QStringLiteral("GbTitle"));
    EdTitle = new QLineEdit(GbTitle);
    EdTitle->setObjectName(QStringLiteral("EdTitle"));
    CbPublished = new QCheckBox(_("Publish on the web"), GbTitle);
    CbPublished->setObjectName(QStringLiteral("CbPublished"));
    auto* title = new QVBoxLayout(GbTitle);
    title->addWidget(plainLabel(_("Title of your blog entry."), "LblTitle", GbTitle));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(EdTitle, 1);
    titleRow->addWidget(CbPublished);
    title->addLayout(titleRow);

    GbEntry = new QGroupBox(_("Body Text"), this);
    GbEntry->setObjectName(QStringLiteral("GbEntry"));
    ToolBar = new QToolBar(GbEntry);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CbSize = new QComboBox(ToolBar);
    CbSize->setObjectName(QStringLiteral("CbSize"));
    CbSize->addItems(blog::sizeItems());
    CbAllign = new QComboBox(ToolBar);
    CbAllign->setObjectName(QStringLiteral("CbAllign"));
    CbAllign->addItems(blog::alignItems());
    ToolBar->addAction(AcTagColor);
    ToolBar->addWidget(CbSize);
    ToolBar->addWidget(CbAllign);
    ToolBar->addSeparator();
    for (QAction* iconOnly : { AcTagBold, AcTagItalic, AcTagUnderLine }) {
        ToolBar->addAction(iconOnly);
        // The tool bar creates the button when the action is added, so it can be looked up only
        // after addAction.
        qobject_cast<QToolButton*>(ToolBar->widgetForAction(iconOnly))->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    ToolBar->addSeparator();
    ToolBar->addAction(AcTagImage);
    ToolBar->addAction(AcTagURL);
    ToolBar->addAction(AcTagEMail);
    MoEntry = new QPlainTextEdit(GbEntry);
    MoEntry->setObjectName(QStringLiteral("MoEntry"));
    MoEntry->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* entry = new QVBoxLayout(GbEntry);
    entry->addWidget(plainLabel(_("Your blog entry text."), "LblBody", GbEntry));
    entry->addWidget(ToolBar);
    entry->addWidget(MoEntry, 1);

    GbPictures = new QGroupBox(_("Pictures"), this);
    GbPictures->setObjectName(QStringLiteral("GbPictures"));
    FPictureRows = new QStandardItemModel(this);
    Lv = new QListView(GbPictures);
    Lv->setObjectName(QStringLiteral("Lv"));
    Lv->setViewMode(QListView::IconMode);
    Lv->setIconSize(QSize(TLxBlogPicture::ThumbnailSize, TLxBlogPicture::ThumbnailSize));
    // The cell is larger than the thumbnail to leave room for the name beneath it.
    Lv->setGridSize(QSize(TLxBlogPicture::ThumbnailSize + 24, TLxBlogPicture::ThumbnailSize + 28));
    Lv->setMovement(QListView::Static);
    Lv->setResizeMode(QListView::Adjust);
    Lv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Setting the model gives the view a new selection model, so this must come before the
    // connection to selectionModel at the end of the constructor.
    Lv->setModel(FPictureRows);
    PmImages = new QMenu(this);
    PmImages->setObjectName(QStringLiteral("PmImages"));
    PmImages->addAction(AcPicAdd);
    PmImages->addAction(AcPicRemove);
    Lv->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Lv, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& At) { PmImages->popup(Lv->viewport()->mapToGlobal(At)); });
    BBAdd = new QToolButton(GbPictures);
    BBAdd->setObjectName(QStringLiteral("BBAdd"));
    BBAdd->setDefaultAction(AcPicAdd);
    BBRemove = new QToolButton(GbPictures);
    BBRemove->setObjectName(QStringLiteral("BBRemove"));
    BBRemove->setDefaultAction(AcPicRemove);
    auto* pictureButtons = new QHBoxLayout;
    pictureButtons->addWidget(plainLabel(_("Blog Images"), "LblBlogImage", GbPictures), 1);
    pictureButtons->addWidget(BBAdd);
    pictureButtons->addWidget(BBRemove);
    auto* pictures = new QVBoxLayout(GbPictures);
    pictures->addLayout(pictureButtons);
    pictures->addWidget(Lv, 1);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    BtnSave = new QPushButton(AcSave->text(), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = new QPushButton(_("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SB, 1);
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);

    auto* body = new QHBoxLayout;
    body->addWidget(GbEntry, 2);
    body->addWidget(GbPictures, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GbTitle);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(920, 540);

    connect(AcSave, &QAction::triggered, this, &QDialog::accept);
    // The button mirrors the action, and its click goes through the action, so a disabled action
    // cannot be triggered from either.
    connect(AcSave, &QAction::changed, BtnSave, [this] { BtnSave->setEnabled(AcSave->isEnabled()); });
    connect(BtnSave, &QPushButton::clicked, AcSave, &QAction::trigger);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdTitle, &QLineEdit::textChanged, this, &TDlgBlogEntry::DetailsChange);
    EdTitle->installEventFilter(this);
    // textEdited comes from the user's typing and not from setText, so only a real edit ends the
    // treatment as a default title.
    connect(EdTitle, &QLineEdit::textEdited, this, [this] { FDefaultTitle = false; });
    connect(MoEntry, &QPlainTextEdit::textChanged, this, &TDlgBlogEntry::DetailsChange);
    // clicked is not emitted by setChecked, so the filling in Execute does not pass through here.
    connect(CbPublished, &QCheckBox::clicked, this, &TDlgBlogEntry::DetailsChange);
    connect(AcTagBold, &QAction::triggered, this, [this] { InsertTag(blog::BodyTag::Bold); });
    connect(AcTagItalic, &QAction::triggered, this, [this] { InsertTag(blog::BodyTag::Italic); });
    connect(AcTagUnderLine, &QAction::triggered, this, [this] { InsertTag(blog::BodyTag::UnderLine); });
    connect(AcTagImage, &QAction::triggered, this, [this] { InsertTag(blog::BodyTag::Image); });
    connect(AcTagURL, &QAction::triggered, this, [this] { InsertTag(blog::BodyTag::Url); });
    connect(AcTagEMail, &QAction::triggered, this, [this] { InsertTag(blog::BodyTag::EMail); });
    connect(AcTagColor, &QAction::triggered, this, &TDlgBlogEntry::AcTagColorExecute);
    // activated comes only from a choice by the user; the handlers can set the index back to 0
    // without calling themselves.
    connect(CbSize, &QComboBox::activated, this, &TDlgBlogEntry::CbSizeClick);
    connect(CbAllign, &QComboBox::activated, this, &TDlgBlogEntry::CbAllignClick);
    connect(AcPicAdd, &QAction::triggered, this, &TDlgBlogEntry::AcPicAddExecute);
    connect(AcPicRemove, &QAction::triggered, this, &TDlgBlogEntry::AcPicRemoveExecute);
    connect(Lv->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDlgBlogEntry::ALUpdate);
}

TDlgBlogEntry::~TDlgBlogEntry()
{
    // The callback refers to the dialog. It is removed before the members are destroyed, so that a
    // change of the list during destruction cannot call PicturesChanged on a dialog that is going
    // away.
    Working.Pictures.OnChange = nullptr;
}

QString TDlgBlogEntry::PictureFilter()
{
    // Qt's chooser reads patterns separated by blanks and matches them without regard to letter case.
    return _("All (*.png *.jpg *.jpeg *.gif)") + QStringLiteral(";;") + _("Portable Network Graphics (*.png)")
        + QStringLiteral(";;") + _("JPEG Image File (*.jpg)") + QStringLiteral(";;") + _("JPEG Image File (*.jpeg)")
        + QStringLiteral(";;") + _("GIF Image File (*.gif)");
}

bool TDlgBlogEntry::Execute(TLxBlogEntry& Entry, QWidget* Owner)
{
    TDlgBlogEntry dialog(Entry, Owner);
    dialog.EdTitle->setText(Entry.Title);
    dialog.MoEntry->setPlainText(Entry.Body);
    dialog.CbPublished->setChecked(Entry.Published);
    // Must follow the fields: setting title and body has already run DetailsChange, which wrote
    // Working while the check box was still unset. The assignment replaces that with the entry's
    // own values, so a body left untouched also keeps its line ends.
    dialog.Working.Assign(Entry);
    // Set after the assignment, so the copying itself rebuilds no rows; the call below fills them
    // once.
    dialog.Working.Pictures.OnChange = [&dialog] { dialog.PicturesChanged(); };
    dialog.PicturesChanged();
    // An empty body is taken as the sign of a new entry. Its title counts as a proposal, selected
    // so that typing replaces it; for any other entry the focus stays out of the text fields.
    if (!Entry.Body.isEmpty()) {
        dialog.BtnCancel->setFocus();
    } else {
        dialog.FDefaultTitle = true;
        dialog.EdTitle->setFocus();
        dialog.EdTitle->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Working already holds every edit, so the fields are not read again.
    Entry.Assign(dialog.Working);
    return true;
}

// accept and reject both end here, so Save, Cancel and Escape are all held back during a server
// call. A later request replaces an earlier one: Save followed by Cancel during the same call ends
// as Cancel.
void TDlgBlogEntry::done(int Result)
{
    if (FCallDepth > 0) {
        FPendingResult = Result;
        return;
    }
    TLxForm::done(Result);
}

void TDlgBlogEntry::showEvent(QShowEvent* Event)
{
    TLxForm::showEvent(Event);
    CbSize->setCurrentIndex(0);
    CbAllign->setCurrentIndex(0);
    // Queued, so that the show event is finished and the dialog is up before the server is asked.
    QMetaObject::invokeMethod(this, &TDlgBlogEntry::FetchThumbnails, Qt::QueuedConnection);
}

bool TDlgBlogEntry::eventFilter(QObject* Watched, QEvent* Event)
{
    // The focus comes by the window's activation, a click or a key; a click then places the cursor, so the
    // selection follows once the event that brought the focus is done.
    if (Watched == EdTitle && Event->type() == QEvent::FocusIn && FDefaultTitle)
        QMetaObject::invokeMethod(EdTitle, &QLineEdit::selectAll, Qt::QueuedConnection);
    // The event is only watched here; the base class gets it in either case.
    return TLxForm::eventFilter(Watched, Event);
}

void TDlgBlogEntry::DetailsChange()
{
    // All three fields are copied whichever one changed, and before ALUpdate, whose title check
    // reads Working. The pictures are missing here because they are changed directly in Working.
    Working.Body = MoEntry->toPlainText();
    Working.Title = blog::storedTitle(EdTitle->text());
    Working.Published = CbPublished->isChecked();
    ALUpdate();
}

void TDlgBlogEntry::ALUpdate()
{
    // The title goes in twice: as the verdict on the stored form in Working, and as the text in
    // the field, which storedTitle may have changed on the way.
    const blog::EntryEditorState state = blog::entryEditorState(Working.CheckTitle(), EdTitle->text(),
        MoEntry->toPlainText(), FBusy, int(Lv->selectionModel()->selectedIndexes().size()));
    QPalette palette = EdTitle->palette();
    // The normal colour comes from the dialog, because the field's own palette may still hold the
    // red of an earlier call. The "this->" is needed as the local variable hides the method.
    palette.setColor(QPalette::Text, state.TitleRed ? QColor(Qt::red) : this->palette().color(QPalette::Text));
    EdTitle->setPalette(palette);
    AcSave->setEnabled(state.SaveEnabled);
    BtnSave->setEnabled(state.SaveEnabled);
    // The title's complaint replaces whatever the status said; a valid title takes back only its own complaint,
    // never the progress of a picture operation.
    if (!state.Status.isEmpty())
        Status(state.Status);
    else if (SB->currentMessage() == _("Duplicate Blog Title")
        || SB->currentMessage() == _("Invalid character in Blog Title."))
        Status(QString());
    AcPicAdd->setEnabled(state.AddEnabled);
    AcPicRemove->setEnabled(state.RemoveEnabled);
}

void TDlgBlogEntry::PicturesChanged()
{
    // The images come in row order, the pictures in the opposite one: with 3 pictures, row 0 takes
    // image 0 and picture 2. If there are fewer images than pictures, value gives a null image and
    // the row has an empty icon.
    const QList<QImage> images = Working.Pictures.Images();
    const int count = Working.Pictures.Count();
    FPictureRows->clear();
    for (int row = 0; row < count; ++row) {
        // Item views draw their texts as plain text.
        auto* item = new QStandardItem(Working.Pictures.Items(count - 1 - row).DisplayName());
        item->setIcon(QIcon(QPixmap::fromImage(images.value(row))));
        item->setEditable(false);
        FPictureRows->appendRow(item);
    }
    // Clearing the model drops the selection without a selectionChanged signal, so the Remove
    // state has to be renewed by hand.
    ALUpdate();
}

// Qt stacks override cursors, so each call with True needs exactly one with False, or the wait
// cursor stays. The flag is set before ALUpdate reads it.
void TDlgBlogEntry::SetBusy(bool Value)
{
    FBusy = Value;
    if (Value)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    ALUpdate();
}

// A message is shown without a time-out and stays until the next one or an empty text.
void TDlgBlogEntry::Status(const QString& Text)
{
    if (Text.isEmpty())
        SB->clearMessage();
    else
        SB->showMessage(Text);
}

void TDlgBlogEntry::FetchThumbnails()
{
    {
        // The inner block ends the count before CloseWhenAsked is called. Inside the block the
        // depth would still be 1, and a close asked for during the fetch would stay pending.
        const TDlgBlogEntryCall call(FCallDepth);
        SetBusy(true);
        Status(_("Fetching thumbnails. (You can start editing your entry meanwhile.)"));
        Working.Pictures.LoadThumbnails();
        // Rebuilt after the load, so that the rows get the images just fetched.
        PicturesChanged();
        // Comes before SetBusy, whose ALUpdate may then put a complaint about the title in its
        // place.
        Status(_("Ready."));
        SetBusy(false);
    }
    CloseWhenAsked();
}

// Replaces the selected text, or inserts at the cursor when nothing is selected. The change
// reaches Working through the editor's textChanged signal, like typing.
void TDlgBlogEntry::InsertTag(blog::BodyTag Tag, const QVariant& Argument)
{
    // The editor hands out a copy of its cursor, so the moved one must be set back below. Its
    // positions fit the plain text, in which each paragraph break is one character.
    QTextCursor cursor = MoEntry->textCursor();
    const blog::TagEdit edit
        = blog::insertTag(MoEntry->toPlainText(), cursor.selectionStart(), cursor.selectionEnd(), Tag, Argument);
    cursor.insertText(edit.Replacement);
    MoEntry->setTextCursor(cursor);
    MoEntry->setFocus();
}

void TDlgBlogEntry::AcTagColorExecute()
{
    QColorDialog chooser(this);
    chooser.setObjectName(QStringLiteral("ColorDialog"));
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    // A cancelled chooser leaves the text and the selection as they are.
    if (chooser.exec() != QDialog::Accepted)
        return;
    InsertTag(blog::BodyTag::Color, chooser.selectedColor());
}

void TDlgBlogEntry::CbSizeClick(int Item)
{
    // Item 0 inserts nothing. The box keeps no choice but returns to this item, so it works like a
    // menu and does not claim a size for the text at the cursor.
    if (Item > 0)
        InsertTag(blog::BodyTag::Size, CbSize->itemText(Item));
    CbSize->setCurrentIndex(0);
}

void TDlgBlogEntry::CbAllignClick(int Item)
{
    // An item without a tag gives no value and inserts nothing.
    if (const std::optional<blog::BodyTag> tag = blog::alignTag(Item))
        InsertTag(*tag);
    CbAllign->setCurrentIndex(0);
}

void TDlgBlogEntry::AcPicAddExecute()
{
    // Another server call is still running, and a second one must not start inside it.
    if (FBusy)
        return;
    QStringList files;
    if (!foundation::DialogService::instance()->chooseFiles(this, QString(), PictureFilter(), files))
        return;
    {
        // The count covers the uploads and the thumbnail fetch, so a close asked for in between
        // waits for all the files.
        const TDlgBlogEntryCall call(FCallDepth);
        SetBusy(true);
        QStringList failed;
        const int n = int(files.size());
        for (int i = 1; i <= n; ++i) {
            QFile file(files.at(i - 1));
            // The bare file name without its folder, as UTF-8 bytes, is what the pictures in the
            // list are compared by.
            const QByteArray name = QFileInfo(file).fileName().toUtf8();
            auto picture = std::make_unique<TLxBlogPicture>(Working, file.size(), name);
            // Taken now, because the picture is moved into the list before the last message that
            // names it.
            const QString display = picture->DisplayName();
            Status(Format(_("Uploading %s. (Picture %d of %d.)"), { display, i, n }));
            // A file that cannot be opened is not uploaded and counts as failed; the loop then
            // goes on with the next one.
            if (file.open(QIODevice::ReadOnly) && picture->Upload(file)) {
                // Runs only after a successful upload, so a failed one leaves the listed picture
                // of the same name alone. The new picture takes the place of the old one instead
                // of standing beside it.
                for (int k = 0; k < Working.Pictures.Count(); ++k) {
                    TLxBlogPicture& same = Working.Pictures.Items(k);
                    // The bytes are compared exactly: "A.png" and "a.png" are two pictures.
                    if (same.FileName != name)
                        continue;
                    // The upload replaced the file: its old thumbnail goes, so that the server makes a new one.
                    same.DeleteThumbnail();
                    Working.Pictures.Remove(same);
                    // The removal shifts the indexes and ends the use of the reference, so the
                    // loop must not go on.
                    break;
                }
                Working.Pictures.Add(std::move(picture));
                Status(Format(_("Upload of %s complete."), { display }));
            } else {
                failed.append(display);
                Status(Format(_("Upload of %s failed."), { display }));
            }
        }
        // One fetch after all uploads serves every new picture.
        Status(_("Fetching thumbnails."));
        Working.Pictures.LoadThumbnails();
        PicturesChanged();
        // A failure stays in view; success leaves the status empty.
        Status(failed.isEmpty() ? QString() : Format(_("Upload of %s failed."), { failed.join(QStringLiteral(", ")) }));
        SetBusy(false);
    }
    CloseWhenAsked();
}

void TDlgBlogEntry::AcPicRemoveExecute()
{
    const QModelIndexList selected = Lv->selectionModel()->selectedIndexes();
    if (selected.size() != 1)
        return;
    // Turns the row back into an index, as the rows run in the opposite order: with 3 pictures,
    // row 0 is picture 2.
    const int index = Working.Pictures.Count() - 1 - selected.first().row();
    if (index < 0 || index >= Working.Pictures.Count())
        return;
    // Asked because the deletion takes effect on the server at once. Any answer other than Yes
    // leaves everything as it is.
    if (foundation::DialogService::instance()->messageDialog(this, _("Permanently delete image from server?"),
            foundation::MsgDlgType::Confirmation, { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }, QString(),
            QString())
        != foundation::mrYes)
        return;
    {
        const TDlgBlogEntryCall call(FCallDepth);
        TLxBlogPicture& picture = Working.Pictures.Items(index);
        // The picture leaves the list only when the server has deleted it; after a failure it
        // stays listed. PicturesChanged is not called here, so the rows depend on the list's
        // OnChange.
        if (picture.Delete())
            Working.Pictures.Remove(picture);
    }
    CloseWhenAsked();
}

// Each method that counts a server call runs this after its block. In a nested call the depth is
// still above 0 and nothing happens; the outermost one then closes the dialog.
void TDlgBlogEntry::CloseWhenAsked()
{
    // The test asks whether a result is pending, not what it is, so Rejected, which is 0, counts
    // too. The exchange empties the field before done runs, so a request is carried out once.
    if (FCallDepth == 0 && FPendingResult)
        done(*std::exchange(FPendingResult, std::nullopt));
}
