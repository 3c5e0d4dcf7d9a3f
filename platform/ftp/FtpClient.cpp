/*
 * Performs FTP operations as blocking calls, one at a time per client. An operation passes a
 * lambda to runCall, which claims the client through tryBeginCall, runs the lambda and leaves
 * through endCall. Inside, a command line is checked, sent and its reply judged by command, or a
 * TransferOperation carries the data; fail turns a bad Outcome into error text and often a closed
 * connection. m_callMutex guards the call bookkeeping, m_resultMutex the results, and m_ioMutex is
 * held for a whole call so that the idle watcher stays off the socket. Closures are queued and
 * reported from the event loop once no call runs.
 */
#include "platform/ftp/FtpClient.h"

#include "platform/ftp/FtpLog.h"
#include "platform/ftp/IdleWatcher.h"
#include "platform/ftp/ListingSplitter.h"
#include "platform/ftp/PartialFile.h"
#include "platform/ftp/TransferOperation.h"
#include "platform/ftp/WireCodec.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <optional>
#include <stdexcept>

namespace platform::ftp {

namespace {

// An empty argument gives the bare verb without a trailing space: LIST with no name goes out as
// "LIST", with "pub" as "LIST pub".
QString commandLine(const QString& verb, const QString& argument)
{
    return argument.isEmpty() ? verb : verb + QLatin1Char(' ') + argument;
}

// Accepts "ftp" in any letter case as 21, otherwise a number from 1 to 65535 with blanks around it
// ignored. An empty text, "0", "65536" and "abc" all give nullopt.
std::optional<quint16> portNumber(const QString& text)
{
    const QString port = text.trimmed();
    if (port.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0)
        return 21;
    bool ok = false;
    // Parsed wider than a port so that the range test sees the real value; a direct cast to 16
    // bits would turn 65557 into 21.
    const uint number = port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535)
        return std::nullopt;
    return static_cast<quint16>(number);
}

// The signed number right after the reply code ("213 -1"); -1 when the reply carries none, so a
// reply without a number never looks like an existing empty file.
qint64 sizeFromReply(const QString& line)
{
    // Skips the three digits and the separator, then takes the text up to the next space: "213
    // 1048576 bytes" gives 1048576. A bare "213" leaves an empty token, which fails to parse and
    // gives -1.
    const QString token = line.mid(4).trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const qint64 size = token.toLongLong(&ok);
    return ok ? size : -1;
}

// Returns the text between the first two quotes, so a reply of 257 "/pub" is current gives /pub.
// With fewer than two quotes the result is empty.
QString quotedFolder(const QString& line)
{
    const qsizetype first = line.indexOf(QLatin1Char('"'));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char('"'), first + 1);
    return second < 0 ? QString() : line.mid(first + 1, second - first - 1);
}

// The usual accept test for command. A 3xx reply fails it, so the steps that expect 331 or 350
// bring their own test.
bool isPositive(int code)
{
    return code >= 200 && code < 300;
}

// verb: "read" or "write".
QString streamError(const QString& verb, const QIODevice& stream)
{
    return QStringLiteral("Cannot %1 the local stream: %2").arg(verb, stream.errorString());
}

} // namespace

// The hooks tie the connection to this object: replies land in the results as they are read, and
// user handlers go through guarded so that their exceptions do not unwind through the connection
// code. The watcher gets only a callback here; endCall gives it a socket to watch.
FtpClient::FtpClient(QObject* parent)
    : QObject(parent)
    , m_control(m_waiter, m_signals,
          ControlConnection::Hooks {
              [this](QString& line) {
                  if (OnCommand)
                      guarded([&] { OnCommand(*this, line); });
              },
              [this](const QString& line) {
                  if (OnDisplay)
                      guarded([&] {
                          // The handler works on a copy, so its changes do not reach the
                          // connection's own line.
                          QString text = line;
                          OnDisplay(*this, text);
                      });
              },
              [this](const FtpReply& reply) { setReplyResults(reply); },
              [this](FtpState state) { m_state = state; },
          })
    , m_watcher(std::make_unique<IdleWatcher>([this](int fd) { idleActivity(fd); }))
{
}

