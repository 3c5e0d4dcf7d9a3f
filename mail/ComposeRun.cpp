/*
 * Carries a compose window's message to and from the mail servers, with FState as the gate:
 * FetchOriginal, Send and SaveDraft go ahead only while the run is idle. Load pairs a fresh
 * outgoing message with the original it answers or replaces. A fetch works on the run's own worker
 * and ends in downloadEnded or, when cut short, in AbortFetch; a send goes through sendAndStore on
 * the calling thread. Both use the mail client user's one IMAP identity, so each sets its progress
 * handler and clears it again.
 */
#include "mail/ComposeRun.h"

#include "mail/ComposeFields.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include <QThread>

namespace mail {

ComposeRun::ComposeRun(QObject* Parent)
    : QObject(Parent)
    , FOutgoing(std::make_unique<TLxMessage>())
    , FWorker(std::make_unique<OwnWorker>(QThread::NormalPriority))
{
}

ComposeRun::~ComposeRun()
{
    if (FState == ComposeState::Downloading && FMailClientUser) {
        // No new login from a destructor: the fetch is ended and the keep-alive finds the closed session. The
        // worker is let go first, so that it calls nothing of this run, and joined as it ends.
        FMailClientUser->Identity().SetProgressHandler(nullptr);
        FWorker->letGo();
        FMailClientUser->Identity().AbortCommand();
    }
    // The worker goes before the hold on the original does: download works on that message by
    // reference.
    FWorker.reset();
    releaseOriginal();
}

// The UID and flags are copied so that SaveDraft can name the old draft through FOutgoing: editing
// the draft with UID 42 gives an outgoing message with UID 42. The former outgoing message is
// destroyed here, so a reference taken from Outgoing() does not survive a Load.
void ComposeRun::Load(TLxMessage* Message, quint8 Mode)
{
    FMode = Mode;
    FOutgoing = std::make_unique<TLxMessage>();
    if (Message) {
        FOutgoing->SetFlagText(Message->FlagText());
        FOutgoing->UID = Message->UID;
    }
    setOriginal(Mode == cmNew ? nullptr : Message);
    FBytesReceived = 0;
    FState = ComposeState::Editing;
}

void ComposeRun::setOriginal(TLxMessage* Message)
{
    releaseOriginal();
    FOriginal = Message;
    // A message that neither a list nor a reader holds is its caller's, who keeps it while the window lives.
    if (FOriginal && (FOriginal->Owner() || FOriginal->ReaderCount() > 0)) {
        // The hold is one more reader: a message open in one reading window goes from 1 to 2.
        // FHoldsOriginal remembers that the count was raised, so that it is lowered only for a
        // message that was counted.
        FOriginal->SetReaderCount(FOriginal->ReaderCount() + 1);
        FHoldsOriginal = true;
    }
}

// May be called again without harm to the count: the first call clears both fields, so the
// destructor after an AbortFetch lowers nothing twice.
void ComposeRun::releaseOriginal()
{
    if (FOriginal && FHoldsOriginal)
        FOriginal->SetReaderCount(FOriginal->ReaderCount() - 1);
    FHoldsOriginal = false;
    FOriginal = nullptr;
}

void ComposeRun::FetchOriginal()
{
    if (!FOriginal || !Idle())
        return;
    FState = ComposeState::Downloading;
    FBytesReceived = 0;
    if (FMailClientUser)
        PostReceivedBytes(FMailClientUser->Identity(), this, [this](qint64 Bytes) { onReceived(Bytes); });
    // Shared by both callbacks: the worker's fills it and the closing one reads it, whichever of
    // them lives longer.
    auto outcome = std::make_shared<FetchOutcome>();
    FWorker->start([this, message = FOriginal, outcome] { download(*message, *outcome); },
        [this, outcome] { downloadEnded(outcome->ok, outcome->result); });
}

// Hands its result over in Outcome and leaves the run's state alone, which belongs to the main
// thread. An original already downloaded succeeds without a server call and with an empty Result.
void ComposeRun::download(TLxMessage& Message, FetchOutcome& Outcome)
{
    Outcome.ok = Message.Downloaded;
    if (!Outcome.ok && FMailClientUser) {
        TLxIMAPIdentity& identity = FMailClientUser->Identity();
        Outcome.ok = identity.FetchMessage(Message);
        Outcome.result = identity.LastResult();
    }
}

void ComposeRun::downloadEnded(bool Ok, const QString& Result)
{
    if (FMailClientUser)
        FMailClientUser->Identity().SetProgressHandler(nullptr);
    // An abort waits for this worker and takes over from here.
    if (FState != ComposeState::Downloading)
        return;
    // Set before the signal, so that a slot of fetched finds the run idle and may start a send.
    FState = ComposeState::Editing;
    emit fetched(Ok, Result);
}

// Bytes is what arrived since the last call: 4000 and then 3000 of a 10000 byte original are
// signalled as 4000 and 7000. Calls outside Downloading are dropped, and so are those for an
// original of size 0, which gives no total to measure against.
void ComposeRun::onReceived(qint64 Bytes)
{
    if (FState != ComposeState::Downloading || !FOriginal || FOriginal->Size == 0)
        return;
    FBytesReceived += Bytes;
    emit received(FBytesReceived, FOriginal->Size);
}

void ComposeRun::AbortFetch()
{
    if (FState != ComposeState::Downloading)
        return;
    // Leaving Downloading first makes downloadEnded return without a signal when it comes while
    // this waits.
    FState = ComposeState::AbortingDownload;
    if (FMailClientUser) {
        TLxIMAPIdentity& identity = FMailClientUser->Identity();
        identity.SetProgressHandler(nullptr);
        // Asked before the abort, since the session that knows the selected folder ends with it.
        const QString folder = identity.SelectedFolder();
        identity.AbortCommand();
        // The new login must not share the IMAP client with the worker still inside its failing FETCH.
        FWorker->wait();
        if (identity.Login() && !folder.isEmpty())
            identity.SelectFolder(folder);
    } else {
        FWorker->wait();
    }
    // Only after the wait, as the worker held a reference to this message until then.
    releaseOriginal();
    FState = ComposeState::Editing;
}

SendOutcome ComposeRun::Send(const Prepare& Build, QString& Reply)
{
    if (!Idle() || !FMailClientUser)
        return SendOutcome::NotPrepared;
    // Either Editing or Sent: a second send that fails after a first one went out leaves the run
    // in Sent.
    const ComposeState before = FState;
    FState = ComposeState::Sending;
    const SendOutcome outcome = sendAndStore(Build, Reply);
    const bool wentOut = outcome == SendOutcome::NotStored || outcome == SendOutcome::Done;
    FState = wentOut ? ComposeState::Sent : before;
    return outcome;
}

SendOutcome ComposeRun::sendAndStore(const Prepare& Build, QString& Reply)
{
    QString recipients;
    if (!Build(*FOutgoing, recipients))
        return SendOutcome::NotPrepared;
    // Known only once Build has filled the message; it is the total for every step reported from
    // here on.
    FMessageLength = FOutgoing->lines().size();
    report(ComposeStep::Connecting, 0);

    QStringList rejected;
    const auto onSend = [this](mail::SmtpSocket&, THookSocketReason Reason, const QString& Value) {
        if (Reason == HR_WriteCount)
            report(ComposeStep::Sending, Value.toLongLong());
    };
    if (!FMailClientUser->SendMessage(*FOutgoing, recipients, Reply, onSend, &rejected))
        return SendOutcome::NotSent;
    if (!rejected.isEmpty())
        emit recipientsRejected(rejected);

    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    identity.SetProgressHandler([this](qint64, qint64 Written) {
        // A header download of the mail view may run meanwhile on its worker: only the store is told here.
        if (Written > 0 && QThread::currentThread() == thread())
            report(ComposeStep::Storing, Written);
    });
    const bool stored = identity.AppendMessage(*FOutgoing, imapSent);
    identity.SetProgressHandler(nullptr);
    if (!stored)
        return SendOutcome::NotStored;
    // Reached only with the copy stored. After a failed store the old draft may be the one copy
    // left on the server, so it stays.
    removeOldDraft();
    return SendOutcome::Done;
}

// Bytes is an increment, added up per step. With a message length of 5000, Sending reports of 2000
// and 3000 signal 2000 and 5000; a first Storing report of 1000 then starts over and signals 1000.
void ComposeRun::report(ComposeStep Step, qint64 Bytes)
{
    if (Step != FStep) {
        FStep = Step;
        FStepBytes = 0;
    }
    FStepBytes += Bytes;
    emit progress(Step, FStepBytes, FMessageLength);
}

bool ComposeRun::replacesDraft() const
{
    return FMode == cmEditDraft && FOriginal && (FOriginal->Flags() & mfDraft) && FOriginal->Owner();
}

// Marks the draft deleted, then expunges. The flag is set on the message first because StoreFlags
// is given the message itself; if the server refuses, the old flags come back, so that the list
// shows no deletion that did not happen. The message leaves its list only after the expunge
// succeeded.
void ComposeRun::removeOldDraft()
{
    if (!replacesDraft())
        return;
    TLxIMAPIdentity& identity = FMailClientUser->Identity();
    const quint8 flags = FOriginal->Flags();
    FOriginal->SetFlags(flags | mfDeleted);
    if (!identity.StoreFlags(*FOriginal)) {
        FOriginal->SetFlags(flags);
        return;
    }
    if (identity.Expunge())
        FOriginal->Owner()->Remove(FOriginal);
}

DraftOutcome ComposeRun::SaveDraft(const Prepare& Build)
{
    if (!Idle())
        return DraftOutcome::NotPrepared;
    QString recipients;
    if (!Build(*FOutgoing, recipients))
        return DraftOutcome::NotPrepared;
    if (!FMailClientUser || !FMailClientUser->Identity().AppendDraft(*FOutgoing))
        return DraftOutcome::NotStored;
    // The draft being edited goes only now that the new one is stored. A draft that was answered or forwarded
    // stays.
    if (replacesDraft() && !FMailClientUser->Identity().DeleteMessage(*FOutgoing))
        return DraftOutcome::OldDraftKept;
    return DraftOutcome::Stored;
}

QString ComposeRun::FromText() const
{
    return FMailClientUser ? FMailClientUser->Identity().FromText() : QString();
}

QString ComposeRun::FullName() const
{
    return FMailClientUser ? FMailClientUser->Identity().FullName : QString();
}

// The name is kept in the identity, not in the run, so it stays changed after the run is gone.
void ComposeRun::SetFullName(const QString& Name)
{
    if (FMailClientUser)
        FMailClientUser->Identity().FullName = Name;
}

} // namespace mail
