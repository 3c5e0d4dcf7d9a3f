/*
 * Runs IMAP commands through libetpan on a connection that ImapStream makes. Each command is a
 * function handed to run(), which takes the client's turn, calls it and lets record() turn its
 * libetpan code into a result text and, where the session cannot go on, a disconnect. login() has
 * to come first, since the other commands are refused without a connection. The selected folder
 * and its count sit behind a lock of their own, and each thread keeps the outcome of its last
 * command, so neither has to wait for a command that is running.
 */
#include "platform/imap/ImapClient.h"

#include "platform/imap/ImapStream.h"
#include "platform/imap/ImapUtf7.h"
#include "platform/net/EventPump.h"
#include "platform/net/IoWaiter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <libetpan/libetpan.h>

#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcImap, "orvan.platform.imap")

namespace platform::imap {

namespace {

// libetpan's caller-owned objects, each freed once by its own function.
template <auto Free> struct FreeWith
{
    template <typename T> void operator()(T* object) const
    {
        if (object)
            Free(object);
    }
};
// The free function is part of the type, so an Owned built from a bare pointer knows how to free
// it. A null pointer is fine, which lets results be wrapped before the command's code is checked.
template <typename T, auto Free> using Owned = std::unique_ptr<T, FreeWith<Free>>;

using OwnedSet = Owned<mailimap_set, mailimap_set_free>;
using OwnedFetchType = Owned<mailimap_fetch_type, mailimap_fetch_type_free>;
using OwnedFetchList = Owned<clist, mailimap_fetch_list_free>;
using OwnedMailboxList = Owned<clist, mailimap_list_result_free>;
using OwnedFlagList = Owned<mailimap_flag_list, mailimap_flag_list_free>;
using OwnedStoreFlags = Owned<mailimap_store_att_flags, mailimap_store_att_flags_free>;
using OwnedCapabilities = Owned<mailimap_capability_data, mailimap_capability_data_free>;
using OwnedStatusList = Owned<mailimap_status_att_list, mailimap_status_att_list_free>;
using OwnedStatus = Owned<mailimap_mailbox_data_status, mailimap_mailbox_data_status_free>;

// Failures of our own, below libetpan's codes.
constexpr int kConnectFailed = -1;
// CAPABILITY was answered without IMAP4rev1; record() drops the connection for it.
constexpr int kNotImap4rev1 = -2;
// The FETCH itself ended with OK, so the connection stays usable.
constexpr int kNoSuchMessage = -3;
constexpr int kOutOfMemory = -4;

// Bytes shown of one trace entry: of 2000 bytes the first 512 appear, followed by " ... (2000
// bytes)".
constexpr qsizetype kTraceLimit = 512;

// Counted up before use, so the first client gets 1 and the 0 of a fresh ThreadOutcome matches no
// client.
std::atomic<quint64> clientSerials { 0 };

// The last outcome of the thread's last client.
struct ThreadOutcome
{
    // A serial rather than a pointer: a new client at the address of a destroyed one must not
    // inherit its outcome.
    quint64 client = 0;
    ImapClient::Outcome outcome;
};
// There is one slot for each thread, so a command on a second client replaces what the first one
// left here.
thread_local ThreadOutcome threadOutcomes;

// Both libetpan loggers end here. Types not listed in the switch are dropped without a trace.
void trace(int type, const char* data, size_t size)
{
    if (!lcImap().isDebugEnabled())
        return;
    const char* direction = nullptr;
    switch (type) {
    case MAILSTREAM_LOG_TYPE_DATA_SENT_PRIVATE:
        // The password, which libetpan marks private while it sends it.
        qCDebug(lcImap).noquote() << "> ***";
        return;
    case MAILSTREAM_LOG_TYPE_DATA_SENT:
        direction = ">";
        break;
    case MAILSTREAM_LOG_TYPE_DATA_RECEIVED:
        direction = "<";
        break;
    case MAILSTREAM_LOG_TYPE_ERROR_PARSE:
        direction = "! unreadable:";
        break;
    default:
        return;
    }
    // The size is limited before the copy, so a large message costs no more than a short line. The
    // cut may split a UTF-8 character, which then shows as a replacement character.
    QByteArray text(data, qsizetype(std::min<size_t>(size, kTraceLimit)));
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    QString line = QString::fromUtf8(text);
    if (qsizetype(size) > kTraceLimit)
        line += QStringLiteral(" ... (%1 bytes)").arg(size);
    qCDebug(lcImap).noquote() << direction << line;
}

void traceSession(mailimap*, int type, const char* data, size_t size, void*)
{
    trace(type, data, size);
}

void traceStream(mailstream*, int type, const char* data, size_t size, void*)
{
    trace(type, data, size);
}

// What a server said when it ended the session ("* BYE Server shutting down."), for the text of the failure.
QString byeText(const QByteArray& received)
{
    // The first BYE line counts. "* BYE " is six bytes long and trimmed() takes the CR, so "* BYE
    // Server shutting down.\r" gives " (Server shutting down.)"; the leading blank joins it to the
    // error text before it.
    for (const QByteArray& line : received.split('\n')) {
        if (line.startsWith("* BYE "))
            return QStringLiteral(" (%1)").arg(QString::fromUtf8(line.mid(6).trimmed()));
    }
    return {};
}

// Folder names travel in IMAP's modified UTF-7. The string is returned by value: callers pass
// c_str() of the temporary, which lives until the libetpan call in the same expression has
// returned.
std::string wireName(const QString& folder)
{
    return ImapUtf7::encode(folder).toStdString();
}

// A blank-separated flag text ("\Seen $Label1", parentheses allowed) as libetpan's list; nullptr when empty.
OwnedFlagList flagList(const QString& flags)
{
    QString text = flags.trimmed();
    if (text.startsWith(u'(') && text.endsWith(u')'))
        text = text.mid(1, text.size() - 2);
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The callers treat no words differently: append() sends no flag list at all, while
    // storeFlags() needs an empty one.
    if (words.isEmpty())
        return nullptr;
    OwnedFlagList list(mailimap_flag_list_new_empty());
    for (const QString& word : words) {
        mailimap_flag* flag = nullptr;
        // IMAP's system flags are case-insensitive, so "\seen" has to become the same flag as
        // "\Seen".
        const auto is
            = [&word](const char* name) { return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        // The five system flags have constructors of their own. Another word with a backslash
        // becomes an extension, stored without the backslash because libetpan writes it; the rest
        // are keywords. libetpan releases these names with free(), hence strdup().
        if (is("\\Answered"))
            flag = mailimap_flag_new_answered();
        else if (is("\\Flagged"))
            flag = mailimap_flag_new_flagged();
        else if (is("\\Deleted"))
            flag = mailimap_flag_new_deleted();
        else if (is("\\Seen"))
            flag = mailimap_flag_new_seen();
        else if (is("\\Draft"))
            flag = mailimap_flag_new_draft();
        else if (word.startsWith(u'\\'))
            flag = mailimap_flag_new_flag_extension(::strdup(word.mid(1).toUtf8().constData()));
        else
            flag = mailimap_flag_new_flag_keyword(::strdup(word.toUtf8().constData()));
        // The list owns a flag once the add has succeeded. Until then the flag must be freed here,
        // while the flags added earlier go with the list.
        if (!flag || mailimap_flag_list_add(list.get(), flag) != 0) {
            if (flag)
                mailimap_flag_free(flag);
            return nullptr;
        }
    }
    return list;
}

} // namespace

struct ImapClient::Session
{
    struct Free
    {
        void operator()(mailimap* handle) const
        {
            // mailimap_free() would send LOGOUT on a connection that may be dead: close it first.
            if (handle->imap_stream) {
                mailstream_close(handle->imap_stream);
                // mailstream_close() has freed the stream, so mailimap_free() must not find the
                // pointer any more.
                handle->imap_stream = nullptr;
            }
            mailimap_free(handle);
        }
    };
    std::unique_ptr<mailimap, Free> imap;
};

// One call's turn on the client, or its refusal when this thread already has the turn.
class ImapClient::CallScope
{
public:
    // Takes the turn in one of two ways: a worker thread blocks on the lock, while the main thread
    // keeps processing events until it gets it. A nested call on the thread that has the turn
    // leaves m_entered false.
    explicit CallScope(ImapClient& client)
        : m_client(client)
    {
        // Only the thread itself stores its own id, and it clears it before unlocking, so equality
        // means this very thread is inside a command. Waiting here would then be waiting for
        // itself.
        if (client.m_callThread.load() == std::this_thread::get_id())
            return;
        if (!net::IoWaiter::onMainThread()) {
            client.m_callLock.lock();
        } else if (!client.m_callLock.try_lock()) {
            // Windows stay alive while a worker's command runs; the worker posts an event when it is done.
            ++client.m_mainThreadWaiting;
            // The condition is the locking itself: once it returns true the lock is held, and no
            // other thread can slip in between a check and a lock.
            net::processEventsUntil([&client] { return client.m_callLock.try_lock(); }, QDeadlineTimer::Forever);
            // A counter rather than a flag: an event handled during the wait may call a command
            // too and wait in a nested loop.
            --client.m_mainThreadWaiting;
        }
        client.m_callThread = std::this_thread::get_id();
        m_entered = true;
    }
    ~CallScope()
    {
        if (!m_entered)
            return;
        // Cleared while the lock is still held; after the unlock this could wipe out the id that
        // the next thread has just stored.
        m_client.m_callThread = std::thread::id();
        m_client.m_callLock.unlock();
        // The empty call does nothing itself. Its event wakes the main thread's event loop, so
        // that the waiting condition is tried again.
        if (m_client.m_mainThreadWaiting > 0 && QCoreApplication::instance())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    bool entered() const { return m_entered; }

private:
    ImapClient& m_client;
    bool m_entered = false;
};

ImapClient::ImapClient()
    : m_stream(std::make_unique<ImapStream>())
    , m_serial(++clientSerials)
{
    m_stream->setTimeout(m_timeoutMs);
}

ImapClient::~ImapClient()
{
    // The session's mailstream was made by m_stream, so the session goes first, whatever order the
    // members are destroyed in.
    m_session.reset();
}

void ImapClient::setTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
    m_stream->setTimeout(milliseconds);
}

void ImapClient::setProgressHook(std::function<void(qint64, qint64)> hook)
{
    m_stream->setProgressHook(std::move(hook));
}

// Takes no turn, since it is meant to reach a command that another thread is running. run() clears
// the request when a command begins, so an abort between two commands has no effect on the next
// one.
void ImapClient::abort()
{
    m_stream->abort();
}

bool ImapClient::isConnected() const
{
    // All three are needed: libetpan drops its stream pointer after a LOGOUT, and the socket can
    // be closed while the session object still exists.
    return m_session && m_session->imap->imap_stream && m_stream->isOpen();
}

// Ends the connection without a LOGOUT, as the session's deleter explains. The session goes before
// the stream it works on, and the selection is reset because it belonged to that session.
void ImapClient::disconnect()
{
    m_session.reset();
    m_stream->close();
    setSelection(QString(), 0);
}

void ImapClient::setSelection(const QString& folder, quint32 count)
{
    // A separate lock lets the getters answer while a command holds the turn. They lock one at a
    // time, so a folder and a count read in succession can belong to different selections.
    const std::lock_guard lock(m_selectionLock);
    m_selectedFolder = folder;
    m_selectedCount = count;
}

QString ImapClient::selectedFolder() const
{
    const std::lock_guard lock(m_selectionLock);
    return m_selectedFolder;
}

// The number of messages that SELECT reported. It is not adjusted by later commands such as
// expunge() or append(); another SELECT, a successful CLOSE or a disconnect replaces it.
quint32 ImapClient::selectedCount() const
{
    const std::lock_guard lock(m_selectionLock);
    return m_selectedCount;
}

// The one way to the server for all commands. It returns true when the command function gave
// MAILIMAP_NO_ERROR; the function runs on the calling thread before this returns, so it may
// capture the caller's arguments by reference.
bool ImapClient::run(const std::function<int(Session*)>& command, bool needsConnection)
{
    const CallScope scope(*this);
    if (!scope.entered()) {
        qCInfo(lcImap) << "refused a command called while another one runs on this thread";
        // The refusal goes into the thread's outcome alone. m_resultString and m_fullResult belong
        // to the outer command, which is still running.
        threadOutcomes
            = { m_serial, { false, QStringLiteral("Refused: another command runs on this thread."), {}, 0 } };
        return false;
    }
    // Done only once the turn is ours: earlier, it could cancel an abort meant for another
    // thread's command.
    m_stream->clearAbort();
    bool ok = false;
    if (needsConnection && !isConnected()) {
        // The command does not run, so an earlier answer must not be left standing as if it were
        // this one's.
        m_fullResult.clear();
        m_resultString = QStringLiteral("Not connected.");
    } else {
        // The return value is dropped on purpose: record() must find the bytes of this command
        // only, or it could quote an older answer.
        m_stream->takeReceived();
        // The pointer is null before the first login, and login() destroys the session it points
        // to; its function therefore ignores the argument.
        const int code = command(m_session.get());
        record(code);
        ok = code == MAILIMAP_NO_ERROR;
    }
    // Ends each command in the trace, so that a reader sees which answer closed it.
    qCDebug(lcImap).noquote() << "=" << m_resultString;
    // Copied while the turn is still held, so a following command on another thread cannot change
    // what this thread reads. After a lost connection record() has already reset the count to 0.
    threadOutcomes = { m_serial, { ok, m_resultString, m_fullResult, selectedCount() } };
    return ok;
}

// Gives an empty outcome when this thread has run no command yet or its last one was on another
// client.
ImapClient::Outcome ImapClient::threadOutcome() const
{
    return threadOutcomes.client == m_serial ? threadOutcomes.outcome : Outcome {};
}

// Turns a command's code into m_resultString and decides whether the connection survives. It runs
// within the turn, right after the command, while the session's tag and the received bytes still
// belong to it.
void ImapClient::record(int code)
{
    m_fullResult = m_stream->takeReceived();
    // After any of these the place in the server's answer is unknown, and the next command might
    // read the rest of this one. Hence such a connection is not used again.
    const bool unreadable = m_stream->isAborted() || code == MAILIMAP_ERROR_STREAM || code == MAILIMAP_ERROR_PARSE
        || code == MAILIMAP_ERROR_FATAL;
    // The exchange stands first in the chain, so it runs every time and the flag is back to false
    // for the next command.
    const bool connectionLost
        = std::exchange(m_dropConnection, false) || unreadable || code == kConnectFailed || code == kNotImap4rev1;
    QString tagged;
    // Our own failures (negative codes) come after a tagged OK that does not tell them.
    if (m_session && !unreadable && code >= 0) {
        // The blank belongs to the tag: with tag 7, "7 OK SELECT completed" matches and gives "OK
        // SELECT completed", but a line starting with "71 " does not.
        const QByteArray tag = QByteArray::number(m_session->imap->imap_tag) + ' ';
        const QList<QByteArray> lines = m_fullResult.split('\n');
        // Searched from the end, where the tagged line stands: a message text within the answer
        // may hold a line that starts the same way.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (line->startsWith(tag)) {
                tagged = QString::fromUtf8(line->mid(tag.size()).trimmed());
                break;
            }
        }
    }
    // The order matters. An abort comes first because it can also surface as a stream error; then
    // the server's own words, which say more than the general texts for the codes below.
    if (m_stream->isAborted())
        m_resultString = QStringLiteral("Aborted.");
    else if (!tagged.isEmpty())
        m_resultString = tagged;
    else if (code == MAILIMAP_ERROR_STREAM || code == kConnectFailed)
        m_resultString = m_stream->errorText() + byeText(m_fullResult);
    else if (code == MAILIMAP_ERROR_PARSE)
        m_resultString = QStringLiteral("The server's answer could not be read.");
    else if (code == MAILIMAP_ERROR_FATAL)
        m_resultString = QStringLiteral("The server ended the session.");
    else if (code == kNotImap4rev1)
        m_resultString = QStringLiteral("The server does not speak IMAP4rev1.");
    else if (code == kNoSuchMessage)
        m_resultString = QStringLiteral("The server sent no such message.");
    else if (code == kOutOfMemory)
        m_resultString = QStringLiteral("Out of memory.");
    else if (code == MAILIMAP_ERROR_BAD_STATE)
        m_resultString = QStringLiteral("Not possible now: no folder is selected, or the session is not logged in.");
    else if (code != MAILIMAP_NO_ERROR)
        m_resultString = QStringLiteral("IMAP error %1.").arg(code);
    else
        m_resultString = QStringLiteral("OK");
    if (code != MAILIMAP_NO_ERROR)
        qCInfo(lcImap).noquote() << "command failed:" << m_resultString;
    // Comes last, because the texts above are still read from the session and the stream that this
    // closes.
    if (connectionLost)
        disconnect();
}

