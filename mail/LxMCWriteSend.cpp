// The compose frame's sending: the checks before it, the send through SMTP with its progress, the sent copy in
// "INBOX.Sent" and the draft that the sent message replaces.
#include "mail/LxMCWriteFrame.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxStrUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThread>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

const QString kSentFolder = QStringLiteral("INBOX.Sent");

void tell(QWidget* Parent, MsgDlgType Type, const QString& Text, const QString& Arg = {})
{
    DialogService::instance()->messageDialog(Parent, Text, Type, { MsgDlgBtn::OK }, Arg, {});
}

bool hasNonBlankLine(const QPlainTextEdit* Memo)
{
    return !Memo->toPlainText().trimmed().isEmpty();
}

} // namespace

bool TLxFrameWrite::CheckMessage()
{
    const auto refuse = [this](const QString& Text, QWidget* Field) {
        tell(window(), MsgDlgType::Information, Text);
        Field->setFocus();
        return false;
    };
    if (!SubjectGiven(EdSubject->text()))
        return refuse(_("Message needs a subject."), EdSubject);
    // Blank lines alone name nobody; the sender would be asked to deliver to no one.
    if (!hasNonBlankLine(MoTo()))
        return refuse(_("Message needs at least one recipient."), MoTo());
    if (!CheckRecipients())
        return refuse(_("Invalid recipients. (Press Enter after each e-mail address.)"), ToValid ? MoCC() : MoTo());
    return true;
}

bool TLxFrameWrite::EnsureFullName()
{
    if (!MailClientUser)
        return false;
    TLxIMAPIdentity& identity = MailClientUser->Identity();
    if (CbFrom->currentIndex() > 0 || !identity.FullName.isEmpty())
        return true;
    QString name;
    if (!DialogService::instance()->inputQuery(
            _("Your full name was not found"), _("Please enter your full name:"), name, QChar()))
        return false;
    // An empty answer would leave the sender nameless and be asked for again at the next send.
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    identity.FullName = name;
    FillFromList();
    return true;
}

void TLxFrameWrite::AcSendExecute()
{
    // A second Ctrl+Enter reaches here while the first send waits for the server. Until the original is at hand
    // the fields are not complete, and its arrival would overwrite them under a running send.
    if (Sending || Downloading || !CheckMessage() || !EnsureFullName())
        return;
    Sending = true;
    AcSend->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = SendAndStore();
    Gauge->hide();
    ShowStatus(_("Ready"));
    QGuiApplication::restoreOverrideCursor();
    Sending = false;
    AcSend->setEnabled(true);
    if (done) {
        window()->hide();
        window()->close();
    }
}

bool TLxFrameWrite::SendAndStore()
{
    if (!PrepareMessage())
        return false;
    MessageLength = Outgoing->lines().size();
    BytesSent = 0;
    const TLxOffsiteSMTP& offsite = MailClientUser->OffsiteSMTP();
    ShowStatus(offsite.UseOffsiteSMTP ? Format(_("Connecting %s."), { offsite.ServerName })
                                      : Format(_("Connecting to secure %s mail server."), { VendorInfo().AppName }));
    Gauge->setValue(0);
    Gauge->show();

    QString reply;
    QStringList rejected;
    const auto onSend = [this](mail::SmtpSocket&, THookSocketReason Reason, const QString& Value) {
        if (Reason == HR_WriteCount)
            ShowSendProgress(Value.toLongLong(), _("Sending message. Sent %s."));
    };
    if (!MailClientUser->SendMessage(*Outgoing, Recipients, reply, onSend, &rejected)) {
        tell(window(), MsgDlgType::Error, _("Message not sent. Server replied: %s"), reply);
        return false;
    }
    Sent = true;
    BytesSent = 0;
    if (!rejected.isEmpty()) {
        ShowStatus(QString());
        tell(window(), MsgDlgType::Information, _("Message sent, but server rejected the following recipients: %s"),
            rejected.join(QLatin1Char('\n')));
    }

    TLxIMAPIdentity& identity = MailClientUser->Identity();
    identity.SetProgressHandler([this](qint64, qint64 Written) {
        // A header download of the mail view may run meanwhile on its worker: only the store is shown here.
        if (Written > 0 && QThread::currentThread() == thread())
            ShowSendProgress(Written, _("Storing sent message. Stored %s."));
    });
    const bool stored = identity.AppendMessage(*Outgoing, kSentFolder);
    identity.SetProgressHandler(nullptr);
    if (!stored) {
        tell(window(), MsgDlgType::Error, _("Could not store message in sent folder!"));
        return false;
    }
    RemoveOldDraft();
    return true;
}

void TLxFrameWrite::ShowSendProgress(qint64 Bytes, const QString& Text)
{
    BytesSent += Bytes;
    ShowStatus(Format(Text, { FormatByteSize(BytesSent) }));
    Gauge->setValue(TransferPercent(BytesSent, MessageLength));
    // The store blocks without running events itself; the user's input waits until it has ended.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TLxFrameWrite::RemoveOldDraft()
{
    // The draft is named by its UID in the selected folder; once its list has been cleared (another folder
    // selected, or its headers fetched again) that UID may name another message there, so the draft stays.
    if (Mode != cmEditDraft || !Original || !(Original->Flags() & mfDraft) || !Original->Owner())
        return;
    TLxIMAPIdentity& identity = MailClientUser->Identity();
    const quint8 flags = Original->Flags();
    Original->SetFlags(flags | mfDeleted);
    if (!identity.StoreFlags(*Original)) {
        Original->SetFlags(flags);
        return;
    }
    if (identity.Expunge())
        Original->Owner()->Remove(Original);
}
