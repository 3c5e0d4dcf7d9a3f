#pragma once

#include "foundation/LxWebLinks.h"
#include "session/ListedFiles.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace session {
class Session;
}
class TLxFtpClient;

// The service's SITE and raw commands as the client uses them, and the routines around the main
// connection that the whole client shares: the locked SITE call, the re-login of a dropped main
// connection, the transfer connection's login, the proxy's local ports, folder lists, file locks,
// rename, make-folder, delete, web links and permissions.
//
// A SITE command is "SITE", a blank, the name and, with arguments, a blank and the arguments; its reply
// is a code, a blank and a text ("200 ..."); lists in replies are joined by the two characters "\&".
//
// Main thread. Every command on the main connection runs under the session's CommandLock, taken for that
// one command with session::Session::LockCommand: a lock held by a worker makes the routine send nothing and
// answer as for a closed connection (0, -1, false, empty), after the session's short wait and its busy message
// during a user's action (Session::UserAction), at once otherwise. Routines that take no client work on the
// session's `ftp`. The lock routines are the only ones that ask the user; delete and web access report their
// failures in message boxes, but never a refused lock, which the session reports.

// One SITE command under CommandLock, with the keep-alive timer off meanwhile and switched on at the end
// (also when something throws). Returns the reply code and sets Reply to the reply's last line. A closed
// or busy connection sends nothing and returns 0, leaving Reply and the timer alone; a call refused because
// another runs on the client returns 0 with Reply empty.
int SendSiteCommand(
    session::Session& Core, TLxFtpClient& Client, const QString& Name, const QString& Args, QString& Reply);
// Logs the main connection in again (to the home folder) when it dropped and no transfer, abort or reconnect runs,
// holding CommandLock for the reconnect call alone (nothing when it is busy); then, without the lock,
// marks the session logged in when the connection is up.
void ProtectedConnect(session::Session& Core);
// Logs the transfer connection in with the main connection's settings as the user followed by
// "_FTRANS", in passive mode. False without a transfer client or when the login fails.
bool ConnectFtpTransfer(TLxFtpClient* TransferClient, TLxFtpClient& MainClient);
// The local proxy port that the raw command Name ("STARTIMAP", "STARTSMTP" or "STARTMP3") hands out;
// -1 when the client is not connected and ready or busy (nothing is sent then), the call is refused because
// another runs on the client, or the reply is no port.
int GetCryptoClientPort(session::Session& Core, TLxFtpClient& Client, const QString& Name);

// The "\&"-separated lists of the folder commands; empty unless the reply is 200.
QStringList GetSharedFolders(session::Session& Core, TLxFtpClient& Client);
QStringList GetProtectedFolders(session::Session& Core);
QStringList GetStreamOnlyFolders(session::Session& Core);
// "ENCF 1", "ENCF 2", ... until a reply that does not begin with "200" (10,000 indexes at most).
QStringList GetEncryptedFolders(session::Session& Core, TLxFtpClient& Client);

// Before a remote file is opened: whether to go on opening it, and whether read-only. chklock asks
// nothing of the server's lock table; acqlock takes the lock for this user.
bool CheckFileLock(session::Session& Core, TLxFtpClient& Client, const QString& Path, bool& ReadOnly);
bool AcquireFileLock(session::Session& Core, TLxFtpClient& Client, const QString& Path, bool& ReadOnly);
// The question whether to open a file that somebody has open read-only; the modal result.
int AskOpenReadOnly(session::Session& Core, const QString& Path);

// RNFR OldPath, RNTO NewPath on `ftp`; false when the rename failed or nothing was sent. After a sent
// rename the caller may read the client's StatusCode.
bool RenameRemoteFile(session::Session& Core, const QString& OldPath, const QString& NewPath);
// MKD of Name in the folder on show; false when it failed or nothing was sent. After a sent MKD the
// caller may read the client's StatusCode.
bool MakeHomeFolder(session::Session& Core, TLxFtpClient& Client, const QString& Name);
// DELE Path on `ftp`. Silent: true for a reply up to 300. Otherwise true below 300 and a message box
// for every failure. No reply at all is a failure in both modes.
bool DeleteRemoteFile(session::Session& Core, const QString& Path, bool Silent);

// The published folders and their addresses ("GETWEBLINKS").
TLxWebLinks GetWebLinks(session::Session& Core, TLxFtpClient& Client);
// Adds the "200-path -> address" lines of a multi-line reply to Links, up to the first line that does
// not begin with "200-"; a line without " -> " is skipped.
void ParseWebLinks(const QString& MultiResponse, TLxWebLinks& Links);
// Publishes Path under the web name (shown with display names in the home folder); false when the name
// is taken (201) or nothing was answered.
bool CreateWebLink(session::Session& Core, TLxFtpClient& Client, const QString& Path, const QString& WebName);
// Removes the web folder of WebName with its password file; a message box names DisplayName on failure.
void DisableWebAccess(session::Session& Core, TLxFtpClient& Client, const QString& DisplayName, const QString& WebName);

// The password of a shared folder; empty unless the reply is 200.
void GetFolderPassword(session::Session& Core, const QString& Folder, QString& Password);
// The rights in the current folder: 200 may write, 205 stream-only, anything else neither.
void GetFolderPermissions(session::Session& Core, bool& CanWrite, bool& StreamOnly);
// The display form of the folder `ftp` reported last, relative to the home folder.
void CurrentRemoteDir(session::Session& Core, QString& Text);

// Aborts the client's running data transfer and waits, dispatching events, while its call still waits
// for the server, at most WaitLimit. Clears the session's FIsTransferring when Client is `ftp`. Takes no
// lock: the transfer it ends may hold CommandLock, and a cancel must not wait for it.
void AbortTransfer(
    session::Session& Core, TLxFtpClient& Client, std::chrono::milliseconds WaitLimit = std::chrono::seconds(20));
void QuitIfConnected(TLxFtpClient& Client);
// The entries of Client's current folder (TYPE A, LIST, TYPE I) into Entries, each line that parses and names
// something; the caller holds what serialises the client. Whether LIST succeeded.
bool ListFolderEntries(TLxFtpClient& Client, session::TFileFoundList& Entries);
// SIZE of Path: true for a size of 0 or more.
bool RemotePathExists(TLxFtpClient& Client, const QString& Path);
