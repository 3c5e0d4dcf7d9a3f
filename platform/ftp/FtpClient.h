#pragma once

#include "platform/ftp/CallSignals.h"
#include "platform/ftp/ControlConnection.h"
#include "platform/ftp/FtpTypes.h"
#include "platform/net/IoWaiter.h"

#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace platform::ftp {

struct FtpReply;
class IdleWatcher;
class TransferOperation;

// The synchronous FTP client every program of the suite talks to the service with.
//
// Threads: one client is used by one thread at a time, but by different threads over its life. Each
// operation blocks its thread until it is done; on the main thread it keeps processing Qt events
// meanwhile (in slices of at most 20 ms), also those queued before the event handler it runs in.
// Only AbortXfer() and Abort() reach into a running call, from any thread or from an event handler
// that runs inside its wait.
//
// Refused calls: a call made while another call runs on the same client (from another thread, or from
// an event handler inside the running call's wait) is refused, the component's "not ready": it returns
// false at once, sends nothing, fires no event and changes none of the results (StatusCode,
// LastResponse, LastMultiResponse, ErrorMessage, SizeResult, DirResult), which stay the running call's.
// So a caller that gets false asks CallRefused() before it reads the results: after a refusal they
// belong to another call.
//
// Events are plain std::function members, called on the thread that runs the call. OnSessionClosed
// is the exception: it is delivered on the main thread, once per closed control connection (also
// when Quit or Abort closed it), and never inside the wait of a call on this client (it follows that
// call). Set handlers while no call runs.
//
// Lifetime: delete the client with deleteLater(); a delete requested from an event processed during
// a call's wait happens after that call returns. Properties are set by the thread that uses the
// client; results may be read from any thread.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    // --- connection settings
    QString HostName() const { return m_hostName; }
    void SetHostName(const QString& value) { m_hostName = value; }
    // A port number as text; "ftp" means 21.
    QString Port() const { return m_port; }
    void SetPort(const QString& value) { m_port = value; }
    QString UserName() const { return m_userName; }
    void SetUserName(const QString& value) { m_userName = value; }
    QString PassWord() const { return m_passWord; }
    void SetPassWord(const QString& value) { m_passWord = value; }
    // Seconds without any byte moving after which a call fails; 0 waits for ever.
    int Timeout() const { return m_timeout; }
    void SetTimeout(int seconds) { m_timeout = seconds; }
    // Data connections are always passive: the service is reached through a relay that only
    // forwards passive ones.
    bool Passive() const { return m_passive; }
    void SetPassive(bool value) { m_passive = value; }
    FtpConnectionType ConnectionType() const { return m_connectionType; }
    void SetConnectionType(FtpConnectionType value) { m_connectionType = value; }
    QString ProxyServer() const { return m_proxyServer; }
    void SetProxyServer(const QString& value) { m_proxyServer = value; }
    QString ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(const QString& value) { m_proxyPort = value; }

    // --- operands of the operations
    QString HostDirName() const { return m_hostDirName; }
    virtual void SetHostDirName(const QString& value);
    QString HostFileName() const { return m_hostFileName; }
    virtual void SetHostFileName(const QString& value);
    // Setting a non-empty name ends the use of LocalStream.
    QString LocalFileName() const { return m_localFileName; }
    virtual void SetLocalFileName(const QString& value);
    // Not owned. Setting a stream empties LocalFileName.
    QIODevice* LocalStream() const { return m_localStream; }
    void SetLocalStream(QIODevice* stream);
    // TYPE I when set, TYPE A otherwise (TypeSet).
    bool Binary() const { return m_binary; }
    void SetBinary(bool value) { m_binary = value; }
    // Dir hands every listing line to OnDisplayFile.
    bool DisplayFileFlag() const { return m_displayFileFlag; }
    void SetDisplayFileFlag(bool value) { m_displayFileFlag = value; }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    // --- kept for the callers that set them; no effect on Linux
    FtpShareMode ShareMode() const { return m_shareMode; }
    void SetShareMode(FtpShareMode value) { m_shareMode = value; }
    bool MultiThreaded() const { return m_multiThreaded; }
    void SetMultiThreaded(bool value) { m_multiThreaded = value; }
    FtpOptions Options() const { return m_options; }
    void SetOptions(FtpOptions value) { m_options = value; }
    int BandwidthLimit() const { return m_bandwidthLimit; }
    void SetBandwidthLimit(int value) { m_bandwidthLimit = value; }
    int BandwidthSampling() const { return m_bandwidthSampling; }
    void SetBandwidthSampling(int value) { m_bandwidthSampling = value; }

    // --- results
    // The code of the last reply; 0 when there was none.
    int StatusCode() const;
    // The last line of the last reply, without CR LF.
    QString LastResponse() const;
    // Every line of the last reply, each followed by CR LF (collected while shorter than 65,536
    // characters).
    QString LastMultiResponse() const;
    QString ErrorMessage() const;
    // The size of the last SIZE; -1 when unknown (a negative size means "no such file").
    qint64 SizeResult() const;
    // The folder of the last PWD: the text between the first two double quotes of its 257 reply.
    QString DirResult() const;
    FtpState State() const { return static_cast<FtpState>(m_state.load()); }
    // The control connection is open.
    bool Connected() const { return m_connected; }
    // Bytes moved by the running (or last) transfer.
    qint64 ByteCount() const { return m_byteCount; }
    // The calling thread's last call on this client was refused because another call was running. Each
    // thread learns about its own calls only.
    bool CallRefused() const;

    // --- blocking operations; each returns success and sets the results
    bool Open(); // connect, 220 banner
    bool User(); // USER UserName (user@host through a proxy): 331 or 230
    bool Pass(); // PASS PassWord: 230
    bool TypeSet(); // TYPE I or TYPE A after Binary
    bool Cwd(); // CWD HostDirName
    bool Pwd(); // PWD: 257, sets DirResult
    bool Dir(); // LIST [HostFileName] into LocalStream and/or OnDisplayFile (never into a file)
    bool Get(); // RETR HostFileName into LocalFileName or LocalStream
    bool Put(); // STOR HostFileName from LocalFileName or LocalStream
    bool Size(); // SIZE HostFileName: 213, sets SizeResult
    bool Mkd(); // MKD HostFileName
    bool Rmd(); // RMD HostFileName
    bool Dele(); // DELE HostFileName
    bool Ren(); // RNFR HostFileName, RNTO LocalFileName
    bool Quote(); // LocalFileName's text as one raw command line; any reply counts
    bool Quote(const QString& line);
    bool Quit(); // QUIT, then the connection is closed
    // Hard reset to ready: the data and control connections are closed. A running call stops at once.
    bool Abort();
    // Aborts the running data transfer (Dir, Get, Put): its call fails with the transfer's own final
    // reply (426/451) when the server gave one, else with the reply to ABOR; the replies are read by
    // what they say, so the next command reads its own. Any thread; nothing happens when no call runs.
    void AbortXfer();

    // --- events
    // A command sent ("> CMD"), a reply line ("< 200 ..."), an abort that takes effect ("! RETR").
    std::function<void(FtpClient& sender, QString& line)> OnDisplay;
    // One line of a listing, when DisplayFileFlag is set.
    std::function<void(FtpClient& sender, const QString& line)> OnDisplayFile;
    // Bytes moved so far by the running transfer; setting abort aborts it.
    std::function<void(FtpClient& sender, qint64 count, bool& abort)> OnProgress64;
    // A command line about to be sent; the handler may rewrite it.
    std::function<void(FtpClient& sender, QString& command)> OnCommand;
    // An operation has ended, with its result.
    std::function<void(FtpClient& sender, bool succeeded)> OnRequestDone;
    // The control connection has closed (0, or the errno that closed it).
    std::function<void(FtpClient& sender, int errorCode)> OnSessionClosed;
    // An event handler threw; canClose (default true) closes the connection.
    std::function<void(FtpClient& sender, const std::exception& error, bool& canClose)> OnBgException;

