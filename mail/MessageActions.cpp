#include "mail/MessageActions.h"

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"

#include <QSaveFile>

#include <algorithm>

#include <vector>

namespace mail {

struct MessageActions::Run
{
    // Kept apart from m_state, which stop overwrites with Stopping while work still needs the kind
    // for its switch and the expunge decision.
    State kind = State::Idle;
    // The messages themselves: main thread only.
    QList<TLxMessage*> messages;
    // What the worker sends: their UIDs and flags.
    std::vector<std::unique_ptr<TLxMessage>> standIns;
    // Index i means the same message here, in messages and in standIns. Entries that work does not
    // reach stay false, so done leaves those messages in the list.
    std::vector<bool> removed;
    bool intoTrash = false;
    QString target;
    QString targetText;
    bool copyFailed = false;
};

MessageActions::MessageActions(TLxIMAPIdentity& Identity, QObject* Parent)
    : IdentityWork(Identity, Parent)
{
}

MessageActions::~MessageActions()
{
    // The lambdas given to startWork capture this, so the work must have ended before the members
    // go.
    stop();
}

void MessageActions::stop()
{
    // Setting Stopping while idle would leave it there, with no done to reset it, and later starts
    // would be refused.
    if (m_state != State::Idle)
        m_state = State::Stopping;
    waitForWork();
}

bool MessageActions::startDelete(const QList<TLxMessage*>& Messages, bool WithoutTrash)
{
    auto run = std::make_shared<Run>();
    run->messages = Messages;
    run->intoTrash = !WithoutTrash && !IsTrashFolder(identity().SelectedFolder());
    return start(State::Deleting, std::move(run));
}

bool MessageActions::startMove(
    const QList<TLxMessage*>& Messages, const QString& Target, const QString& TargetText, bool Copy)
{
    auto run = std::make_shared<Run>();
    run->messages = Messages;
    run->target = Target;
    run->targetText = TargetText;
    return start(Copy ? State::Copying : State::Moving, std::move(run));
}

bool MessageActions::startEmptyTrash()
{
    if (!IsTrashFolder(identity().SelectedFolder()))
        return false;
    auto run = std::make_shared<Run>();
    const TLxMessageList& list = identity().Messages();
    for (int i = 0; i < list.Count(); ++i)
        run->messages.append(list.Items(i));
    return start(State::EmptyingTrash, std::move(run));
}

bool MessageActions::start(State Kind, std::shared_ptr<Run> Work)
{
    State idle = State::Idle;
    if (!m_state.compare_exchange_strong(idle, Kind))
        return false;
    Work->kind = Kind;
    for (const TLxMessage* message : std::as_const(Work->messages)) {
        auto standIn = std::make_unique<TLxMessage>();
        standIn->UID = message->UID;
        standIn->SetFlagText(message->FlagText());
        Work->standIns.push_back(std::move(standIn));
    }
    Work->removed.assign(Work->messages.size(), false);
    // Both lambdas share ownership of the Run, which keeps it alive after start returns.
    startWork([this, Work] { work(*Work); }, [this, Work] { done(*Work); });
    return true;
}

void MessageActions::work(Run& run)
{
    TLxIMAPIdentity& imap = identity();
    const int n = int(run.standIns.size());
    for (int i = 0; i < n && !stopping(); ++i) {
        TLxMessage& message = *run.standIns[std::size_t(i)];
        bool removed = false;
        switch (run.kind) {
        case State::Deleting: {
            bool copied = true;
            if (run.intoTrash) {
                tellStatus(Format(_("Moving message %d of %d to Trash folder"), { i + 1, n }));
                copied = imap.CopyMessage(message, imapTrash);
            } else {
                tellStatus(Format(_("Deleting message %d of %d"), { i + 1, n }));
            }
            // A message whose copy failed gets no deleted flag, so the expunge below does not take
            // it.
            if (copied) {
                message.SetFlags(message.Flags() | mfDeleted);
                removed = imap.StoreFlags(message);
            }
            run.copyFailed = run.copyFailed || !copied;
            break;
        }
        case State::Moving:
        case State::Copying: {
            tellStatus(Format(_("Moving message %d of %d to %s"), { i + 1, n, run.targetText }));
            const QString sourceFlags = message.FlagText();
            // True when the flag has to flip: drafts as target without mfDraft, or another target
            // with it. The XOR sets it in the first case and clears it in the second; otherwise no
            // extra store is sent.
            const bool changeDraft = (run.target == imapDrafts) != bool(message.Flags() & mfDraft);
            if (changeDraft) {
                message.SetFlags(message.Flags() ^ mfDraft);
                imap.StoreFlags(message);
            }
            const bool copied = imap.CopyMessage(message, run.target);
            if (copied && run.kind == State::Moving) {
                message.SetFlags(message.Flags() | mfDeleted);
                removed = imap.StoreFlags(message);
            } else if (changeDraft) {
                // A copy, or a move that did not happen, leaves the source as it was, on the server too.
                message.SetFlagText(sourceFlags);
                imap.StoreFlags(message);
            }
            run.copyFailed = run.copyFailed || !copied;
            break;
        }
        case State::EmptyingTrash:
            message.SetFlags(message.Flags() | mfDeleted);
            tellStatus(Format(_("Deleting message %d of %d"), { i + 1, n }));
            imap.StoreFlags(message);
            removed = true;
            break;
        case State::Idle:
        case State::Stopping:
            break;
        }
        run.removed[std::size_t(i)] = removed;
    }
    // Copying leaves removed false throughout and so does not expunge; a move does once at least
    // one source was flagged. A stopped batch passes here too, which completes the messages
    // already flagged.
    const bool anyRemoved = std::find(run.removed.begin(), run.removed.end(), true) != run.removed.end();
    if (run.kind == State::Deleting || run.kind == State::EmptyingTrash || anyRemoved)
        imap.Expunge();
}

void MessageActions::done(Run& run)
{
    // Only what the server now holds as deleted leaves the list: a message whose copy failed is still there.
    TLxMessageList& list = identity().Messages();
    for (qsizetype i = 0; i < run.messages.size(); ++i) {
        if (!run.removed[std::size_t(i)])
            continue;
        TLxMessage* message = run.messages.at(i);
        message->SetFlagText(run.standIns[std::size_t(i)]->FlagText());
        list.Remove(message);
        if (message->ReaderCount() == 0)
            delete message;
    }
    // Set before the signal, so a slot called directly by finished already finds Idle and can
    // start the next batch.
    m_state = State::Idle;
    emit finished(run.copyFailed);
}

void MessageActions::markMessages(const QList<TLxMessage*>& Messages, bool Read)
{
    const int n = int(Messages.size());
    for (int i = 0; i < n; ++i) {
        TLxMessage* message = Messages.at(i);
        tellStatus(Format(
            Read ? _("Marking message %d of %d as read") : _("Marking message %d of %d as unread"), { i + 1, n }));
        message->SetFlags(Read ? (message->Flags() | mfSeen) : (message->Flags() & ~mfSeen));
        identity().StoreFlags(*message);
    }
}

bool MessageActions::saveMessage(TLxMessage& Message, const QString& FileName)
{
    tellStatus(_("Downloading message..."));
    if (!identity().FetchMessage(Message))
        return false;
    tellStatus(_("Saving message"));
    QSaveFile file(FileName);
    // QSaveFile collects the data in a temporary file that replaces FileName only in commit; a
    // failed open or a write returning -1 ends the chain before that.
    return file.open(QIODevice::WriteOnly) && file.write(Message.lines()) >= 0 && file.commit();
}

} // namespace mail
