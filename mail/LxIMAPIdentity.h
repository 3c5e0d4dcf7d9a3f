#pragma once

#include "mail/smtpsend.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TAliveThread;
class TLxFtpClient;
class TLxMessage;
class TLxMessageList;

namespace platform {
class Clock;
}
namespace platform::imap {
class ImapClient;
}

// The user's own mail identity and the mail client's one long-lived IMAP session, spoken to the local proxy's IMAP
// port. It logs in with the FTP login's user name and password, keeps the subscribed folders and the headers of the
// selected folder, performs the folder and message operations of the mail windows, and watches itself with a
// keep-alive thread (TAliveThread) that probes the server after 10 s without a successful command.
//
// Threads: everything runs on the main thread except DownloadHeaders (the mail list's worker) and RecentCount (the
// main window's keep-alive worker, on a connection of its own). The session sends one command at a time: a command
// asked for while another thread's runs waits for it (the main thread processing events meanwhile). The keep-alive
// thread only reads IsLoggedIn, LastSuccessTime and AliveDisabled and runs AliveReconnect on the main thread.
//
// Every operation records its outcome (LastResult, LastResultOk, LastCommandTime, and LastSuccessTime on success)
// unless its comment says otherwise. The clock handed in gives the times (the program's, or a test's).
class TLxIMAPIdentity
{
public:
    using TStatusProc = std::function<void(const QString& Text)>;
    using TIdentityEvent = std::function<void(TLxIMAPIdentity* Sender)>;
    using TProgressProc = std::function<void(qint64 Received, qint64 Sent)>;

    // The IMAP client takes FtpClient's user name and password; both clients' targets are empty and the ports 0
    // until SetImapPort and SetSmtpPort. The keep-alive thread is made paused. Clock times the keep-alive; the program
    // hands its own in, none is the system clock.
    explicit TLxIMAPIdentity(TLxFtpClient* FtpClient, std::shared_ptr<platform::Clock> Clock = {});
    // Stops the keep-alive thread first; sends nothing.
    ~TLxIMAPIdentity();
    TLxIMAPIdentity(const TLxIMAPIdentity&) = delete;
    TLxIMAPIdentity& operator=(const TLxIMAPIdentity&) = delete;

    QString FullName;
    // FTP user name + "@" + the service's mail domain; set by whoever loads the settings.
    QString EMailAddress;
    QString DefaultSignature;
    // Target and credentials for sending through the service (never connects itself).
    TSMTPSend SmtpClient;
    // IMAP names of the subscribed folders, sorted by ListFolders.
    QStringList Folders;
    // Set when RecentCount found recent mail; the mail frame clears it.
    std::atomic<bool> NewMail { false };

    // The source of the user name and password; not owned.
    TLxFtpClient* FtpClient() const { return m_ftpClient; }
    void SetFtpClient(TLxFtpClient* Client) { m_ftpClient = Client; }
    // The IMAP login's credentials (for a new FTP login; Logout clears them).
    void SetImapCredentials(const QString& UserName, const QString& Password);
    QString ImapUserName() const;

    // Headers of the selected folder.
    TLxMessageList& Messages() const { return *m_messages; }

    // "localhost" and Port become the IMAP (SMTP) target, every time, also for the same port: a target read from
    // the settings in between never receives the login.
    void SetImapPort(int Port);
    void SetSmtpPort(int Port);
    // The last ports given; 0 before.
    int ImapPort() const { return m_imapPort; }
    int SmtpPort() const { return m_smtpPort; }
    // The IMAP client's target as the settings file keeps it.
    QString ImapTargetHost() const;
    quint16 ImapTargetPort() const;
    void SetImapTarget(const QString& Host, quint16 Port);
    // The IMAP client's time-out in milliseconds.
    int ImapTimeout() const;
    void SetImapTimeout(int MSecs);

    // FullName + " <" + EMailAddress + ">".
    QString FromText() const;

    bool IsLoggedIn() const { return m_isLoggedIn.load(); }
    // The session is considered dead or logged out; the keep-alive does nothing while it is set.
    bool AliveDisabled() const { return m_aliveDisabled.load(); }
    // Cleared by the mail client user before an ordinary login, so that it does not count as a reconnect.
    void SetAliveDisabled(bool Value) { m_aliveDisabled = Value; }

    QString LastResult() const;
    bool LastResultOk() const;
    QDateTime LastCommandTime() const;
    // Null until the first successful command.
    QDateTime LastSuccessTime() const;
    // The same on the clock's monotonic time, which the keep-alive measures the silence by; 0 before.
    qint64 LastSuccessMonotonicMs() const { return m_lastSuccessMonotonic.load(); }

    // Raised (sender this) when the keep-alive found the session dead.
    TIdentityEvent FOnImapNotConnected;
    // Raised (sender null) when a login succeeds after the session was found dead.
    TIdentityEvent FOnImapReconnected;
    // Status texts of a header download, called on the downloading thread; it must not wait for the main thread.
    TStatusProc OnStatus;