FtpClient::~FtpClient()
{
    // The watcher thread ends first: it must not touch the connection while it is taken down. Its handling of a
    // closed connection reaches the watcher itself, which therefore stays in place until the thread has ended.
    m_watcher->stop();
}

void FtpClient::SetHostDirName(const QString& value)
{
    m_hostDirName = value;
}

void FtpClient::SetHostFileName(const QString& value)
{
    m_hostFileName = value;
}

// File and stream exclude each other and the one set last wins: a non-empty name drops the stream,
// while an empty name leaves it in place. The same field also holds the new name for Ren and the
// line for Quote().
void FtpClient::SetLocalFileName(const QString& value)
{
    m_localFileName = value;
    if (!value.isEmpty())
        m_localStream = nullptr;
}

// A non-null stream clears m_localFileName, and with it any value meant for Ren or Quote(). Null
// leaves the name alone.
void FtpClient::SetLocalStream(QIODevice* stream)
{
    m_localStream = stream;
    if (stream)
        m_localFileName.clear();
}

// Like the other result getters, copies under the lock, because another thread's call may be
// replacing the value at that moment.
int FtpClient::StatusCode() const
{
    const std::lock_guard lock(m_resultMutex);
    return m_statusCode;
}

QString FtpClient::LastResponse() const
{
    const std::lock_guard lock(m_resultMutex);
    return m_lastResponse;
}

QString FtpClient::LastMultiResponse() const
{
    const std::lock_guard lock(m_resultMutex);
    return m_lastMultiResponse;
}

QString FtpClient::ErrorMessage() const
{
    const std::lock_guard lock(m_resultMutex);
    return m_errorMessage;
}

qint64 FtpClient::SizeResult() const
{
    const std::lock_guard lock(m_resultMutex);
    return m_sizeResult;
}

QString FtpClient::DirResult() const
{
    const std::lock_guard lock(m_resultMutex);
    return m_dirResult;
}

// Code and texts change under one lock. This runs for each reply read in a call, and once more
// from finishTransfer when the transfer's own reply has to be put back.
void FtpClient::setReplyResults(const FtpReply& reply)
{
    const std::lock_guard lock(m_resultMutex);
    m_statusCode = reply.code;
    m_lastResponse = reply.lastLine;
    m_lastMultiResponse = reply.multiText();
}

void FtpClient::setError(const QString& text)
{
    const std::lock_guard lock(m_resultMutex);
    m_errorMessage = text;
}

// --- calls

bool FtpClient::tryBeginCall()
{
    {
        // Test and set happen under one lock, so of two threads starting at once only one gets the
        // client. The other leaves before any signal or result is touched.
        const std::lock_guard lock(m_callMutex);
        if (m_inCall)
            return false;
        // Before the call shows as running: an AbortXfer or Abort that sees it running is for this call
        // and must not be forgotten.
        m_signals.reset();
        m_waiter.clearWake();
        m_callThread = QThread::currentThread();
        m_inCall = true;
    }
    // Unwatch before taking the connection, so the watcher never waits for a connection it no
    // longer watches.
    m_watcher->watch(-1);
    // May wait for an idleActivity that already holds the connection. The lock then stays held
    // until endCall, which must therefore run on this same thread.
    m_ioMutex.lock();
    m_readyWhenClosed = false;
    // m_timeout is read once per call, so a later change to it counts from the next call.
    m_control.setTimeout(m_timeout);
    {
        // The size and folder results are not cleared here: they outlive other calls until Size or
        // Pwd writes them again.
        const std::lock_guard lock(m_resultMutex);
        m_statusCode = 0;
        m_lastResponse.clear();
        m_lastMultiResponse.clear();
        m_errorMessage.clear();
    }
    return true;
}