// Connects, greets, checks for IMAP4rev1 and logs in, in that order; the first step that fails
// ends it. It passes false to run() because it makes the connection that the other commands
// require.
bool ImapClient::login()
{
    return run(
        [this](Session*) {
            // A login on a connected client starts afresh: the old session and its selection go
            // before the new connection is opened.
            disconnect();
            if (!m_stream->connect(m_targetHost, m_targetPort))
                return kConnectFailed;
            m_session = std::make_unique<Session>();
            m_session->imap.reset(mailimap_new(0, nullptr));
            mailimap* imap = m_session->imap.get();
            mailstream* stream = imap ? m_stream->newMailstream() : nullptr;
            if (!stream)
                return kOutOfMemory;
            mailimap_set_logger(imap, traceSession, nullptr);
            if (m_skipGreeting) {
                // What mailimap_connect() does, short of reading the greeting: it comes with CAPABILITY's answer.
                imap->imap_stream = stream;
                mailstream_set_logger(stream, traceStream, nullptr);
                imap->imap_connection_info = mailimap_connection_info_new();
                if (!imap->imap_connection_info)
                    return kOutOfMemory;
                // mailimap_login() refuses to work in any other state, and no greeting has been
                // read that would have set it.
                imap->imap_state = MAILIMAP_STATE_NON_AUTHENTICATED;
            } else {
                const int greeted = mailimap_connect(imap, stream);
                // A good greeting has two codes of its own, neither of them MAILIMAP_NO_ERROR. A
                // greeting that turns the client away is passed on as FATAL, so that record()
                // reports an ended session and drops the connection.
                if (greeted != MAILIMAP_NO_ERROR_NON_AUTHENTICATED && greeted != MAILIMAP_NO_ERROR_AUTHENTICATED)
                    return greeted == MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION ? MAILIMAP_ERROR_FATAL : greeted;
            }
            mailimap_capability_data* found = nullptr;
            if (const int asked = mailimap_capability(imap, &found); asked != MAILIMAP_NO_ERROR)
                return asked;
            const OwnedCapabilities capabilities(found);
            bool imap4rev1 = false;
            for (clistiter* it = clist_begin(capabilities->cap_list); it; it = clist_next(it)) {
                const auto* capability = static_cast<struct mailimap_capability*>(clist_content(it));
                // Names and authentication types share a union, so cap_name may be read only for
                // the NAME type. The comparison ignores case, as IMAP does for capability names.
                if (capability->cap_type == MAILIMAP_CAPABILITY_NAME && capability->cap_data.cap_name
                    && ::strcasecmp(capability->cap_data.cap_name, "IMAP4rev1") == 0)
                    imap4rev1 = true;
            }
            if (!imap4rev1)
                return kNotImap4rev1;
            const int code = mailimap_login(imap, m_userName.toUtf8().constData(), m_password.toUtf8().constData());
            // A login is all or nothing: no half-open session stays behind a refused one.
            m_dropConnection = code != MAILIMAP_NO_ERROR;
            return code;
        },
        false);
}

