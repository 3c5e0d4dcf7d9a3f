/*
 * Fills the compose window from a message and turns its widgets back into an outgoing one.
 * LoadMessage clears the old content and starts a fetch through the run, whose fetched signal
 * leads to OriginalDownloaded and then ShowOriginal; with no original, ShowOriginal is called
 * directly. For a send or a draft the run calls back into PrepareMessage, which reads the widgets
 * at that moment. Attachments and the rows of LvAttach are parallel lists and must change
 * together. Modified decides whether closing asks about a draft, so loading clears it.
 */
#include "mail/ui/LxMCWriteFrame.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/MessageDialog.h"
#include "mail/ComposeFields.h"
#include "mail/ComposeRun.h"
#include "mail/LxContacts.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/ui/MessageOpeners.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

void errorBox(QObject* Parent, const QString& Text, const QString& Arg1 = {})
{
    foundation::DialogService::instance()->messageDialog(Parent, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, Arg1, {});
}

} // namespace

TLxFrameWrite::TLxFrameWrite(QWidget* Parent)
    : QWidget(Parent)
    , Run(std::make_unique<mail::ComposeRun>())
{
    setObjectName(QStringLiteral("fmWrite"));
    setAcceptDrops(true);
    CreateActions();
    CreateComponents();
    connect(Run.get(), &mail::ComposeRun::received, this, &TLxFrameWrite::OnReceive);
    connect(Run.get(), &mail::ComposeRun::fetched, this, &TLxFrameWrite::OriginalDownloaded);
    connect(Run.get(), &mail::ComposeRun::progress, this, &TLxFrameWrite::ShowSendProgress);
    connect(Run.get(), &mail::ComposeRun::recipientsRejected, this, &TLxFrameWrite::TellRejected);
    // Last, because the action states are worked out from the widgets and the run, which must
    // exist by then.
    ActionList->UpdateActions();
}

// The run goes first: a fetch it ends calls nothing of the frame.
TLxFrameWrite::~TLxFrameWrite() = default;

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

// Must run before TLxMessage::OpenForWriting, which otherwise only logs and returns. The window
// becomes the frame's Qt parent and so deletes it.
void TLxFrameWrite::Register()
{
    mail::SetWriteFrameFactory([](QWidget* Window) { return new TLxFrameWrite(Window); });
}

// The run gets the user before FillFromList, which takes the first sender from Run->FromText().
// Hidden contacts are not filled here; AcContactsToggleExecute fills them when it shows the panel.
void TLxFrameWrite::SetMailClientUser(TLxMailClientUser* User)
{
    MailClientUser = User;
    Run->SetMailClientUser(User);
    FillFromList();
    const bool visible = User && User->ContactsVisible;
    if (visible)
        PopulateContacts(QString());
    PnlContacts->setVisible(visible);
}

// Row 0 is the user's own identity and later rows are enabled external ones; EnsureFullName relies
// on this when it takes an index above 0 as external. Disabled identities are left out, so rows do
// not map to list indexes: with item 0 disabled and item 1 enabled, item 1 lands in row 1, not 2.
void TLxFrameWrite::FillFromList()
{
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
    // findText gives -1 when LastId is not among the rows, for example after that identity was
    // disabled; max turns it into row 0.
    CbFrom->setCurrentIndex(std::max(0, CbFrom->findText(MailClientUser->LastId)));
}