void FtpClient::endCall(bool succeeded)
{
    // 421 announces that the server closes the connection; waiting for it would only delay the news.
    // It may also have come unasked, behind the call's last reply, where the idle watcher cannot see it.
    if (m_control.isOpen() && (StatusCode() == 421 || m_control.pollIdle() == ControlConnection::IdleEvent::Closed))
        closeConnection(0);
    // After an Abort the client counts as ready although its connection is gone; without one, a
    // closed connection means not connected.
    m_state = m_control.isOpen() || m_readyWhenClosed ? ftpReady : ftpNotConnected;
    if (m_control.isOpen())
        m_watcher->watch(m_control.fd());
    // Released while m_inCall is still set, so the only one who can take the connection now is the
    // idle watcher; a new call is refused until the flag falls below.
    m_ioMutex.unlock();
    bool closedPending = false;
    bool deleteDeferred = false;
    bool lateAbort = false;
    {
        const std::lock_guard lock(m_callMutex);
        // An Abort from another thread that came after the call had last looked for one.
        lateAbort = m_signals.stop && m_stopKind == StopKind::Abort;
        m_inCall = false;
        m_callThread = nullptr;
        closedPending = !m_closedPending.isEmpty();
        deleteDeferred = std::exchange(m_deleteDeferred, false);
    }
    // Done after m_callMutex is released, since closeOutsideCall takes that mutex itself and
    // claims the client again.
    if (lateAbort)
        closeOutsideCall(ftpReady);
    // m_inCall is already false, so the handler may start the next call on this client.
    if (OnRequestDone)
        guarded([&] { OnRequestDone(*this, succeeded); });
    if (closedPending)
        postSessionClosed();
    // Repeats the deletion that event() held back, after the last use of the object in this
    // function.
    if (deleteDeferred)
        deleteLater();
}

// Refusals are kept per thread: a thread whose call returned false can tell a busy client from a
// failed operation without reading results that belong to another thread's call.
bool FtpClient::CallRefused() const
{
    const std::lock_guard lock(m_callMutex);
    return m_refusedThreads.count(std::this_thread::get_id()) > 0;
}

void FtpClient::setCallRefused(bool refused)
{
    const std::lock_guard lock(m_callMutex);
    if (refused)
        m_refusedThreads.insert(std::this_thread::get_id());
    else
        m_refusedThreads.erase(std::this_thread::get_id());
}

// The operation runs with m_ioMutex held and m_inCall set, so it may use m_control directly. It
// must not start another operation on this client, which would be refused and return false.
bool FtpClient::runCall(const std::function<bool()>& operation)
{
    // The results belong to the running call, which may be reading them as it returns: a refusal leaves
    // them alone and tells only its own thread.
    if (!tryBeginCall()) {
        setCallRefused(true);
        qCDebug(lcFtp) << "call refused: another call is running";
        return false;
    }
    bool succeeded = operation();
    // A stop that came after the call's last wait (a handler of its last reply, an Abort from another
    // thread) ends the connection all the same.
    if (m_signals.stop && m_control.isOpen())
        succeeded = fail(Outcome::Stopped, QString());
    else if (m_signals.stop && m_stopKind == StopKind::Abort)
        m_readyWhenClosed = true;
    endCall(succeeded);
    // A handler inside this call's wait may have been refused on this thread; this call is the last to return.
    setCallRefused(false);
    return succeeded;
}

// A handler may ask for deletion while a call is still on the stack. The event is then swallowed
// and endCall asks again. Otherwise the lock is released before QObject::event destroys the object
// that owns the mutex.
bool FtpClient::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete) {
        const std::lock_guard lock(m_callMutex);
        if (m_inCall) {
            m_deleteDeferred = true;
            return true;
        }
    }
    return QObject::event(event);
}

// --- failures and the connection

