// The compose frame's sending: the checks before it, and the progress and outcome of the run's send through SMTP,
// its copy in "INBOX.Sent" and the draft that the sent message replaces.
#include "mail/ui/LxMCWriteFrame.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxStrUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "mail/ComposeRun.h"
#include "mail/LxMailClientUser.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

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
    if (!mail::SubjectGiven(EdSubject->text()))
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
    if (CbFrom->currentIndex() > 0 || !Run->FullName().isEmpty())
        return true;
    QString name;
    if (!DialogService::instance()->inputQuery(
            _("Your full name was not found"), _("Please enter your full name:"), name, QChar()))
        return false;
    // An empty answer would leave the sender nameless and be asked for again at the next send.
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    Run->SetFullName(name);
    FillFromList();
    return true;
}

void TLxFrameWrite::AcSendExecute()
{
    // A second Ctrl+Enter reaches here while the first send waits for the server. Until the original is at hand
    // the fields are not complete, and its arrival would overwrite them under a running send.
    if (!Run->Idle() || !CheckMessage() || !EnsureFullName())
        return;
    AcSend->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString reply;
    const mail::SendOutcome outcome = Run->Send(
        [this](TLxMessage& Outgoing, QString& Recipients) { return PrepareMessage(Outgoing, Recipients); }, reply);
    if (outcome == mail::SendOutcome::NotSent)
        tell(window(), MsgDlgType::Error, _("Message not sent. Server replied: %s"), reply);
    else if (outcome == mail::SendOutcome::NotStored)
        tell(window(), MsgDlgType::Error, _("Could not store message in sent folder!"));
    Gauge->hide();
    ShowStatus(_("Ready"));
    QGuiApplication::restoreOverrideCursor();
    AcSend->setEnabled(true);
    if (outcome == mail::SendOutcome::Done) {
        window()->hide();
        window()->close();
    }
}

void TLxFrameWrite::ShowSendProgress(mail::ComposeStep Step, qint64 Done, qint64 Total)
{
    if (Step == mail::ComposeStep::Connecting) {
        const TLxOffsiteSMTP& offsite = MailClientUser->OffsiteSMTP();
        ShowStatus(offsite.UseOffsiteSMTP
                ? Format(_("Connecting %s."), { offsite.ServerName })
                : Format(_("Connecting to secure %s mail server."), { VendorInfo().AppName }));
        Gauge->setValue(0);
        Gauge->show();
        return;
    }
    ShowStatus(Format(
        Step == mail::ComposeStep::Sending ? _("Sending message. Sent %s.") : _("Storing sent message. Stored %s."),
        { FormatByteSize(Done) }));
    Gauge->setValue(mail::TransferPercent(Done, Total));
    // The store blocks without running events itself; the user's input waits until it has ended.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TLxFrameWrite::TellRejected(const QStringList& Rejected)
{
    ShowStatus(QString());
    tell(window(), MsgDlgType::Information, _("Message sent, but server rejected the following recipients: %s"),
        Rejected.join(QLatin1Char('\n')));
}