    bool Login();
    bool Logout();
    // The probe: CAPABILITY with a 6 s time-out, and on failure one silent login on the same target (1 s
    // time-out). A session busy with another thread's command counts as alive and is sent nothing.
    bool IsAlive();
    // Main thread: the keep-alive's work. A dead session sets AliveDisabled and raises FOnImapNotConnected.
    void AliveReconnect();
    // On a short-lived connection of its own (any thread): the RECENT count of Folder, -1 when it cannot be read.
    // Records the outcome only with Record.
    int RecentCount(const QString& Folder, bool Record);

    bool ListFolders();
    bool CreateFolder(const QString& Name);
    bool SubscribeFolder(const QString& Name);
    bool DeleteFolder(const QString& Name);
    bool RenameFolder(const QString& OldName, const QString& NewName);
    bool CloseFolder();
    // SELECT Name, as after an aborted download the new session must have the folder its list shows.
    bool SelectFolder(const QString& Name);
    bool Expunge();
    // The selected folder's IMAP name.
    QString SelectedFolder() const;
    // Any thread: ends the running command (the mail list's ESC) and closes the connection.
    void AbortCommand();
    // The bytes every command of the session moves, told after each chunk on the thread that runs the command:
    // Received and Sent since the last call. Empty removes it. Any thread; a call already under way on another
    // thread may still end after this returns, so a handler that posts to a window must post weakly.
    void SetProgressHandler(TProgressProc Handler);
    // One batch's answer (sequence numbers First to Last) into Into: messages not marked \Deleted are appended in
    // sequence order; the first missing or malformed item stops it with its text ("Fetch error 9" no flags, 8 bad
    // flags, 7 no UID, 6 bad UID, 5 no size, 4 bad size, 3 no header, 2 bad header, 10 a number the answer does not
    // hold, 1 an answer of broken form), the messages before it staying. Empty when all went well.
    static QString ParseFetchResponse(const QByteArray& Response, quint32 First, quint32 Last, TLxMessageList& Into);
    // Worker thread: SELECT Folder, then the headers in batches of 25 into Messages (Updating set meanwhile), then
    // the list is sorted, which tells its OnChange. A broken answer ends the download with the messages so far.
    bool DownloadHeaders(const QString& Folder, const TStatusProc& Status);
    // The whole message into its lines; nothing is sent for a message already downloaded.
    bool FetchMessage(TLxMessage& Message);
    // Replaces the message's flags on the server by its FlagText, keywords included, without \Recent (which no
    // client may set).
    bool StoreFlags(TLxMessage& Message);
    bool DeleteMessage(TLxMessage& Message);
    bool CopyMessage(TLxMessage& Message, const QString& Folder);
    bool AppendMessage(TLxMessage& Message, const QString& Folder);
    bool AppendDraft(TLxMessage& Message);

    // The keep-alive thread (owned); replaced by Login when it cannot be resumed.
    TAliveThread& AliveThread() const { return *m_aliveThread; }
    // How many probes IsAlive has sent in this process.
    static int ProbeCount();

private:
    // Runs Command with the keep-alive paused around it.
    template <typename Command> bool paused(Command&& command);
    void RecordResult(bool Ok);
    void RecordResult(bool Ok, const QString& Text);
    void status(const QString& Text) const;
    bool fetchBatch(quint32 First, quint32 Last, quint32 Count);
    void resumeAliveThread();

    TLxFtpClient* m_ftpClient = nullptr;
    std::shared_ptr<platform::Clock> m_clock;
    std::unique_ptr<platform::imap::ImapClient> m_imap;
    std::unique_ptr<TLxMessageList> m_messages;
    std::unique_ptr<TAliveThread> m_aliveThread;

    // Guards the handler; it is copied out and called without the lock, so that it may process events.
    mutable std::mutex m_progressLock;
    std::shared_ptr<const TProgressProc> m_progress;
    // The connection's byte counts at the last report (only the thread that runs a command touches them).
    qint64 m_reportedReceived = 0;
    qint64 m_reportedSent = 0;

    int m_imapPort = 0;
    int m_smtpPort = 0;
    std::atomic<bool> m_isLoggedIn { false };
    std::atomic<bool> m_aliveDisabled { false };
    std::atomic<qint64> m_lastSuccess { 0 };
    std::atomic<qint64> m_lastSuccessMonotonic { 0 };

    // Guards the IMAP client's credentials and target, which RecentCount copies on its worker.
    mutable std::mutex m_targetLock;
    // Guards the recorded outcome, which the download's worker writes too.
    mutable std::mutex m_resultLock;
    QString m_lastResult;
    bool m_lastResultOk = false;
    qint64 m_lastCommand = 0;
};