bool FtpClient::fail(Outcome outcome, const QString& error)
{
    // Failed, Aborted and LocalError leave the connection open, so the next command can use it;
    // the remaining failures close it. Callers return this result directly, which is why Ok gives
    // true.
    switch (outcome) {
    case Outcome::Ok:
        return true;
    case Outcome::Failed:
    case Outcome::Aborted:
    case Outcome::LocalError:
        break;
    case Outcome::TimedOut:
        // A reply that comes late would be read as the reply to the next command: start afresh.
        closeConnection(ETIMEDOUT);
        break;
    case Outcome::Closed:
        closeConnection(0);
        break;
    case Outcome::ProtocolError:
        closeConnection(EPROTO);
        break;
    case Outcome::Stopped:
        closeConnection(0);
        // A stop brings its own text, either "Aborted." or the message of the handler's exception,
        // so the error argument goes unused; runCall passes an empty one.
        if (m_stopKind == StopKind::Abort) {
            m_readyWhenClosed = true;
            setError(QStringLiteral("Aborted."));
        } else {
            setError(m_stopReason);
        }
        qCInfo(lcFtp).noquote() << "call stopped:" << ErrorMessage();
        return false;
    }
    setError(error);
    qCInfo(lcFtp).noquote() << "call failed:" << error;
    return false;
}

// Closing twice is harmless: the second call returns before it queues another event, as when Quit
// closes after a QUIT that already ended the connection. The caller must own the connection,
// through a running call or m_ioMutex.
void FtpClient::closeConnection(int errorCode)
{
    if (!m_control.isOpen())
        return;
    m_control.close();
    m_connected = false;
    bool post = false;
    {
        const std::lock_guard lock(m_callMutex);
        m_closedPending.append(errorCode);
        // During a call the code only waits in the list and the end of the call posts it; outside
        // one it is posted at once.
        post = !m_inCall;
    }
    if (post)
        postSessionClosed();
}

// Delivery takes place on the application object's thread, and the QPointer covers a client
// deleted before then. Without an application the codes stay in m_closedPending.
void FtpClient::postSessionClosed()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [client = QPointer<FtpClient>(this)] {
            if (client)
                client->deliverSessionClosed();
        },
        Qt::QueuedConnection);
}

void FtpClient::deliverSessionClosed()
{
    QList<int> closed;
    {
        const std::lock_guard lock(m_callMutex);
        // Never inside a call on this client: the call posts the event again when it ends.
        if (m_inCall)
            return;
        // Taking the whole list lets the handlers run without the lock, so they may start calls.
        // If two posts were queued, the second finds the list empty and does nothing.
        closed.swap(m_closedPending);
    }
    for (const int errorCode : std::as_const(closed)) {
        if (OnSessionClosed)
            guarded([&] { OnSessionClosed(*this, errorCode); });
    }
}

// Called from the watcher. The descriptor is checked again under the lock, because a call may have
// unwatched or closed it while this thread waited for m_ioMutex.
void FtpClient::idleActivity(int fd)
{
    const std::lock_guard lock(m_ioMutex);
    if (!m_watcher->watching(fd))
        return;
    if (m_control.pollIdle() == ControlConnection::IdleEvent::Closed) {
        qCInfo(lcFtp) << "the server closed the idle connection";
        // Unwatched before the close, as the system may give a closed descriptor's number to
        // something else.
        m_watcher->watch(-1);
        m_state = ftpNotConnected;
        closeConnection(0);
    }
}

// Handler exceptions end here. One that is not a std::exception is replaced by a runtime_error, so
// that OnBgException has an object to look at.
template <typename Handler> void FtpClient::guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        handlerFailed(error);
    } catch (...) {
        handlerFailed(std::runtime_error("unknown exception"));
    }
}