// The return value tells how the server answered LOGOUT, not whether the connection is gone: it is
// closed in either case.
bool ImapClient::logout()
{
    return run([this](Session* session) {
        // Whatever LOGOUT answered, this connection is over (libetpan has closed its stream).
        m_dropConnection = true;
        return mailimap_logout(session->imap.get());
    });
}

// A null list is allowed when only the answer's text matters. On failure the caller's list keeps
// its old content.
bool ImapClient::capability(QStringList* capabilities)
{
    return run([capabilities](Session* session) {
        mailimap_capability_data* found = nullptr;
        const int code = mailimap_capability(session->imap.get(), &found);
        // Wrapped before the code is looked at, so that the data is freed on every path.
        const OwnedCapabilities owned(found);
        if (code == MAILIMAP_NO_ERROR && capabilities) {
            capabilities->clear();
            for (clistiter* it = clist_begin(owned->cap_list); it; it = clist_next(it)) {
                const auto* capability = static_cast<struct mailimap_capability*>(clist_content(it));
                // The type says which union member is valid. libetpan keeps an authentication type
                // without its prefix, so "PLAIN" is put back together as "AUTH=PLAIN" below.
                const char* name = capability->cap_type == MAILIMAP_CAPABILITY_NAME
                    ? capability->cap_data.cap_name
                    : capability->cap_data.cap_auth_type;
                if (name)
                    capabilities->append(
                        (capability->cap_type == MAILIMAP_CAPABILITY_AUTH_TYPE ? QStringLiteral("AUTH=") : QString())
                        + QString::fromUtf8(name));
            }
        }
        return code;
    });
}

