#pragma once

#include "platform/ftp/FtpClient.h"
#include "session/ReplyCodes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The client's FTP session on the service: the FTP layer's client plus the login as named steps with a
// retry of the password step, the secondary-password check, a reconnect that proves the connection
// before it changes folder, the service's folder-size, free-space and store-size SITE commands, the
// keep-alive command, path-collapsing setters and small-file transfers through memory.
//
// Every session (session::Session) has two: `ftp` (everything but the queued transfers) and the transfer
// connection, logged in as the user followed by "_FTRANS" (ConnectFtpTransfer). The class takes no lock:
// the session serialises the use of `ftp` with its CommandLock, and its own SITE calls on `ftp`
// (session::Session::SiteCommand, GetDirSize, GetFreeSpace, AnnounceStoreSize) take it. Threads as for the layer's
// client: one thread at a time, results readable from any.
class TLxFtpClient : public platform::ftp::FtpClient
{
    Q_OBJECT

public:
    using Step = bool (platform::ftp::FtpClient::*)();
    using SessionClosedEvent = std::function<void(platform::ftp::FtpClient&, int)>;
    using RequestDoneEvent = std::function<void(platform::ftp::FtpClient&, bool)>;

    explicit TLxFtpClient(QObject* Owner = nullptr);

    // The login: Open, User, Pass, the secondary-password check, TypeSet, each step allowed 10 s. A Pass
    // that got no reply, or was skipped because the connection had closed, runs the whole login again
    // (7 runs at most); a refusal of the password (530 to 533) and a failure at any other step end it
    // at once. Timeout is the caller's again afterwards.
    bool Connect();
    // Connect, a TypeSet that proves the connection, then CWD to Folder (stored as given). An empty
    // Folder changes nothing: the login decides.
    bool Reconnect(const QString& Folder);
    // Ends a login or reconnect that another thread runs on this client: the running call stops at once (Abort), and
    // no further login step, retry or folder change of that login starts until AllowLogin. Any thread.
    void StopLogin();
    void AllowLogin() { FLoginStopped = false; }
    // CWD to the collapsed Path unless Path is empty or already HostDirName; true without a command then.
    bool ChangeDir(const QString& Path);
    // The raw command "keepalive"; its reply is not looked at. The caller holds CommandLock.
    void KeepAlive();
    // Sends Line as it stands (a SITE or raw command) and gives its answer, classified; none of the client's
    // properties changes. A call refused because another runs on this client answers NoReply with code 0 and no
    // text; a line the server never answered gives the client's StatusCode as it stands.
    session::CommandReply RawCommand(const QString& Line);
    // "SITE Name Args" without any lock, with OnRequestDone (and, on the main thread, OnSessionClosed)
    // held back meanwhile. Returns the reply code and sets Reply to the reply's last line; a call refused
    // because another runs on this client returns 0 with Reply empty. A close during the command still reaches
    // the restored OnSessionClosed: the layer delivers it after the call.
    int SiteCommand(const QString& Name, const QString& Args, QString& Reply);
    // The folder's size in bytes by "getdirsize"; -1 and false unless the reply is 200 (-1 also for a
    // 200 without a number).
    bool GetDirSize(const QString& Path, qint64& Size);
    // The account's free space in KB by "getsp"; session::kFreeSpaceUnknown and false unless the reply is 200
    // (kFreeSpaceUnknown also for a 200 without a number).
    bool GetFreeSpace(qint64& FreeSpace);
    // Tells the server the size of the file about to be stored ("SETSTORESIZE"); true for reply 200.
    bool AnnounceStoreSize(const QString& Name, qint64 Size);
    // SIZE of the collapsed Path: true for a size other than -1, and for a 550 reply.
    bool RemoteExists(const QString& Path);
    // ConnState, first set back to 0 when the connection is found closed.
    quint8 GetConnState();
    // Nothing when unchanged; else QUIT when connected, then the new type.
    void ChangeConnectionType(platform::ftp::FtpConnectionType Type);

    // Paths are stored with "//" and doubled backslashes collapsed.
    void SetHostDirName(const QString& Value) override;
    void SetHostFileName(const QString& Value) override;
    // Stored only when it differs, so that setting the same text keeps a local stream.
    void SetLocalFileName(const QString& Value) override;

    // Stores the lines (each ended by CR LF, in Windows-1252) as the file RemoteName; an empty list
    // stores an empty file. A line that Windows-1252 cannot hold stores nothing and fails.
    bool PutStrings(const QString& RemoteName, const QStringList& List);
    // PutStrings of one line; an empty Text stores an empty file.
    bool PutString(const QString& RemoteName, const QString& Text);
    // Fetches the text file RemoteName (UTF-8 when valid, else Windows-1252) and gives its lines as comma
    // text, also after a failed transfer from what arrived.
    bool GetCommaText(const QString& RemoteName, QString& Text);
    // The name of the component state ("ftpReady", ...); other values leave Text as it was.
    void StateName(QString& Text) const;
    // One login step: traced, skipped when Pass finds the connection closed, failed when a step that
    // succeeded left the connection closed.
    bool SendCommand(const QString& StepName, Step Call);

    // The login's progress: the values of ConnState and GetConnState.
    enum : quint8 { csNotConnected = 0, csLoggingIn = 1, csLoggedIn = 2 };
    quint8 ConnState = csNotConnected;
    // The last login used the account's secondary password.
    bool IsKompisLogin = false;
    SessionClosedEvent SavedOnSessionClosed;
    RequestDoneEvent SavedOnRequestDone;
    // "Open", "User", "Pass" or "TypeSet": the last login step started.
    QString LastStepName;

private:
    bool ConnectSteps();
    // Set by StopLogin: Abort ends only the call that runs, and a login is several.
    std::atomic<bool> FLoginStopped { false };
    // The login failed at Pass in a way that another run may mend.
    bool PassMayBeRetried() const;
};