void FtpClient::handlerFailed(const std::exception& error)
{
    qCWarning(lcFtp) << "an event handler threw:" << error.what();
    // Closing is the default: it applies when there is no OnBgException, and again when that
    // handler throws too.
    bool canClose = true;
    if (OnBgException) {
        try {
            OnBgException(*this, error, canClose);
        } catch (...) {
            canClose = true;
        }
    }
    if (!canClose)
        return;
    // The running call is further up this thread's stack and still uses the connection, so it is
    // only told to stop. It closes in fail, which reports the text saved here because the
    // exception object is gone by then.
    if (m_inCall && m_callThread == QThread::currentThread()) {
        m_stopReason = QString::fromLocal8Bit(error.what());
        m_stopKind = StopKind::HandlerFailed;
        m_signals.stop = true;
        m_waiter.wake();
        return;
    }
    closeOutsideCall(ftpNotConnected);
}

// Closes without tryBeginCall, which would clear the results. If a call is running it does
// nothing. closedState is ftpReady after a late Abort and ftpNotConnected after a handler failure.
void FtpClient::closeOutsideCall(FtpState closedState)
{
    // Like a call of its own, so that no call and no idle watcher touches the connection meanwhile;
    // unlike one, it keeps the results of the call that has just ended for its caller.
    {
        const std::lock_guard lock(m_callMutex);
        if (m_inCall)
            return;
        m_inCall = true;
    }
    m_watcher->watch(-1);
    {
        const std::lock_guard io(m_ioMutex);
        if (m_control.isOpen()) {
            closeConnection(0);
            m_state = closedState;
        }
    }
    // closeConnection saw m_inCall set and only queued its code, so the post has to be made here.
    bool closedPending = false;
    {
        const std::lock_guard lock(m_callMutex);
        m_inCall = false;
        closedPending = !m_closedPending.isEmpty();
    }
    if (closedPending)
        postSessionClosed();
}

// --- operations

bool FtpClient::requireConnection()
{
    if (m_control.isOpen())
        return true;
    setError(QStringLiteral("Not connected."));
    return false;
}

// Encodes the line only to learn whether it can be sent; the encoded form is dropped. On failure
// the error text is set and the server has seen nothing.
bool FtpClient::precheck(const QString& line)
{
    QString error;
    if (WireCodec::encodeCommand(line, &error))
        return true;
    setError(error);
    return false;
}

// The line is checked before the connection, so a line that cannot be encoded is reported even
// when not connected.
bool FtpClient::checkedCommand(
    const QString& verb, const QString& argument, const std::function<bool(int code)>& accept, FtpReply* reply)
{
    const QString line = commandLine(verb, argument);
    return precheck(line) && command(line, accept, reply);
}

// Sends one line and waits for its final reply. A transport failure goes through fail and may
// close the connection; a reply that accept turns down only sets the error text, and the
// connection stays usable.
bool FtpClient::command(const QString& line, const std::function<bool(int code)>& accept, FtpReply* reply)
{
    if (!requireConnection())
        return false;
    m_state = ftpWaitingResponse;
    Outcome outcome = m_control.sendCommand(line);
    FtpReply received;
    if (outcome == Outcome::Ok)
        outcome = m_control.readFinalReply(received);
    if (outcome != Outcome::Ok)
        return fail(outcome, m_control.errorText());
    // Copied before accept judges it, so the caller also gets a refused reply. It stays untouched
    // when none arrived, which Size relies on.
    if (reply)
        *reply = received;
    if (accept(received.code))
        return true;
    setError(received.lastLine);
    return false;
}