bool ImapClient::listSubscribed(QStringList& folders)
{
    return run([&folders](Session* session) {
        clist* found = nullptr;
        // The empty reference and "*" ask for subscribed folders on all levels of the hierarchy.
        const int code = mailimap_lsub(session->imap.get(), "", "*", &found);
        const OwnedMailboxList list(found);
        // Emptied even when LSUB failed, but left as it was when run() refuses, because this
        // function is then not called.
        folders.clear();
        if (code == MAILIMAP_NO_ERROR && list) {
            for (clistiter* it = clist_begin(list.get()); it; it = clist_next(it)) {
                const auto* mailbox = static_cast<mailimap_mailbox_list*>(clist_content(it));
                // The reverse of wireName(), so a name from this list can be passed to the other
                // folder commands as it is.
                folders.append(ImapUtf7::decode(QString::fromUtf8(mailbox->mb_name)));
            }
        }
        return code;
    });
}

bool ImapClient::createFolder(const QString& folder)
{
    return run([&folder](Session* session) { return mailimap_create(session->imap.get(), wireName(folder).c_str()); });
}

bool ImapClient::deleteFolder(const QString& folder)
{
    return run([&folder](Session* session) { return mailimap_delete(session->imap.get(), wireName(folder).c_str()); });
}

bool ImapClient::renameFolder(const QString& from, const QString& to)
{
    // Both temporaries from wireName() live until mailimap_rename() returns.
    return run([&](Session* session) {
        return mailimap_rename(session->imap.get(), wireName(from).c_str(), wireName(to).c_str());
    });
}