protected:
    bool event(QEvent* event) override;

private:
    enum class StopKind { Abort, HandlerFailed };

    bool runCall(const std::function<bool()>& operation);
    void setCallRefused(bool refused);
    bool tryBeginCall();
    void endCall(bool succeeded);

    bool requireConnection();
    bool precheck(const QString& line);
    // "verb argument" (the verb alone when argument is empty), refused unsent when it cannot go on the wire.
    bool checkedCommand(const QString& verb, const QString& argument, const std::function<bool(int code)>& accept,
        FtpReply* reply = nullptr);
    bool command(const QString& line, const std::function<bool(int code)>& accept, FtpReply* reply = nullptr);
    bool fail(Outcome outcome, const QString& error);
    bool finishTransfer(const TransferOperation& transfer, Outcome outcome);
    bool progress(qint64 total);

    void setReplyResults(const FtpReply& reply);
    void setError(const QString& text);
    void closeConnection(int errorCode);
    void postSessionClosed();
    void deliverSessionClosed();
    void idleActivity(int fd);

    template <typename Handler> void guarded(Handler&& handler);
    void handlerFailed(const std::exception& error);
    void closeOutsideCall(FtpState closedState);

    QString m_hostName;
    QString m_port = QStringLiteral("ftp");
    QString m_userName;
    QString m_passWord;
    int m_timeout = 15;
    bool m_passive = true;
    FtpConnectionType m_connectionType = ftpDirect;
    QString m_proxyServer;
    QString m_proxyPort = QStringLiteral("ftp");
    QString m_hostDirName;
    QString m_hostFileName;
    QString m_localFileName;
    QPointer<QIODevice> m_localStream;
    bool m_binary = true;
    bool m_displayFileFlag = false;
    int m_tag = 0;
    FtpShareMode m_shareMode = ftpShareCompat;
    bool m_multiThreaded = false;
    FtpOptions m_options;
    int m_bandwidthLimit = 0;
    int m_bandwidthSampling = 0;

    mutable std::mutex m_resultMutex;
    int m_statusCode = 0;
    QString m_lastResponse;
    QString m_lastMultiResponse;
    QString m_errorMessage;
    qint64 m_sizeResult = -1;
    QString m_dirResult;
    std::atomic<int> m_state { ftpNotConnected };
    std::atomic<bool> m_connected { false };
    std::atomic<qint64> m_byteCount { 0 };

    net::IoWaiter m_waiter;
    CallSignals m_signals;
    std::atomic<StopKind> m_stopKind { StopKind::Abort };
    QString m_stopReason;
    ControlConnection m_control;
    // Held by the running call, and by the idle watcher while it reads the idle connection.
    std::mutex m_ioMutex;
    // Guards the start and end of calls, the closed connections not yet reported, a deferred delete and the
    // refused threads.
    mutable std::mutex m_callMutex;
    std::atomic<bool> m_inCall { false };
    std::atomic<QThread*> m_callThread { nullptr };
    bool m_readyWhenClosed = false;
    QList<int> m_closedPending;
    bool m_deleteDeferred = false;
    // The threads whose last call was refused.
    std::set<std::thread::id> m_refusedThreads;
    std::unique_ptr<IdleWatcher> m_watcher;
};

} // namespace platform::ftp
