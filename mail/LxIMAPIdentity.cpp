/*
 * Keeps one IMAP session on a shared client and turns the mail program's folder and message
 * operations into its commands. Folder names are converted between the IMAP form kept here and the
 * decoded form the client speaks, and the outcome of a command is recorded under a lock for other
 * threads to read. A header download selects a folder, fetches batches, parses each answer into
 * the message list and sorts it at the end. Login resumes the keep-alive thread and Logout
 * suspends it; between them a probe decides whether the session still lives, and the
 * m_aliveDisabled flag carries a dead or closed session over to the next login.
 */
#include "mail/LxIMAPIdentity.h"

#include "foundation/Exception.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "mail/AliveThread.h"
#include "mail/FetchResponse.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "platform/clock/Clock.h"
#include "platform/imap/ImapClient.h"
#include "platform/imap/ImapUtf7.h"
#include "session/LxFtpClient.h"

#include <algorithm>

using platform::imap::ImapClient;

namespace {

constexpr quint32 kBatch = 25;
constexpr int kProbeTimeout = 6000;
constexpr int kReloginTimeout = 1000;

const QString kDrafts = QStringLiteral("INBOX.Drafts");
const QString kRecentFlag = QStringLiteral("\\Recent");

// Program-wide, as the trace has always counted them; only the main thread probes.
int probeCount = 0;

// The identity keeps folders by their IMAP names, modified UTF-7 included; the client speaks in decoded names and
// encodes them on the wire itself.
QString clientName(const QString& imapName)
{
    return platform::imap::ImapUtf7::decode(imapName);
}

// The reverse of clientName. A folder listed by the client as "INBOX.Entwürfe" is kept as
// "INBOX.Entw&APw-rfe", and clientName turns it back before a command is sent.
QString imapName(const QString& clientName)
{
    return platform::imap::ImapUtf7::encode(clientName);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Compares whole words and ignores case, so "\Seen \deleted" holds \Deleted, while a longer
// keyword that merely begins with the same letters does not match. An empty flag text holds
// nothing.
bool hasFlag(const QString& flags, const QString& flag)
{
    const QStringList words = flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(words.cbegin(), words.cend(),
        [&flag](const QString& word) { return word.compare(flag, Qt::CaseInsensitive) == 0; });
}

} // namespace

// FtpClient may be null; the credentials then stay unset until SetImapCredentials. The progress
// hook turns the client's running totals into differences before it calls the handler. The
// keep-alive thread is made last because it receives this object and must find the client, the
// clock and the list in place.
TLxIMAPIdentity::TLxIMAPIdentity(TLxFtpClient* FtpClient, std::shared_ptr<platform::Clock> Clock)
    : m_ftpClient(FtpClient)
    , m_clock(Clock ? std::move(Clock) : platform::Clock::system())
    , m_imap(std::make_unique<ImapClient>())
    , m_messages(std::make_unique<TLxMessageList>())
{
    if (m_ftpClient)
        SetImapCredentials(m_ftpClient->UserName(), m_ftpClient->PassWord());
    m_imap->setSkipGreeting(true);
    // Totals of 100 and then 250 received bytes report 100 and then 150. If the next total is 40,
    // it is below the last one, so a new connection has begun and the whole 40 is reported.
    m_imap->setProgressHook([this](qint64 Received, qint64 Sent) {
        // The client counts per connection; a new connection starts again at 0.
        const qint64 received = Received >= m_reportedReceived ? Received - m_reportedReceived : Received;
        const qint64 sent = Sent >= m_reportedSent ? Sent - m_reportedSent : Sent;
        m_reportedReceived = Received;
        m_reportedSent = Sent;
        std::shared_ptr<const TProgressProc> handler;
        {
            // The lock covers only the copy of the pointer. The copy also keeps the handler alive
            // during the call when SetProgressHandler replaces it from another thread.
            const std::lock_guard lock(m_progressLock);
            handler = m_progress;
        }
        if (handler && (received > 0 || sent > 0))
            (*handler)(received, sent);
    });
    m_aliveThread = std::make_unique<TAliveThread>(*this, m_clock);
}

TLxIMAPIdentity::~TLxIMAPIdentity()
{
    // The thread works on this object. By declaration order it would be destroyed only after the
    // atomics and mutexes declared below it, so it is ended here while they still exist.
    m_aliveThread.reset();
}

void TLxIMAPIdentity::SetImapCredentials(const QString& UserName, const QString& Password)
{
    // RecentCount copies the name and password on its worker under the same lock, so it gets a
    // matching pair and never a new name with an old password.
    const std::lock_guard lock(m_targetLock);
    m_imap->setUserName(UserName);
    m_imap->setPassword(Password);
}

QString TLxIMAPIdentity::ImapUserName() const
{
    const std::lock_guard lock(m_targetLock);
    return m_imap->userName();
}

void TLxIMAPIdentity::SetImapPort(int Port)
{
    m_imapPort = Port;
    SetImapTarget(QStringLiteral("localhost"), quint16(Port));
}

void TLxIMAPIdentity::SetSmtpPort(int Port)
{
    m_smtpPort = Port;
    SmtpClient.TargetHost = QStringLiteral("localhost");
    SmtpClient.TargetPort = QString::number(Port);
}

QString TLxIMAPIdentity::ImapTargetHost() const
{
    const std::lock_guard lock(m_targetLock);
    return m_imap->targetHost();
}

quint16 TLxIMAPIdentity::ImapTargetPort() const
{
    const std::lock_guard lock(m_targetLock);
    return m_imap->targetPort();
}

void TLxIMAPIdentity::SetImapTarget(const QString& Host, quint16 Port)
{
    const std::lock_guard lock(m_targetLock);
    m_imap->setTargetHost(Host);
    m_imap->setTargetPort(Port);
}

int TLxIMAPIdentity::ImapTimeout() const
{
    return m_imap->timeout();
}

void TLxIMAPIdentity::SetImapTimeout(int MSecs)
{
    m_imap->setTimeout(MSecs);
}

QString TLxIMAPIdentity::FromText() const
{
    return FullName + QStringLiteral(" <") + EMailAddress + QLatin1Char('>');
}

QString TLxIMAPIdentity::LastResult() const
{
    const std::lock_guard lock(m_resultLock);
    return m_lastResult;
}

bool TLxIMAPIdentity::LastResultOk() const
{
    const std::lock_guard lock(m_resultLock);
    return m_lastResultOk;
}

QDateTime TLxIMAPIdentity::LastCommandTime() const
{
    const std::lock_guard lock(m_resultLock);
    // A stored 0 means that no command has been recorded yet and gives a null time instead of the
    // start of the epoch.
    return m_lastCommand ? QDateTime::fromMSecsSinceEpoch(m_lastCommand) : QDateTime();
}

QDateTime TLxIMAPIdentity::LastSuccessTime() const
{
    const qint64 success = m_lastSuccess.load();
    return success ? QDateTime::fromMSecsSinceEpoch(success) : QDateTime();
}

int TLxIMAPIdentity::ProbeCount()
{
    return probeCount;
}

// Takes the text of the last command, so it has to be called before another command is sent.
// Operations that send further commands first save the text and use the overload below.
void TLxIMAPIdentity::RecordResult(bool Ok)
{
    RecordResult(Ok, m_imap->threadOutcome().resultString);
}

// Stores the outcome of a command for any thread to read. The wall clock time is for display; the
// monotonic time lets the keep-alive measure silence without being misled by a change of the
// system clock. A failure leaves both success times as they were.
void TLxIMAPIdentity::RecordResult(bool Ok, const QString& Text)
{
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    const qint64 monotonic = m_clock->monotonicMs();
    {
        const std::lock_guard lock(m_resultLock);
        m_lastResult = Text;
        m_lastResultOk = Ok;
        m_lastCommand = now;
    }
    if (Ok) {
        m_lastSuccess = now;
        m_lastSuccessMonotonic = monotonic;
    }
}

// The operations record their result inside the command, so after a success the success time is
// already fresh when the keep-alive resumes, and a long transfer is not taken for silence.
template <typename Command> bool TLxIMAPIdentity::paused(Command&& command)
{
    m_aliveThread->Suspend();
    const bool ok = command();
    m_aliveThread->Resume();
    return ok;
}

void TLxIMAPIdentity::status(const QString& Text) const
{
    if (OnStatus)
        OnStatus(Text);
}

// Returns only when the thread is no longer suspended, and does nothing if it already runs. The
// first eleven rounds (i from 0 to 10) resume the existing thread; from then on each round
// replaces it with a new one, which starts paused and so needs its own Resume.
void TLxIMAPIdentity::resumeAliveThread()
{
    for (int i = 0; m_aliveThread->Suspended(); ++i) {
        if (i <= 10) {
            DebugTrace(QStringLiteral("TLxIMAPIdentity.Login: FAliveThread.Suspended = True"));
            DebugTrace(QStringLiteral("TLxIMAPIdentity.Login: calling FAliveThread.Resume"));
            m_aliveThread->Resume();
        } else {
            m_aliveThread = std::make_unique<TAliveThread>(*this, m_clock);
            m_aliveThread->Resume();
        }
    }
}

// Logs in, then wakes the keep-alive and makes sure that the drafts, sent and trash folders exist.
// Only the login decides the return value and the recorded result.
bool TLxIMAPIdentity::Login()
{
    DebugTrace(QStringLiteral("About to call FIMAP.Login in TLxIMAPIdentity.Login"));
    const bool ok = m_imap->login();
    // Saved now because the folder commands below replace the client's outcome, and RecordResult
    // at the end must report the login.
    const QString result = m_imap->threadOutcome().resultString;
    if (!ok) {
        DebugTrace(QStringLiteral("Error - Call FIMAP.Login in TLxIMAPIdentity.Login failed, returned False."));
    } else {
        DebugTrace(QStringLiteral("Call FIMAP.Login in TLxIMAPIdentity.Login OK, returned True."));
        m_isLoggedIn = true;
        // The flag is set when AliveReconnect found the session dead and also by Logout. A login
        // after either therefore raises FOnImapReconnected unless SetAliveDisabled(false) was
        // called before. The flag is cleared only after the handler has returned, so the
        // keep-alive stays idle during the call.
        if (m_aliveDisabled) {
            DebugTrace(QStringLiteral("TLxIMAPIdentity.Login: FAliveDisabled = True"));
            DebugTrace(QStringLiteral("Calling FOnImapReconnected, setting  FAliveDisabled := False"));
            if (FOnImapReconnected)
                FOnImapReconnected(nullptr);
            m_aliveDisabled = false;
        } else {
            DebugTrace(QStringLiteral("TLxIMAPIdentity.Login: FAliveDisabled = False"));
        }
        resumeAliveThread();
        // The list holds decoded names, hence the conversion before the comparison. If the listing
        // fails it may be empty; creating and subscribing are then tried for all three folders,
        // and their failures do not affect the login.
        QStringList subscribed;
        m_imap->listSubscribed(subscribed);
        for (const QString& folder : { kDrafts, QStringLiteral("INBOX.Sent"), QStringLiteral("INBOX.Trash") }) {
            if (subscribed.contains(clientName(folder)))
                continue;
            m_imap->createFolder(clientName(folder));
            m_imap->subscribeFolder(clientName(folder));
        }
    }
    RecordResult(ok, result);
    return ok;
}

// Forgets the session locally whatever the server answers: the headers, folders and credentials
// are gone even when false is returned. The keep-alive is suspended first, so that it does not
// probe a session being closed, and stays so until the next Login.
bool TLxIMAPIdentity::Logout()
{
    if (m_aliveThread->Suspended()) {
        DebugTrace(QStringLiteral("TLxIMAPIdentity.Logout - Alive thread already suspened"));
    } else {
        DebugTrace(QStringLiteral("TLxIMAPIdentity.Logout - Suspending noop thread"));
        m_aliveThread->Suspend();
    }
    m_isLoggedIn = false;
    m_messages->Clear();
    Folders.clear();
    SetImapCredentials(QString(), QString());
    // The client closes its connection whatever LOGOUT's answer was.
    const bool ok = m_imap->logout();
    RecordResult(ok);
    // Set only after LOGOUT has run. It keeps the keep-alive idle and makes the next Login count
    // as a reconnect unless the caller clears it.
    m_aliveDisabled = true;
    if (!ok)
        DebugTrace(QStringLiteral("Forcing close of IMAP socket since graceful logout failed"));
    return ok;
}

bool TLxIMAPIdentity::IsAlive()
{
    // A command of the download's worker is running: the session is plainly alive, and a second command would
    // only wait for it.
    if (m_imap->busy()) {
        DebugTrace(QStringLiteral("Noop = True (session busy)"));
        return true;
    }
    // The time-out belongs to the shared client, so the caller's value is saved here and put back
    // after the probe and the possible login; otherwise later commands would run with 6 s or 1 s.
    const int timeout = m_imap->timeout();
    m_imap->setTimeout(kProbeTimeout);
    ++probeCount;
    bool ok = m_imap->capability();
    DebugTrace(Format(QStringLiteral("Hacked noop result = %s noop count = %d"), { boolText(ok), probeCount }));
    if (!ok) {
        m_imap->setTimeout(kReloginTimeout);
        DebugTrace(QStringLiteral("Trying to reuse old imap port"));
        // The login replaces the failed probe's outcome, so the result recorded below is the
        // login's. A session revived here counts as alive, and AliveReconnect then leaves
        // m_aliveDisabled alone.
        ok = m_imap->login();
        if (ok) {
            DebugTrace(QStringLiteral("Success, could log in using old imap port"));
            if (FOnImapReconnected)
                FOnImapReconnected(nullptr);
        } else {
            DebugTrace(QStringLiteral("Unable to log in using old imap port"));
        }
    }
    m_imap->setTimeout(timeout);
    DebugTrace(Format(QStringLiteral("Noop = %s"), { boolText(ok) }));
    RecordResult(ok);
    return ok;
}

void TLxIMAPIdentity::AliveReconnect()
{
    DebugTrace(QStringLiteral("AliveReconnect - checking IsAlive"));
    if (IsAlive())
        return;
    // Set before the event is raised, so that a handler which calls Login at once gets the
    // reconnect path there.
    m_aliveDisabled = true;
    DebugTrace(QStringLiteral("TLxIMAPIdentity.AliveReconnect: IsAlive returned false"));
    if (FOnImapNotConnected) {
        DebugTrace(QStringLiteral("TLxIMAPIdentity.AliveReconnect: Calling FOnImapNotConnected"));
        FOnImapNotConnected(this);
    } else {
        DebugTrace(QStringLiteral("FOnImapNotConnected not assigned!"));
    }
}

// Works on a client of its own, so the long-lived session and its selected folder are not
// disturbed and no wait for a running command is needed. Zero is a valid answer: it returns 0 and
// leaves NewMail as it was, while -1 stands for a failed login or status command.
int TLxIMAPIdentity::RecentCount(const QString& Folder, bool Record)
{
    ImapClient client;
    {
        // Held only for the copying; the login and the status command run without it, so the main
        // thread is not blocked by the network when it changes the target.
        const std::lock_guard lock(m_targetLock);
        client.setUserName(m_imap->userName());
        client.setPassword(m_imap->password());
        client.setTargetHost(m_imap->targetHost());
        client.setTargetPort(m_imap->targetPort());
    }
    int result = -1;
    const bool loggedIn = client.login();
    if (loggedIn) {
        result = client.statusRecent(clientName(Folder));
        if (result > 0)
            NewMail = true;
    }
    // Has to come before logout, whose answer would replace the result text of the status command.
    if (Record)
        RecordResult(result != -1, client.resultString());
    if (loggedIn)
        client.logout();
    return result;
}

bool TLxIMAPIdentity::ListFolders()
{
    return paused([this] {
        // The old list is dropped before the command is sent, so it does not survive a failed
        // listing.
        Folders.clear();
        QStringList names;
        const bool ok = m_imap->listSubscribed(names);
        for (const QString& name : std::as_const(names))
            Folders.append(imapName(name));
        std::sort(Folders.begin(), Folders.end());
        RecordResult(ok);
        return ok;
    });
}

bool TLxIMAPIdentity::CreateFolder(const QString& Name)
{
    const bool ok = m_imap->createFolder(clientName(Name));
    RecordResult(ok);
    return ok;
}

bool TLxIMAPIdentity::SubscribeFolder(const QString& Name)
{
    const bool ok = m_imap->subscribeFolder(clientName(Name));
    // The name goes to the end of the list; sorted order returns with the next ListFolders.
    if (ok)
        Folders.append(Name);
    RecordResult(ok);
    return ok;
}

bool TLxIMAPIdentity::DeleteFolder(const QString& Name)
{
    const bool ok = m_imap->deleteFolder(clientName(Name));
    // The unsubscribe below would replace this text, and the outcome to record is that of the
    // deletion.
    const QString result = m_imap->threadOutcome().resultString;
    if (ok) {
        m_imap->unsubscribeFolder(clientName(Name));
        Folders.removeAll(Name);
    }
    RecordResult(ok, result);
    return ok;
}

// Moves the subscription along with the name: the old name is unsubscribed first, and afterwards
// the new name is subscribed, or the old one again when the rename failed. The return value tells
// only about the rename.
bool TLxIMAPIdentity::RenameFolder(const QString& OldName, const QString& NewName)
{
    m_imap->closeFolder();
    m_imap->unsubscribeFolder(clientName(OldName));
    const bool ok = m_imap->renameFolder(clientName(OldName), clientName(NewName));
    const QString result = m_imap->threadOutcome().resultString;
    Folders.removeAll(OldName);
    SubscribeFolder(ok ? NewName : OldName);
    // SubscribeFolder has just recorded its own outcome; this overwrites it with that of the
    // rename.
    RecordResult(ok, result);
    return ok;
}

bool TLxIMAPIdentity::CloseFolder()
{
    const bool ok = m_imap->closeFolder();
    RecordResult(ok);
    return ok;
}

bool TLxIMAPIdentity::SelectFolder(const QString& Name)
{
    const bool ok = m_imap->selectFolder(clientName(Name));
    RecordResult(ok);
    return ok;
}

bool TLxIMAPIdentity::Expunge()
{
    const bool ok = m_imap->expunge();
    RecordResult(ok);
    return ok;
}

QString TLxIMAPIdentity::SelectedFolder() const
{
    return imapName(m_imap->selectedFolder());
}

void TLxIMAPIdentity::AbortCommand()
{
    m_imap->abort();
}

void TLxIMAPIdentity::SetProgressHandler(TProgressProc Handler)
{
    // An empty function becomes a null pointer, so the hook needs to test only the pointer.
    auto handler = Handler ? std::make_shared<const TProgressProc>(std::move(Handler)) : nullptr;
    const std::lock_guard lock(m_progressLock);
    m_progress = std::move(handler);
}

QString TLxIMAPIdentity::ParseFetchResponse(
    const QByteArray& Response, quint32 First, quint32 Last, TLxMessageList& Into)
{
    const mail::FetchResponse answer(Response);
    // The second condition ends the loop when Last is the largest 32-bit number: the counter would
    // wrap to 0, which is still not above Last.
    for (quint32 sequence = First; sequence <= Last && sequence >= First; ++sequence) {
        const mail::FetchResponse::Message* items = answer.message(sequence);
        if (!items)
            return answer.broken() ? QStringLiteral("Fetch error 1") : QStringLiteral("Fetch error 10");
        // In the order the items are asked for, each one's absence and then its form.
        const std::pair<const mail::FetchResponse::Item&, int> checks[] = {
            { items->flags, 9 },
            { items->uid, 7 },
            { items->size, 5 },
            { items->header, 3 },
        };
        // Each item has two codes, the second one lower: a missing UID gives 7, a malformed one 6.
        // Since the checks precede the test for \Deleted, a bad item in a deleted message stops
        // the batch too.
        for (const auto& [item, missing] : checks) {
            if (!item.present)
                return QStringLiteral("Fetch error %1").arg(missing);
            if (!item.valid)
                return QStringLiteral("Fetch error %1").arg(missing - 1);
        }
        const QString flags = QString::fromUtf8(items->flags.value);
        if (hasFlag(flags, QStringLiteral("\\Deleted")))
            continue;
        std::unique_ptr<TLxMessage> message;
        // The constructor gets the UID and the size as text; a conversion that fails there is
        // reported under the code of a bad UID.
        try {
            message = std::make_unique<TLxMessage>(
                QString::fromLatin1(items->uid.value), &Into, flags, QString::fromLatin1(items->size.value));
        } catch (const EConvertError&) {
            return QStringLiteral("Fetch error 6");
        }
        message->parseHeaders(items->header.value);
        Into.Add(message.release());
    }
    return QString();
}

bool TLxIMAPIdentity::DownloadHeaders(const QString& Folder, const TStatusProc& Status)
{
    OnStatus = Status;
    // When the folder cannot be opened, the function returns before the list is cleared, so the
    // headers of the previous folder stay.
    if (!m_imap->selectFolder(clientName(Folder))) {
        RecordResult(false);
        status(Format(QStringLiteral("Unable to open the folder \"%s\""), { Folder }));
        return false;
    }
    const quint32 count = m_imap->threadOutcome().selectedCount;
    // The list stays quiet until the end: its user refreshes once the download has returned.
    m_messages->Updating = true;
    m_messages->Clear();
    bool ok = true;
    // With 60 messages the batches are 1-25, 26-50 and 51-60, the last cut by count. An empty
    // folder runs no batch and succeeds with an empty list. The first failing batch ends the loop.
    for (quint32 first = 1; ok && first <= count; first += kBatch)
        ok = fetchBatch(first, std::min(count, first + kBatch - 1), count);
    if (!ok)
        status(Format(QStringLiteral("Unable to start download of messages from the mail folder \"%s\""), { Folder }));
    // Reached after a failed batch as well, so the headers read until then remain in the list in
    // sorted order.
    m_messages->Sort(0);
    m_messages->Updating = false;
    return ok;
}

// Fails either when the command fails or when its answer cannot be parsed. In the second case the
// command is still recorded as a success, because the server did answer, and the parser's text
// goes to the status instead.
bool TLxIMAPIdentity::fetchBatch(quint32 First, quint32 Last, quint32 Count)
{
    status(Format(QStringLiteral("Downloading headers %d to %d of %d, press ESC to cancel"),
        { qint64(First), qint64(Last), qint64(Count) }));
    const bool fetched = m_imap->fetchHeaders(First, Last);
    const ImapClient::Outcome outcome = m_imap->threadOutcome();
    if (!fetched) {
        RecordResult(false, outcome.resultString);
        return false;
    }
    const QString error = ParseFetchResponse(outcome.fullResult, First, Last, *m_messages);
    RecordResult(true, outcome.resultString);
    if (error.isEmpty())
        return true;
    status(error);
    return false;
}

bool TLxIMAPIdentity::FetchMessage(TLxMessage& Message)
{
    if (Message.Downloaded)
        return true;
    return paused([&] {
        QByteArray bytes;
        const bool ok = m_imap->fetchMessage(Message.UID, bytes);
        if (ok) {
            Message.parse(bytes);
            // Set only after a successful fetch, so a failed one is tried again at the next call.
            Message.Downloaded = true;
        }
        RecordResult(ok);
        return ok;
    });
}

bool TLxIMAPIdentity::StoreFlags(TLxMessage& Message)
{
    QStringList flags = Message.FlagText().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    flags.removeIf([](const QString& flag) { return flag.compare(kRecentFlag, Qt::CaseInsensitive) == 0; });
    // Replace makes the server's flags equal to this list, so a flag no longer in FlagText is
    // removed there. "\Seen \Recent work" is sent as "\Seen work".
    const bool ok = m_imap->storeFlags(Message.UID, ImapClient::StoreMode::Replace, flags.join(QLatin1Char(' ')));
    RecordResult(ok);
    return ok;
}

// Only marks the message, leaving its other flags as they are. It stays in the folder until
// Expunge, but ParseFetchResponse leaves it out of the next header download.
bool TLxIMAPIdentity::DeleteMessage(TLxMessage& Message)
{
    const bool ok = m_imap->storeFlags(Message.UID, ImapClient::StoreMode::Add, QStringLiteral("\\Deleted"));
    RecordResult(ok);
    return ok;
}

bool TLxIMAPIdentity::CopyMessage(TLxMessage& Message, const QString& Folder)
{
    const bool ok = m_imap->copyMessage(Message.UID, clientName(Folder));
    RecordResult(ok);
    return ok;
}

bool TLxIMAPIdentity::AppendMessage(TLxMessage& Message, const QString& Folder)
{
    return paused([&] {
        const bool ok = m_imap->append(clientName(Folder), Message.lines());
        RecordResult(ok);
        return ok;
    });
}

// Differs from AppendMessage in its fixed folder, which Login tries to create, and in the \Draft
// flag given to the stored message.
bool TLxIMAPIdentity::AppendDraft(TLxMessage& Message)
{
    return paused([&] {
        const bool ok = m_imap->append(clientName(kDrafts), Message.lines(), QStringLiteral("\\Draft"));
        RecordResult(ok);
        return ok;
    });
}