bool ImapClient::subscribeFolder(const QString& folder)
{
    // Changes the server's subscription list, which listSubscribed() reads; the folder itself is
    // neither created nor altered.
    return run(
        [&folder](Session* session) { return mailimap_subscribe(session->imap.get(), wireName(folder).c_str()); });
}

bool ImapClient::unsubscribeFolder(const QString& folder)
{
    return run(
        [&folder](Session* session) { return mailimap_unsubscribe(session->imap.get(), wireName(folder).c_str()); });
}

bool ImapClient::selectFolder(const QString& folder)
{
    return run([&](Session* session) {
        const int code = mailimap_select(session->imap.get(), wireName(folder).c_str());
        // This data belongs to the session, so the count is copied out at once. It is used only
        // after a success: "* 12 EXISTS" gives a count of 12.
        const mailimap_selection_info* selection = session->imap->imap_selection_info;
        // A SELECT that fails leaves no folder selected on the server either.
        setSelection(code == MAILIMAP_NO_ERROR ? folder : QString(),
            code == MAILIMAP_NO_ERROR && selection ? selection->sel_exists : 0);
        return code;
    });
}

bool ImapClient::closeFolder()
{
    // IMAP's CLOSE also removes the messages marked \Deleted, without reporting them one by one.
    // If it fails, the folder is still taken as selected.
    return run([this](Session* session) {
        const int code = mailimap_close(session->imap.get());
        if (code == MAILIMAP_NO_ERROR) {
            setSelection(QString(), 0);
        }
        return code;
    });
}

