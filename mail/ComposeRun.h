#pragma once

#include "mail/IdentityWork.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TLxMailClientUser;
class TLxMessage;

namespace mail {

// Where a compose window's work on the servers stands; one thing runs at a time.
enum class ComposeState {
    // Nothing runs and nothing was sent: the fields are the user's.
    Editing,
    // The original is fetched on the run's worker.
    Downloading,
    // The fetch is being ended and the session logged in again.
    AbortingDownload,
    // The message is built, sent and its copy stored.
    Sending,
    // A send went out (its copy may have failed to store); nothing runs.
    Sent,
};

// The steps of a send that report progress.
enum class ComposeStep {
    // The message is built; the SMTP connection is being made.
    Connecting,
    // The SMTP conversation writes the message.
    Sending,
    // The sent copy is appended to "INBOX.Sent".
    Storing,
};

enum class SendOutcome {
    // Prepare refused (and told why); nothing went to a server.
    NotPrepared,
    // The SMTP server refused; Reply holds what it said.
    NotSent,
    // Sent, but its copy could not be stored: the draft stays.
    NotStored,
    // Sent and stored, and an edited draft replaced.
    Done,
};

enum class DraftOutcome {
    NotPrepared,
    NotStored,
    // The new draft is stored but the one it was edited from could not be deleted.
    OldDraftKept,
    Stored,
};

// The compose window's work on the mail servers: fetching the original of a reply, forward or edited draft, sending
// the message with its copy in "INBOX.Sent", and storing it as a draft that replaces the one it was edited from. It
// holds the message being written (whose UID and flags are the original's, so that a new draft names the old one)
// and the original, and keeps one state for all of it.
//
// Main thread. The fetch runs on a worker of the run's own; its progress and end come back as signals on the main
// thread. Send and SaveDraft block while the servers answer, with events running (the SMTP socket pumps them), so a
// caller guards what those events may reach; the state tells it. The mail client user is not owned and must outlive
// the run.
class ComposeRun : public QObject
{
    Q_OBJECT

public:
    // Builds the outgoing message and its comma-separated recipients from the window's fields; false (having told
    // the user why) leaves both as they were.
    using Prepare = std::function<bool(TLxMessage& Outgoing, QString& Recipients)>;

    explicit ComposeRun(QObject* Parent = nullptr);
    // A running fetch is ended without a new login (the keep-alive finds the closed session) and its worker waited
    // for; nothing is signalled.
    ~ComposeRun() override;

    void SetMailClientUser(TLxMailClientUser* User) { FMailClientUser = User; }
    TLxMailClientUser* MailClientUser() const { return FMailClientUser; }

    ComposeState State() const { return FState; }
    // The original is being fetched, or its fetch ended.
    bool Fetching() const { return FState == ComposeState::Downloading || FState == ComposeState::AbortingDownload; }
    // Nothing runs: a send may start and the window may close.
    bool Idle() const { return FState == ComposeState::Editing || FState == ComposeState::Sent; }

    // Starts writing in Mode (a TLxComposeMode) on Message: a fresh outgoing message with Message's UID and flags,
    // Message as the original unless the mode is a new message. Editing afterwards; the fetch is not started. Called
    // while nothing runs.
    void Load(TLxMessage* Message, quint8 Mode);
    quint8 Mode() const { return FMode; }
    // The message answered, forwarded or edited. Null for a new message (whose empty original the opener's caller
    // frees at once) and after an aborted fetch (nothing of it was shown, so nothing may replace it). While a list
    // or a reading window holds it, the run holds it too, so that neither frees it under the window.
    TLxMessage* Original() const { return FOriginal; }
    TLxMessage& Outgoing() const { return *FOutgoing; }

    // Downloading: fetches the original whole on the worker, unless it already is; `received` tells the bytes so
    // far, `fetched` the end. Does nothing without an original or while something runs.
    void FetchOriginal();
    // Bytes of the original received by the running or last fetch.
    qint64 BytesReceived() const { return FBytesReceived; }
    // AbortingDownload while the fetch is ended (events run meanwhile), the session logged in again and its folder
    // selected again; then Editing without an original. Nothing is signalled. Does nothing unless Downloading.
    void AbortFetch();

    // Sending: Prepare, the SMTP send (service or external server as the user's settings say) and the copy in
    // "INBOX.Sent"; an edited draft still held by its list is then deleted. `progress` tells each step,
    // `recipientsRejected` the recipients the server refused while it took the others. Sent once the SMTP server
    // took it, else back to the state before. Refused (NotPrepared, Prepare not called) unless Idle.
    SendOutcome Send(const Prepare& Build, QString& Reply);
    // Prepares the message and appends it to the drafts; the draft it was edited from (while its list still holds
    // it) is deleted then. Refused (NotPrepared) unless Idle.
    DraftOutcome SaveDraft(const Prepare& Build);

    // The user's own sender: FullName + " <" + address + ">"; empty without a mail client user.
    QString FromText() const;
    QString FullName() const;
    void SetFullName(const QString& Name);

signals:
    // Total bytes of the original received so far, of its Size.
    void received(qint64 Total, qint64 Size);
    // The fetch ended (not after AbortFetch); Result is the server's text of a failure.
    void fetched(bool Ok, const QString& Result);
    // Done bytes of Total (the encoded message's characters) in Step; counted from 0 in each step.
    void progress(mail::ComposeStep Step, qint64 Done, qint64 Total);
    void recipientsRejected(const QStringList& Rejected);

private:
    void setOriginal(TLxMessage* Message);
    void releaseOriginal();
    struct FetchOutcome
    {
        bool ok = false;
        // The server's text of the fetch.
        QString result;
    };
    // Worker thread: the original is held until the worker is waited for.
    void download(TLxMessage& Message, FetchOutcome& Outcome);
    void downloadEnded(bool Ok, const QString& Result);
    void onReceived(qint64 Bytes);
    SendOutcome sendAndStore(const Prepare& Build, QString& Reply);
    void report(ComposeStep Step, qint64 Bytes);
    void removeOldDraft();
    // An edited draft that its list still holds: its UID names a message of the selected folder only while its list
    // has not been cleared (another folder selected, or its headers fetched again).
    bool replacesDraft() const;

    TLxMailClientUser* FMailClientUser = nullptr;
    ComposeState FState = ComposeState::Editing;
    quint8 FMode = 0;
    std::unique_ptr<TLxMessage> FOutgoing;
    TLxMessage* FOriginal = nullptr;
    bool FHoldsOriginal = false;
    qint64 FBytesReceived = 0;
    // The step being reported, its bytes so far and the encoded message's length.
    ComposeStep FStep = ComposeStep::Connecting;
    qint64 FStepBytes = 0;
    qint64 FMessageLength = 0;
    // Fetches the original.
    std::unique_ptr<OwnWorker> FWorker;
};

} // namespace mail
