#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcImap)

namespace platform::imap {

class ImapStream;

// A synchronous IMAP4rev1 client (RFC 3501) on libetpan: one connection, one command at a time.
//
// Contract: every command blocks the calling thread until the server's tagged answer, a time-out (no byte for
// timeout() ms), an abort() or a failure of the connection. On the main thread the wait processes Qt events,
// so a handler may call in again: such a call on the thread whose call is running is refused at once, sends
// nothing and leaves every result as it was. A call from another thread waits until the running one ends
// (on the main thread processing events meanwhile). abort() may come from any thread: it ends the running
// call and closes the connection. A failure of the connection (closed, time-out, an answer that cannot be
// read) closes it; later commands then fail until login() connects again.
//
// Folder names are given and returned as they read; their modified UTF-7 form on the wire is this class's
// business. The trace (category "orvan.platform.imap") shows commands and answers, never the password.
class ImapClient
{
public:
    enum class StoreMode {
        Replace, // FLAGS.SILENT
        Add, // +FLAGS.SILENT
    };

    ImapClient();
    ~ImapClient();
    ImapClient(const ImapClient&) = delete;
    ImapClient& operator=(const ImapClient&) = delete;

    QString userName() const { return m_userName; }
    void setUserName(const QString& userName) { m_userName = userName; }
    QString password() const { return m_password; }
    void setPassword(const QString& password) { m_password = password; }
    QString targetHost() const { return m_targetHost; }
    void setTargetHost(const QString& host) { m_targetHost = host; }
    quint16 targetPort() const { return m_targetPort; }
    void setTargetPort(quint16 port) { m_targetPort = port; }
    // Milliseconds without a byte moving before a command fails; 0 or less waits for ever.
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds);
    // On: login() does not wait for the greeting but sends CAPABILITY at once; the greeting is then read as
    // one more untagged line of that answer.
    bool skipGreeting() const { return m_skipGreeting; }
    void setSkipGreeting(bool skip) { m_skipGreeting = skip; }

    // After selectFolder(): the folder and its number of messages; empty and 0 when none is selected. Any thread.
    QString selectedFolder() const;
    quint32 selectedCount() const;
    // Every byte the server sent during the last command (untagged answers, literals and the tagged line).
    QByteArray fullResult() const { return m_fullResult; }
    // The last command's tagged answer without its tag ("OK ...", "NO ...", "BAD ..."), or, when none came,
    // what went wrong.
    QString resultString() const { return m_resultString; }
    bool isConnected() const;
    // A command runs (on any thread).
    bool busy() const { return m_callThread.load() != std::thread::id(); }

    // What the calling thread's last command on this client left, copied before another thread's command can
    // change it: for a client that threads share, whose resultString(), fullResult() and selectedCount() show
    // whichever command ended last. A call refused because this thread is inside one fails with its own text.
    struct Outcome
    {
        bool ok = false;
        QString resultString;
        QByteArray fullResult;
        quint32 selectedCount = 0;
    };
    Outcome threadOutcome() const;

    // Bytes of the current connection, after every chunk, on the calling thread. Set while no command runs.
    void setProgressHook(std::function<void(qint64 received, qint64 sent)> hook);
    // Any thread.
    void abort();

    // Connects; reads the greeting (unless skipGreeting()); CAPABILITY, which must list IMAP4rev1; LOGIN. A failed
    // login leaves no connection behind.
    bool login();
    // LOGOUT, then the connection is closed whatever the answer.
    bool logout();
    bool capability(QStringList* capabilities = nullptr);
    // LSUB "" "*".
    bool listSubscribed(QStringList& folders);
    bool createFolder(const QString& folder);
    bool deleteFolder(const QString& folder);
    bool renameFolder(const QString& from, const QString& to);
    bool subscribeFolder(const QString& folder);
    bool unsubscribeFolder(const QString& folder);
    bool selectFolder(const QString& folder);
    bool closeFolder();
    bool expunge();
    // FETCH first:last (FLAGS UID RFC822.SIZE RFC822.HEADER) by sequence numbers; the answer is fullResult().
    bool fetchHeaders(quint32 first, quint32 last);
    // UID FETCH uid (RFC822).
    bool fetchMessage(quint32 uid, QByteArray& message);
    // UID STORE uid FLAGS.SILENT (flags) or +FLAGS.SILENT (flags); flags are blank-separated ("\Seen $Label1").
    bool storeFlags(quint32 uid, StoreMode mode, const QString& flags);
    // UID COPY uid folder.
    bool copyMessage(quint32 uid, const QString& folder);
    // APPEND folder (flags) {literal}.
    bool append(const QString& folder, const QByteArray& message, const QString& flags = {});
    // STATUS folder (RECENT): the count, or -1 when the command failed or the answer holds none.
    int statusRecent(const QString& folder);

private:
    struct Session;
    class CallScope;

    // Runs one command: refused (false, nothing sent, no result changed) when this thread is inside a call;
    // else waits for its turn, runs command with the session (null before login() made one), and records the
    // outcome.
    bool run(const std::function<int(Session*)>& command, bool needsConnection = true);
    void record(int code);
    void disconnect();
    void setSelection(const QString& folder, quint32 count);

    QString m_userName;
    QString m_password;
    QString m_targetHost;
    quint16 m_targetPort = 143;
    std::atomic<int> m_timeoutMs { 60000 };
    bool m_skipGreeting = false;

    // Guards the selection, which a thread may read while another's command changes it.
    mutable std::mutex m_selectionLock;
    QString m_selectedFolder;
    quint32 m_selectedCount = 0;
    QByteArray m_fullResult;
    QString m_resultString;
    // Set by a command whose outcome ends the connection whatever the answer was.
    bool m_dropConnection = false;

    std::unique_ptr<ImapStream> m_stream;
    std::unique_ptr<Session> m_session;
    std::mutex m_callLock;
    std::atomic<std::thread::id> m_callThread {};
    std::atomic<int> m_mainThreadWaiting { 0 };
    // Tells this client's outcomes from another client's that lived at the same address.
    const quint64 m_serial;
};

} // namespace platform::imap