bool ImapClient::expunge()
{
    // Removing messages moves the later ones up, so sequence numbers known before, such as those
    // for fetchHeaders(), may now mean other messages.
    return run([](Session* session) { return mailimap_expunge(session->imap.get()); });
}

// Takes sequence numbers, not UIDs, with both ends included. The headers are not handed back as a
// list: callers find them in the raw answer that run() keeps as the full result.
bool ImapClient::fetchHeaders(quint32 first, quint32 last)
{
    return run([first, last](Session* session) {
        const OwnedSet set(mailimap_set_new_interval(first, last));
        const OwnedFetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
        if (!set || !type)
            return kOutOfMemory;
        for (mailimap_fetch_att* attribute : { mailimap_fetch_att_new_flags(), mailimap_fetch_att_new_uid(),
                 mailimap_fetch_att_new_rfc822_size(), mailimap_fetch_att_new_rfc822_header() }) {
            // A successful add gives the attribute to the fetch type; after a failed one it is
            // still ours to free.
            if (!attribute || mailimap_fetch_type_new_fetch_att_list_add(type.get(), attribute) != 0) {
                if (attribute)
                    mailimap_fetch_att_free(attribute);
                return kOutOfMemory;
            }
        }
        clist* found = nullptr;
        const int code = mailimap_fetch(session->imap.get(), set.get(), type.get(), &found);
        // The parsed list is held only to be freed; the raw bytes are what is used.
        const OwnedFetchList answer(found);
        return code;
    });
}