// Matches the address without regard to case, not the display name that is listed: filter "ann"
// becomes "ANN" and finds an address starting with "Joanna". The address travels in Qt::UserRole
// because the row shows only the name.
void TLxFrameWrite::PopulateContacts(const QString& Filter)
{
    LBContacts->clear();
    TLxContacts* book = MailClientUser ? MailClientUser->Contacts() : nullptr;
    if (!book)
        return;
    book->SortDefault();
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

void TLxFrameWrite::AcContactsToggleExecute()
{
    if (!MailClientUser)
        return;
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

// Leaves Modified alone, because ShowOriginal also adds the original's parts through here and
// those are no user edit. A part without a local path gets its caption as tooltip.
void TLxFrameWrite::AddAttachment(const mail::ComposeAttachment& Attachment, const QIcon& Icon)
{
    auto* item = new QListWidgetItem(Icon, Attachment.Caption, LvAttach);
    item->setToolTip(Attachment.FilePath.isEmpty() ? Attachment.Caption : Attachment.FilePath);
    Attachments << Attachment;
    PnlAttach->show();
}

void TLxFrameWrite::AcAttachRemoveExecute()
{
    // Runs from the end because each removal shifts the rows after it: with rows 1 and 2 of three
    // selected, going upwards would remove 1, move 2 into its place and miss it. takeItem hands
    // over the item, hence the delete.
    for (int i = LvAttach->count() - 1; i >= 0; --i) {
        if (!LvAttach->item(i)->isSelected())
            continue;
        delete LvAttach->takeItem(i);
        Attachments.removeAt(i);
        Modified = true;
    }
}

bool TLxFrameWrite::CheckRecipients()
{
    if (Downloading())
        return true;
    const auto check = [](QPlainTextEdit* Memo) {
        const bool valid = mail::RecipientLinesValid(Memo->toPlainText().split(QLatin1Char('\n')));
        QPalette colours = Memo->palette();
        const QColor wanted = valid ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red);
        if (colours.color(QPalette::Text) != wanted) {
            colours.setColor(QPalette::Text, wanted);
            Memo->setPalette(colours);
        }
        return valid;
    };
    // Both memos are checked before the results are combined; a short-circuit would leave the Cc
    // colour and CcValid stale after a bad To.
    ToValid = check(FMoTo);
    CcValid = check(FMoCC);
    const bool valid = ToValid && CcValid;
    ShowStatus(valid ? _("Ready") : _("Press Enter after each e-mail address."));
    return valid;
}

// Send depends only on the run being idle, not on valid recipients, because AcSendExecute tells
// the user what is missing. The attachment actions also need the focus in their list.
void TLxFrameWrite::ALUpdate()
{
    CheckRecipients();
    AcSend->setEnabled(Run->Idle());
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
    if (!Modified || Sent() || (FMoMessage->toPlainText().isEmpty() && EdSubject->text().isEmpty()))
        return true;
    const int answer = foundation::DialogService::instance()->messageDialog(
        this, _("Message not sent. Save as draft?"), MsgDlgType::Warning, { MsgDlgBtn::Yes, MsgDlgBtn::No }, {}, {});
    // Any answer but Yes or No, such as a dismissed dialog, keeps the window open, and so does a
    // draft that could not be saved.
    if (answer == foundation::mrNo)
        return true;
    return answer == foundation::mrYes && SaveDraft();
}

bool TLxFrameWrite::SaveDraft()
{
    switch (Run->SaveDraft(
        [this](TLxMessage& Outgoing, QString& Recipients) { return PrepareMessage(Outgoing, Recipients); })) {
    case mail::DraftOutcome::NotPrepared:
        return false;
    case mail::DraftOutcome::NotStored:
        errorBox(this, _("Could not save the message as a new draft!"));
        return false;
    // The new draft is stored and only the old copy remains beside it, so nothing is lost and this
    // counts as saved.
    case mail::DraftOutcome::OldDraftKept:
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

// Run->Load comes first, as Original() reads from the run. To and Cc are not cleared, because
// OpenForWriting may already have put its ToText into To.
void TLxFrameWrite::LoadMessage(TLxMessage* Message, quint8 ComposeMode)
{
    Run->Load(Message, ComposeMode);
    InReplyTo.clear();
    References.clear();
    FMoMessage->clear();
    LvAttach->clear();
    Attachments.clear();
    PnlAttach->hide();
    Gauge->setValue(0);
    Gauge->show();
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
    // Cleared before the close, or OnParentCloseQueryEvent could offer to save the incomplete
    // message as a draft.
    Modified = false;
    window()->close();
}

void TLxFrameWrite::OnReceive(qint64 Received, qint64 Size)
{
    ShowStatus(Format(_("Downloading message... Received %s."), { FormatByteSize(Received) }));
    Gauge->setValue(mail::TransferPercent(Received, Size));
}

void TLxFrameWrite::AbortDownload()
{
    // Does nothing once an abort is under way, so a second Esc cannot start another or stack a
    // second wait cursor.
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
    if (TLxMessage* original = Original(); original && mode != cmNew) {
        const mail::OriginalContent content = mail::CollectOriginalParts(*original, mode);
        QFileIconProvider icons;
        for (const mail::ComposeAttachment& attachment : content.Attachments)
            AddAttachment(attachment, icons.icon(QFileIconProvider::File));
        const mail::ComposeFields fields = mail::ComposeFieldsFor(*original, mode, Run->FromText());
        QString body = mail::OriginalBodyText(content);
        if (mode == cmEditDraft || mode == cmReply || mode == cmReplyAll) {
            FMoTo->setPlainText(fields.To.join(QLatin1Char('\n')));
            FMoCC->setPlainText(fields.Cc.join(QLatin1Char('\n')));
        }
        EdSubject->setText(fields.Subject);
        InReplyTo = fields.InReplyTo;
        References = fields.References;
        // A draft holds the user's own text and goes in unchanged; a reply or forward gets the
        // quote block in front.
        if (mode != cmEditDraft)
            body.prepend(mail::QuoteBlockText(*original));
        FMoMessage->setPlainText(body);
        FMoMessage->moveCursor(QTextCursor::Start);
    }
    Modified = false;
}

// Handed to the run as a callback by both SaveDraft and AcSendExecute. Memo lines are split
// without dropping empty ones, so To and Cc may carry blank entries.
bool TLxFrameWrite::PrepareMessage(TLxMessage& Outgoing, QString& Recipients)
{
    mail::OutgoingFields fields;
    fields.From = CbFrom->currentText();
    fields.To = FMoTo->toPlainText().split(QLatin1Char('\n'));
    fields.Cc = FMoCC->toPlainText().split(QLatin1Char('\n'));
    fields.Subject = EdSubject->text();
    fields.Body = FMoMessage->toPlainText();
    fields.Attachments = Attachments;
    fields.InReplyTo = InReplyTo;
    fields.References = References;
    QString error;
    const bool prepared
        = mail::PrepareOutgoingMessage(Outgoing, fields, Recipients, error, [this](int Number, int Count) {
              ShowStatus(Format(_("Adding attachment %d of %d..."), { Number, Count }));
          });
    // The error goes in as the argument, not as the text, so a percent sign in it is not taken as
    // a placeholder.
    if (!prepared)
        errorBox(this, QStringLiteral("%s"), error);
    return prepared;
}

void TLxFrameWrite::ShowStatus(const QString& Text)
{
    if (StatusTextLabel->text() != Text)
        StatusTextLabel->setText(Text);
}

QString TLxFrameWrite::StatusText() const
{
    return StatusTextLabel->text();
}