bool FtpClient::Open()
{
    return runCall([this] {
        if (m_control.isOpen()) {
            setError(QStringLiteral("Already connected."));
            return false;
        }
        // With a proxy both address and port are the proxy's; the real host follows later, in
        // User.
        const bool viaProxy = m_connectionType == ftpProxy;
        const QString host = viaProxy ? m_proxyServer : m_hostName;
        const std::optional<quint16> port = portNumber(viaProxy ? m_proxyPort : m_port);
        if (!port) {
            setError(QStringLiteral("\"%1\" is no port number.").arg(viaProxy ? m_proxyPort : m_port));
            return false;
        }
        const Outcome outcome = m_control.open(host, *port);
        if (outcome != Outcome::Ok)
            return fail(outcome, m_control.errorText());
        m_connected = true;
        m_state = ftpWaitingBanner;
        FtpReply banner;
        const Outcome read = m_control.readFinalReply(banner);
        if (read != Outcome::Ok)
            return fail(read, m_control.errorText());
        // Any banner outside 2xx counts as a refusal, even though the connection itself was made.
        if (isPositive(banner.code))
            return true;
        // The server refuses service (421 and the like) and closes; so do we.
        setError(banner.lastLine);
        closeConnection(0);
        return false;
    });
}

bool FtpClient::User()
{
    return runCall([this] {
        // Through a proxy the login name carries the target: user "guest" and host "server" give
        // "USER guest@server".
        const QString name = m_connectionType == ftpProxy ? m_userName + QLatin1Char('@') + m_hostName : m_userName;
        // 230 means logged in already, 331 that Pass must follow. Both succeed, so the caller
        // tells them apart by StatusCode.
        return checkedCommand(QStringLiteral("USER"), name, [](int code) { return code == 230 || code == 331; });
    });
}

// Only 230 counts. A 332, which asks for an account, fails with the reply's last line as the error
// text.
bool FtpClient::Pass()
{
    return runCall(
        [this] { return checkedCommand(QStringLiteral("PASS"), m_passWord, [](int code) { return code == 230; }); });
}