bool ImapClient::fetchMessage(quint32 uid, QByteArray& message)
{
    // Fetching RFC822 makes the server set \Seen on the message, unlike the header fetch above.
    // The output is emptied first, so a failed fetch does not leave an earlier message in it.
    return run([uid, &message](Session* session) {
        message.clear();
        const OwnedSet set(mailimap_set_new_single(uid));
        mailimap_fetch_att* attribute = mailimap_fetch_att_new_rfc822();
        const OwnedFetchType type(attribute ? mailimap_fetch_type_new_fetch_att(attribute) : nullptr);
        // The fetch type owns the attribute once it exists, so the attribute is freed here only
        // when making the type failed.
        if (!type && attribute)
            mailimap_fetch_att_free(attribute);
        if (!set || !type)
            return kOutOfMemory;
        clist* found = nullptr;
        const int code = mailimap_uid_fetch(session->imap.get(), set.get(), type.get(), &found);
        const OwnedFetchList answer(found);
        if (code != MAILIMAP_NO_ERROR)
            return code;
        // A server may mix in FETCH data nobody asked for, such as changed flags of other
        // messages, so the whole answer is searched for an item that holds a message.
        for (clistiter* it = clist_begin(answer.get()); it; it = clist_next(it)) {
            const auto* attributes = static_cast<mailimap_msg_att*>(clist_content(it));
            for (clistiter* item = clist_begin(attributes->att_list); item; item = clist_next(item)) {
                const auto* value = static_cast<mailimap_msg_att_item*>(clist_content(item));
                // The static check must come first: for other items, such as flags, att_static is
                // not the valid union member.
                if (value->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC
                    || value->att_data.att_static->att_type != MAILIMAP_MSG_ATT_RFC822)
                    continue;
                const auto& content = value->att_data.att_static->att_data.att_rfc822;
                // Built with the length, because a message may contain NUL bytes, and as a deep
                // copy, because the answer is freed on return.
                message = QByteArray(content.att_content, qsizetype(content.att_length));
                // The cast keeps the lambda's return type the same everywhere; the constant is an
                // enumerator and the other returns are int.
                return int(MAILIMAP_NO_ERROR);
            }
        }
        // OK without the message: the UID is not (or no longer) in the folder.
        return kNoSuchMessage;
    });
}