bool FtpClient::TypeSet()
{
    return runCall(
        [this] { return command(m_binary ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"), isPositive); });
}

bool FtpClient::Cwd()
{
    return runCall([this] { return checkedCommand(QStringLiteral("CWD"), m_hostDirName, isPositive); });
}

// The folder is stored only after a 257, so a failed call leaves the earlier one in place. A 257
// without a quoted name stores an empty string.
bool FtpClient::Pwd()
{
    return runCall([this] {
        FtpReply reply;
        if (!command(
                QStringLiteral("PWD"), [](int code) { return code == 257; }, &reply))
            return false;
        const std::lock_guard lock(m_resultMutex);
        m_dirResult = quotedFolder(reply.lastLine);
        return true;
    });
}

bool FtpClient::Size()
{
    return runCall([this] {
        {
            const std::lock_guard lock(m_resultMutex);
            // Reset first, so that a call that gets no reply does not leave the size of an earlier
            // file.
            m_sizeResult = -1;
        }
        FtpReply reply;
        const bool succeeded = checkedCommand(
            QStringLiteral("SIZE"), m_hostFileName, [](int code) { return code == 213; }, &reply);
        // Also reached with a refused reply: "550 No such file" has no number after the code and
        // gives -1.
        if (reply.isValid()) {
            const std::lock_guard lock(m_resultMutex);
            m_sizeResult = sizeFromReply(reply.lastLine);
        }
        return succeeded;
    });
}

bool FtpClient::Mkd()
{
    return runCall([this] { return checkedCommand(QStringLiteral("MKD"), m_hostFileName, isPositive); });
}

bool FtpClient::Rmd()
{
    return runCall([this] { return checkedCommand(QStringLiteral("RMD"), m_hostFileName, isPositive); });
}

bool FtpClient::Dele()
{
    return runCall([this] { return checkedCommand(QStringLiteral("DELE"), m_hostFileName, isPositive); });
}

// The new name comes from m_localFileName. RNTO is sent only after a 350 to RNFR, and each failing
// step ends the chain with its own error text.
bool FtpClient::Ren()
{
    return runCall([this] {
        const QString from = commandLine(QStringLiteral("RNFR"), m_hostFileName);
        const QString to = commandLine(QStringLiteral("RNTO"), m_localFileName);
        // Both lines are checked first: a refused RNTO must not leave an RNFR pending.
        return precheck(from) && precheck(to) && command(from, [](int code) { return code == 350; })
            && command(to, isPositive);
    });
}

bool FtpClient::Quote()
{
    return Quote(m_localFileName);
}

// Any final reply counts as success, a 550 included, so the caller has to judge by StatusCode.
// False means the line was not sendable, there was no connection, or the exchange broke off.
bool FtpClient::Quote(const QString& line)
{
    return runCall([&] { return precheck(line) && command(line, [](int) { return true; }); });
}

bool FtpClient::Quit()
{
    return runCall([this] {
        if (!requireConnection())
            return false;
        const bool succeeded = command(QStringLiteral("QUIT"), isPositive);
        // Closes whatever the server answered; if the command failed by losing the connection,
        // this does nothing.
        closeConnection(0);
        return succeeded;
    });
}

bool FtpClient::Abort()
{
    // A call may start between the look at m_inCall and tryBeginCall. That refusal leads to
    // another round, which stops the new call instead.
    for (;;) {
        {
            const std::lock_guard lock(m_callMutex);
            // endCall clears m_inCall under the same lock, so a stop set here is seen either by
            // the call's waits, by runCall, or by endCall as a late abort.
            if (m_inCall) {
                // The call stops at its next wait, or as it ends when it is past its last one; either way
                // the connections close and the client is left ready.
                m_stopKind = StopKind::Abort;
                m_signals.stop = true;
                if (m_callThread == QThread::currentThread())
                    m_state = ftpAbort;
                m_waiter.wake();
                return true;
            }
        }
        if (tryBeginCall()) {
            // With nothing running, the abort is a short call of its own: it clears the earlier
            // reply results and fires OnRequestDone. The ready flag is set after tryBeginCall
            // because that resets it.
            closeConnection(0);
            m_readyWhenClosed = true;
            endCall(true);
            return true;
        }
    }
}

// Ends the transfer rather than the connection: it raises abortTransfer, not stop, and an Aborted
// outcome leaves the control connection open. Without a running call it does nothing, so no
// request is left over for a later one.
void FtpClient::AbortXfer()
{
    if (!m_inCall)
        return;
    m_signals.abortTransfer = true;
    // Called from an event handler inside the call's own wait: the call cannot move on before the
    // handler returns, so a caller waiting for the state to change must not wait for it.
    if (m_callThread == QThread::currentThread())
        m_state = ftpAbort;
    m_waiter.wake();
}

// --- transfers

bool FtpClient::progress(qint64 total)
{
    // Returns true when the handler asks to end the transfer. Without a handler the answer is
    // false.
    m_byteCount = total;
    bool abort = false;
    if (OnProgress64)
        guarded([&] { OnProgress64(*this, total, abort); });
    return abort;
}

bool FtpClient::finishTransfer(const TransferOperation& transfer, Outcome outcome)
{
    // After an abort the reply to ABOR came last; the transfer's own reply is the one that counts.
    if (transfer.finalReply())
        setReplyResults(*transfer.finalReply());
    if (outcome == Outcome::Ok)
        return true;
    return fail(outcome, transfer.errorText());
}

bool FtpClient::Dir()
{
    return runCall([this] {
        const QString line = commandLine(QStringLiteral("LIST"), m_hostFileName);
        if (!requireConnection() || !precheck(line))
            return false;
        // Stream and display flag are read once, so a handler that changes them during the listing
        // does not switch the destination halfway.
        QIODevice* stream = m_localStream;
        const bool lines = m_displayFileFlag;
        ListingSplitter splitter;
        const ListingSplitter::LineHandler listingLine = [this](const QString& text) {
            if (OnDisplayFile)
                guarded([&] { OnDisplayFile(*this, text); });
        };
        m_byteCount = 0;
        TransferOperation transfer(m_control, TransferOperation::Direction::Download,
            {
                [&](QByteArrayView bytes, QString* error) {
                    // Without a stream the bytes go only to the line handler. A short write counts
                    // as a failure, as the rest of the block would be lost.
                    if (stream && stream->write(bytes.data(), bytes.size()) != bytes.size()) {
                        *error = streamError(QStringLiteral("write"), *stream);
                        return false;
                    }
                    // One splitter serves the whole transfer, because a block can end in the
                    // middle of a line.
                    if (lines)
                        splitter.feed(bytes, listingLine);
                    return true;
                },
                nullptr,
                [this](qint64 total) { return progress(total); },
            });
        const Outcome outcome = transfer.run(line);
        if (outcome == Outcome::Ok && lines)
            splitter.finish(listingLine);
        return finishTransfer(transfer, outcome);
    });
}

bool FtpClient::Get()
{
    return runCall([this] {
        const QString line = commandLine(QStringLiteral("RETR"), m_hostFileName);
        if (!requireConnection() || !precheck(line))
            return false;
        std::optional<PartialFile> file;
        QIODevice* stream = m_localStream;
        // Opened before RETR is sent, so a local failure costs no exchange with the server. The
        // file has to outlive the transfer, whose callback refers to it.
        if (!m_localFileName.isEmpty()) {
            QString error;
            file.emplace(m_localFileName);
            if (!file->open(&error)) {
                setError(error);
                return false;
            }
        } else if (!stream) {
            setError(QStringLiteral("There is no local file or stream for the download."));
            return false;
        }
        m_byteCount = 0;
        TransferOperation transfer(m_control, TransferOperation::Direction::Download,
            {
                [&file, stream](QByteArrayView bytes, QString* error) {
                    if (file)
                        return file->write(bytes, error);
                    if (stream->write(bytes.data(), bytes.size()) == bytes.size())
                        return true;
                    *error = streamError(QStringLiteral("write"), *stream);
                    return false;
                },
                nullptr,
                [this](qint64 total) { return progress(total); },
            });
        const Outcome outcome = transfer.run(line);
        // Checked before commit, so a download that failed or was aborted returns with the file
        // uncommitted.
        if (!finishTransfer(transfer, outcome))
            return false;
        QString error;
        // A failed commit makes the call fail although the server reported success. The connection
        // stays open, as only the error text is set.
        if (file && !file->commit(&error)) {
            setError(error);
            return false;
        }
        return true;
    });
}

bool FtpClient::Put()
{
    return runCall([this] {
        const QString line = commandLine(QStringLiteral("STOR"), m_hostFileName);
        if (!requireConnection() || !precheck(line))
            return false;
        // Declared outside the branch because source may point to it until the transfer has run.
        QFile file;
        QIODevice* source = m_localStream;
        if (!m_localFileName.isEmpty()) {
            file.setFileName(m_localFileName);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                setError(
                    QStringLiteral("Cannot read the local file \"%1\": %2").arg(m_localFileName, file.errorString()));
                return false;
            }
            source = &file;
        } else if (!source) {
            setError(QStringLiteral("There is no local file or stream for the upload."));
            return false;
        }
        m_byteCount = 0;
        TransferOperation transfer(m_control, TransferOperation::Direction::Upload,
            {
                nullptr,
                [this, source](char* buffer, qint64 size, QString* error) {
                    const qint64 read = source->read(buffer, size);
                    if (read < 0)
                        *error = m_localFileName.isEmpty() ? streamError(QStringLiteral("read"), *source)
                                                           : QStringLiteral("Cannot read the local file \"%1\": %2")
                                                                 .arg(m_localFileName, source->errorString());
                    return read;
                },
                [this](qint64 total) { return progress(total); },
            });
        // The transfer runs while the arguments are evaluated, so finishTransfer already sees its
        // final reply and error text.
        return finishTransfer(transfer, transfer.run(line));
    });
}

} // namespace platform::ftp