// Add keeps the message's other flags, while the other mode replaces them all. Both use the silent
// form, so the server is not asked to send the new flags back.
bool ImapClient::storeFlags(quint32 uid, StoreMode mode, const QString& flags)
{
    return run([&](Session* session) {
        const OwnedSet set(mailimap_set_new_single(uid));
        OwnedFlagList list = flagList(flags);
        // An empty list is a valid request: in the replacing mode it clears the message's flags.
        if (!list)
            list.reset(mailimap_flag_list_new_empty());
        if (!set || !list)
            return kOutOfMemory;
        // The store object takes the list over, so the smart pointer has to let go of it first;
        // otherwise both would free it.
        mailimap_flag_list* handedOver = list.release();
        const OwnedStoreFlags store(mode == StoreMode::Add ? mailimap_store_att_flags_new_add_flags_silent(handedOver)
                                                           : mailimap_store_att_flags_new_set_flags_silent(handedOver));
        // Nothing took the list over, so it is freed by hand.
        if (!store) {
            mailimap_flag_list_free(handedOver);
            return kOutOfMemory;
        }
        return mailimap_uid_store(session->imap.get(), set.get(), store.get());
    });
}

bool ImapClient::copyMessage(quint32 uid, const QString& folder)
{
    return run([&](Session* session) {
        const OwnedSet set(mailimap_set_new_single(uid));
        if (!set)
            return kOutOfMemory;
        // The UID refers to the selected folder, the name to the destination.
        return mailimap_uid_copy(session->imap.get(), set.get(), wireName(folder).c_str());
    });
}

bool ImapClient::append(const QString& folder, const QByteArray& message, const QString& flags)
{
    return run([&](Session* session) {
        const OwnedFlagList list = flagList(flags);
        // Without flags the list is null and none are sent. The null date leaves the message's
        // internal date to the server. The folder need not be selected.
        return mailimap_append(session->imap.get(), wireName(folder).c_str(), list.get(), nullptr, message.constData(),
            size_t(message.size()));
    });
}

// Asks with STATUS, which leaves the selected folder as it is. The result is -1 when the command
// failed or gave no such number, so 0 does mean no recent messages.
int ImapClient::statusRecent(const QString& folder)
{
    int recent = -1;
    // The returned bool can be ignored: when run() refuses or the command fails, recent is not
    // touched and stays -1.
    run([&](Session* session) {
        const OwnedStatusList attributes(mailimap_status_att_list_new_empty());
        if (!attributes || mailimap_status_att_list_add(attributes.get(), MAILIMAP_STATUS_ATT_RECENT) != 0)
            return kOutOfMemory;
        mailimap_mailbox_data_status* found = nullptr;
        const int code = mailimap_status(session->imap.get(), wireName(folder).c_str(), attributes.get(), &found);
        const OwnedStatus status(found);
        if (code == MAILIMAP_NO_ERROR && status && status->st_info_list) {
            for (clistiter* it = clist_begin(status->st_info_list); it; it = clist_next(it)) {
                const auto* info = static_cast<mailimap_status_info*>(clist_content(it));
                // The answer is a list of pairs, so the number is picked by its attribute and not
                // by its position.
                if (info->st_att == MAILIMAP_STATUS_ATT_RECENT)
                    recent = int(info->st_value);
            }
        }
        return code;
    });
    return recent;
}

} // namespace platform::imap
