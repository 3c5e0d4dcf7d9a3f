/*
 * Runs the single commands that the client's dialogs and lists need on an FTP connection, and
 * turns reply codes into answers, lists and message boxes. Most SITE queries go through one
 * function that takes CommandLock, pauses the keep-alive timer and returns a code with the reply's
 * last line; thin wrappers above it classify the code and cut the text. Rename, make-folder and
 * delete first revive a dropped main connection, then set file names on the client and send under
 * the same lock. Because those names stay on the client between calls, several routines empty them
 * afterwards. Aborting, listing and SIZE take no lock here, so there the caller has to keep other
 * commands off the client.
 */
#include "session/LxFtpUtils.h"

#include "foundation/DateTime.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/LxFtpClient.h"
#include "session/ReplyCodes.h"
#include "session/ReplyWords.h"
#include "session/ServerNames.h"
#include "session/Session.h"
#include "session/WaitWithMessages.h"
#include "session/ftp_parse.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <exception>
#include <functional>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace {

// A server that answers every index would otherwise keep the client asking for ever.
constexpr int kMaxEncryptedFolders = 10000;

const QString kListSeparator = QStringLiteral("\\&");

// The text after "200 " of a single-line reply.
QString replyValue(const QString& reply)
{
    // Code and blank take four characters, so "200 a\&b" gives "a\&b"; a reply of four characters
    // or fewer gives an empty string.
    return reply.mid(4);
}

// The main thread found CommandLock held by a worker's transfer: the command is not sent.
void traceBusy(const QString& Command)
{
    DebugTrace(Command + QStringLiteral(": the main connection is busy, nothing sent"));
}

// Arg1 carries the path or name for messages that have a "%s". The return value is the button's
// modal result, which the lock questions compare with mrOk.
int showMessage(session::Session& Core, const QString& Msg, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
    const QString& Arg1 = QString())
{
    return Core.Window().Dialogs().messageDialog(nullptr, Msg, DlgType, Buttons, Arg1, QString());
}

// An empty result may mean no folders, a refusal, or a closed or busy connection: callers cannot
// tell these apart.
QStringList folderList(session::Session& Core, TLxFtpClient& Client, const QString& Command)
{
    QString reply;
    QStringList folders;
    if (session::classifyReply(SendSiteCommand(Core, Client, Command, QString(), reply)) == session::ReplyOutcome::Ok)
        SplitToList(folders, replyValue(reply), kListSeparator);
    return folders;
}

// The replies both lock commands share: 200 opens the file for writing, 201 (somebody has it open) asks
// whether to open it read-only. Every other code goes to OnOtherCode, which tells whether to go on opening.
bool askFileLock(session::Session& Core, TLxFtpClient& Client, const QString& Command, const QString& Path,
    bool& ReadOnly, const std::function<bool(int)>& OnOtherCode)
{
    // Set before anything is sent, so that only a 200 can clear it. An answer of true after 201,
    // or after another code that OnOtherCode accepts, therefore means opening read-only.
    ReadOnly = true;
    QString reply;
    const int code = SendSiteCommand(Core, Client, Command, Path, reply);
    if (session::classifyReply(code) == session::ReplyOutcome::Ok) {
        ReadOnly = false;
        return true;
    }
    // The session told the user that the connection is busy.
    if (code == 0 && Core.CommandRefused())
        return false;
    // Agreeing lets the opening go on with ReadOnly still true; Cancel gives up the opening.
    if (code == 201)
        return AskOpenReadOnly(Core, Path) == foundation::mrOk;
    // A 0 that the session does not count as a refusal, such as one from a closed connection, ends
    // up here too, so the handlers must cope with code 0.
    return OnOtherCode(code);
}

} // namespace

int SendSiteCommand(
    session::Session& Core, TLxFtpClient& Client, const QString& Name, const QString& Args, QString& Reply)
{
    // Tested before the lock, so that a dropped connection answers at once instead of waiting for
    // a worker to finish.
    if (!Client.Connected())
        return 0;
    const auto lock = Core.LockCommand();
    if (!lock.owns_lock()) {
        traceBusy(Name);
        return 0;
    }
    // Declared after the lock and so destroyed before it: the timer is running again before
    // CommandLock is released. It is switched on whatever its state was before, so a caller that
    // wants it off across several commands has to switch it off again after each.
    const auto aliveAgain = qScopeGuard([&] { Core.Alive().SetAliveTimerEnabled(true); });
    Core.Alive().SetAliveTimerEnabled(false);
    // Name "chklock" with Args "/a b.txt" gives "SITE chklock /a b.txt". Args go out unquoted, and
    // empty Args leave no trailing blank.
    QString line = QStringLiteral("SITE ") + Name;
    if (!Args.isEmpty())
        line += QLatin1Char(' ') + Args;
    const session::CommandReply answer = Client.RawCommand(line);
    Reply = answer.Text;
    return answer.Code;
}

void ProtectedConnect(session::Session& Core)
{
    DebugTrace(QStringLiteral("ProtectedConnect"));
    TLxFtpClient& ftp = Core.ftp();
    // An open connection needs no lock: a user's action would otherwise wait for it twice, here and for its command.
    if (!ftp.Connected()) {
        // The connection is tested again once the lock is held, since another thread may have
        // logged in while this one waited. The lock ends with this block, before the window is
        // updated.
        const auto lock = Core.LockCommand();
        // The main window's reconnect logs the connection in itself, on its own worker.
        if (lock.owns_lock() && !ftp.Connected() && !Core.FIsTransferring && !Core.IsAborting && !Core.IsReconnecting) {
            DebugTrace(QStringLiteral("ProtectedConnect: Reconnecting..."));
            // The result is not needed: the check of the connection below decides whether the
            // session counts as logged in.
            ftp.Reconnect(Core.session.HomeDir);
        }
    }
    // Also reached when the connection was up from the start, so each call with a live connection
    // sets the state and refreshes the window.
    if (Core.IsFtpConnected()) {
        Core.SetSessionState(TLxSessionInfo::ssLoggedIn);
        Core.Window().UpdateUI();
    }
}

bool ConnectFtpTransfer(TLxFtpClient* TransferClient, TLxFtpClient& MainClient)
{
    if (!TransferClient)
        return false;
    TransferClient->SetHostName(MainClient.HostName());
    TransferClient->SetPort(MainClient.Port());
    TransferClient->SetPassWord(MainClient.PassWord());
    TransferClient->SetProxyPort(MainClient.ProxyPort());
    TransferClient->SetProxyServer(MainClient.ProxyServer());
    // A changed type makes a connected client QUIT first, so this belongs before Connect and never
    // after it.
    TransferClient->ChangeConnectionType(MainClient.ConnectionType());
    TransferClient->SetTimeout(MainClient.Timeout());
    // A main user "alice" logs in here as "alice_FTRANS". The name is built afresh from the main
    // client on each call, so repeated calls do not pile up suffixes.
    TransferClient->SetUserName(MainClient.UserName() + QStringLiteral("_FTRANS"));
    TransferClient->SetPassive(true);
    TransferClient->SetDisplayFileFlag(false);
    if (TransferClient->Connect())
        return true;
    DebugTrace(TransferClient->ErrorMessage());
    DebugTrace(QStringLiteral("ConnectFtpTransferFailed"));
    return false;
}

int GetCryptoClientPort(session::Session& Core, TLxFtpClient& Client, const QString& Name)
{
    DebugTrace(Format(QStringLiteral("GetCryptoClientPort(%s)"), { Name }));
    // Checked without the lock, so a client in the middle of a command gives -1 straight away.
    if (!Client.Connected() || Client.State() != platform::ftp::ftpReady)
        return -1;
    session::CommandReply answer;
    {
        // The block holds the lock for the command alone. Name goes out raw, without "SITE", which
        // is why SendSiteCommand is not used; the keep-alive timer is left as it is.
        const auto lock = Core.LockCommand();
        if (!lock.owns_lock()) {
            traceBusy(Name);
            return -1;
        }
        answer = Client.RawCommand(Name);
    }
    if (!answer.IsOk()) {
        DebugTrace(Format(QStringLiteral("GetCryptoClient('%s'): Setup failed"), { Name }));
        return -1;
    }
    const qint64 port = session::replyNumber(answer.Text, 2, -1);
    // The range is checked on the 64-bit number before it is narrowed to int: 1143 is returned as
    // it is, 70000 becomes -1, and so does the -1 that stands for no number.
    return port >= 0 && port <= 65535 ? int(port) : -1;
}

QStringList GetSharedFolders(session::Session& Core, TLxFtpClient& Client)
{
    return folderList(Core, Client, QStringLiteral("GETSHARED"));
}

QStringList GetProtectedFolders(session::Session& Core)
{
    return folderList(Core, Core.ftp(), QStringLiteral("GETPROTECTED"));
}

QStringList GetStreamOnlyFolders(session::Session& Core)
{
    return folderList(Core, Core.ftp(), QStringLiteral("GETSTREAMONLY"));
}

QStringList GetEncryptedFolders(session::Session& Core, TLxFtpClient& Client)
{
    QStringList folders;
    try {
        // Each index is a command of its own that takes and releases the lock, so other commands
        // may run in between. The reply is new in each round: when nothing was sent it stays
        // empty, fails the "200" test and ends the list with what was gathered so far.
        for (int index = 1; index <= kMaxEncryptedFolders; ++index) {
            QString reply;
            SendSiteCommand(Core, Client, QStringLiteral("ENCF"), QString::number(index), reply);
            if (!reply.startsWith(QLatin1String("200")))
                return folders;
            // Takes everything after the first blank, so "200 My Docs" gives "My Docs" with its
            // inner blank kept.
            folders.append(reply.section(QLatin1Char(' '), 1));
        }
        // Reached only when the last permitted index was still answered with 200; the folders
        // found up to there are returned.
        DebugTrace(Format(QStringLiteral("GetEncryptedFolders: still answered after %d indexes, list cut"),
            { kMaxEncryptedFolders }));
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("GetEncryptedFolders: ") + QString::fromLocal8Bit(error.what()));
    }
    return folders;
}

int AskOpenReadOnly(session::Session& Core, const QString& Path)
{
    return showMessage(Core,
        _("The file \"%s\" is already opened by you or another user. It will be opened as a "
          "read-only file."),
        MsgDlgType::Warning, { MsgDlgBtn::OK, MsgDlgBtn::Cancel }, Path);
}

bool CheckFileLock(session::Session& Core, TLxFtpClient& Client, const QString& Path, bool& ReadOnly)
{
    // Of the codes handled here only 450 lets the opening go on, and then read-only, because
    // ReadOnly is still true. The default case also reports code 0 when the connection was closed.
    return askFileLock(Core, Client, QStringLiteral("chklock"), Path, ReadOnly, [&](int code) {
        switch (code) {
        case 450:
            showMessage(Core,
                _("You don't have permission to modify the file \"%s\". It will be opened as a read-only "
                  "file."),
                MsgDlgType::Warning, { MsgDlgBtn::OK }, Path);
            return true;
        case 451:
            showMessage(Core, _("You don't have permission to open files in this folder."), MsgDlgType::Error,
                { MsgDlgBtn::OK });
            return false;
        default:
            showMessage(Core,
                Format(_("An unknown errror (%d) occured when checking if the file was locked by another "
                         "user. Please contact support if the problem persists."),
                    { code }),
                MsgDlgType::Error, { MsgDlgBtn::OK });
            return false;
        }
    });
}

bool AcquireFileLock(session::Session& Core, TLxFtpClient& Client, const QString& Path, bool& ReadOnly)
{
    // The code makes no difference here: any failure to get the lock becomes a question, and OK
    // opens the file read-only without a lock.
    return askFileLock(Core, Client, QStringLiteral("acqlock"), Path, ReadOnly, [&](int) {
        return showMessage(Core, _("Failed acquiring a lock on \"%s\". It will be opened as a read-only file."),
                   MsgDlgType::Error, { MsgDlgBtn::OK, MsgDlgBtn::Cancel }, Path)
            == foundation::mrOk;
    });
}

bool RenameRemoteFile(session::Session& Core, const QString& OldPath, const QString& NewPath)
{
    // Comes before the lock below because it takes and releases CommandLock itself.
    ProtectedConnect(Core);
    const auto lock = Core.LockCommand();
    if (!lock.owns_lock()) {
        traceBusy(QStringLiteral("RNFR"));
        return false;
    }
    TLxFtpClient& ftp = Core.ftp();
    DebugTrace(QStringLiteral("renaming from: ") + OldPath);
    DebugTrace(QStringLiteral("renaming to: ") + NewPath);
    // The rename takes its new name from LocalFileName and its old one from HostFileName. The
    // client's host setter collapses doubled slashes but its local setter does not, hence the
    // explicit call. Neither name is emptied afterwards.
    ftp.SetLocalFileName(CollapseSlashes(NewPath));
    ftp.SetHostFileName(OldPath);
    return ftp.Ren();
}

bool MakeHomeFolder(session::Session& Core, TLxFtpClient& Client, const QString& Name)
{
    ProtectedConnect(Core);
    const QString path = session::JoinRemoteDir(Core, Name);
    const auto lock = Core.LockCommand();
    if (!lock.owns_lock()) {
        traceBusy(QStringLiteral("MKD"));
        return false;
    }
    Client.SetHostFileName(path);
    const bool made = Client.Mkd();
    // Emptied because a later LIST would send a leftover name as its argument.
    Client.SetHostFileName(QString());
    return made;
}

bool DeleteRemoteFile(session::Session& Core, const QString& Path, bool Silent)
{
    ProtectedConnect(Core);
    // Stays 0 when the lock is not obtained, which counts as a failure below in both modes.
    int code = 0;
    bool refused = false;
    if (const auto lock = Core.LockCommand(); !lock.owns_lock()) {
        traceBusy(QStringLiteral("DELE"));
        refused = Core.CommandRefused();
    } else {
        const auto aliveAgain = qScopeGuard([&] { Core.Alive().SetAliveTimerEnabled(true); });
        Core.Alive().SetAliveTimerEnabled(false);
        TLxFtpClient& ftp = Core.ftp();
        ftp.SetHostFileName(Path);
        ftp.Dele();
        ftp.SetHostFileName(QString());
        // Read while the lock is still held, before another command can replace it. This code
        // decides the outcome, not the result of Dele.
        code = ftp.StatusCode();
    }
    // Code 0: no reply came (no connection, or the connection was busy), so nothing was deleted. The boxes are shown
    // after the lock is released, so that the keep-alive job is not held up while the user reads them.
    const bool taken = session::replyTaken(code);
    // A silent delete counts a bare 300 as done too.
    if (Silent)
        return taken || code == 300;
    // A busy connection was told by the session.
    if (taken || refused)
        return taken;
    const QString shown = session::GetRelativeDisplayPath(Core, Path);
    // Only a loud delete that failed without being refused gets here. A closed connection arrives
    // with code 0 and is shown the default message.
    switch (code) {
    case 550:
        showMessage(Core, _("The file \"%s\" does not exist!"), MsgDlgType::Error, { MsgDlgBtn::OK }, shown);
        break;
    case 450:
        showMessage(Core, _("You don't have permission to delete the file \"%s\"!"), MsgDlgType::Error,
            { MsgDlgBtn::OK }, shown);
        break;
    default:
        showMessage(Core, _("An unknown error occurred when deleting the file \"%s\"!"), MsgDlgType::Error,
            { MsgDlgBtn::OK }, shown);
        break;
    }
    return false;
}

TLxWebLinks GetWebLinks(session::Session& Core, TLxFtpClient& Client)
{
    TLxWebLinks links;
    QString reply;
    // Reply holds just the last line, enough for the code; the links themselves stand in the lines
    // before it, hence LastMultiResponse.
    if (session::classifyReply(SendSiteCommand(Core, Client, QStringLiteral("GETWEBLINKS"), QString(), reply))
        == session::ReplyOutcome::Ok)
        ParseWebLinks(Client.LastMultiResponse(), links);
    return links;
}

void ParseWebLinks(const QString& MultiResponse, TLxWebLinks& Links)
{
    const QString item = QStringLiteral("200-");
    const QString arrow = QStringLiteral(" -> ");
    for (const QString& line : MultiResponse.split(QStringLiteral("\r\n"))) {
        // A closing "200 " line has a blank instead of the dash, so it ends the list.
        if (!line.startsWith(item))
            return;
        // In "200-/docs -> X" the arrow is found at 9: the name is the 5 characters from 4,
        // "/docs", and the address starts at 13, "X". The first arrow splits the line, so a name
        // containing " -> " is cut there.
        const qsizetype at = line.indexOf(arrow, item.size());
        if (at < 0)
            continue;
        // Names and Urls are parallel lists: both must grow together, or names and addresses no
        // longer match by index.
        Links.Names.append(line.mid(item.size(), at - item.size()));
        Links.Urls.append(line.mid(at + arrow.size()));
    }
}

bool CreateWebLink(session::Session& Core, TLxFtpClient& Client, const QString& Path, const QString& WebName)
{
    const QString name = session::ToDisplayNames(Core, WebName, false);
    QString reply;
    // With Path "/a" and the name "b" the arguments are "fname=/a lname=b". Path goes out as
    // given, while the web name is converted first.
    const int code = SendSiteCommand(Core, Client, QStringLiteral("WEBLINK"),
        QStringLiteral("fname=") + Path + QStringLiteral(" lname=") + name, reply);
    // 201: the web name is taken.
    return session::classifyReply(code) != session::ReplyOutcome::NoReply && code != 201;
}

void DisableWebAccess(session::Session& Core, TLxFtpClient& Client, const QString& DisplayName, const QString& WebName)
{
    // A home of "/u/al" and the web name "pics" give "/u/al/._mywebfiles_/pics".
    const QString folder = Core.session.HomeDir + QStringLiteral("/._mywebfiles_/") + WebName;
    bool removed = false;
    bool refused = false;
    if (const auto lock = Core.LockCommand(); !lock.owns_lock()) {
        traceBusy(QStringLiteral("DELE"));
        refused = Core.CommandRefused();
    } else {
        // The password file goes first and its result is dropped; whether the folder itself was
        // removed decides about the message. Both deletions share one lock, so no other command
        // can change HostFileName between them.
        Client.SetHostFileName(folder + QStringLiteral("/.orvanpassword"));
        Client.Dele();
        Client.SetHostFileName(folder);
        removed = Client.Dele();
        Client.SetHostFileName(QString());
    }
    // A busy connection was told by the session.
    if (!removed && !refused)
        showMessage(Core, _("Disabling web access for \"%s\" failed. Please contact support if the problem persists."),
            MsgDlgType::Error, { MsgDlgBtn::OK }, DisplayName);
}

void GetFolderPassword(session::Session& Core, const QString& Folder, QString& Password)
{
    QString reply;
    // Cleared first, so that a failed query cannot leave the password of another folder in the
    // caller's string.
    Password.clear();
    if (session::classifyReply(SendSiteCommand(Core, Core.ftp(), QStringLiteral("GETFOLDERPASS"), Folder, reply))
        == session::ReplyOutcome::Ok)
        Password = replyValue(reply);
}

void GetFolderPermissions(session::Session& Core, bool& CanWrite, bool& StreamOnly)
{
    QString reply;
    // A closed or busy connection gives code 0, so both rights come out false.
    const int code = SendSiteCommand(Core, Core.ftp(), QStringLiteral("GETPERMS"), QString(), reply);
    CanWrite = session::classifyReply(code) == session::ReplyOutcome::Ok;
    // 205: the folder may only be streamed.
    StreamOnly = code == 205;
}

void CurrentRemoteDir(session::Session& Core, QString& Text)
{
    // With a home of "/u/al", "/u/al/docs" becomes "//docs", then "/docs", then "docs", and the
    // home folder itself becomes an empty text. A folder outside the home, such as "/x/y", only
    // loses its first slash and shows as "x/y".
    QString folder = Core.ftp().DirResult();
    const QString& home = Core.session.HomeDir;
    // Only the whole leading segments: a home of "/u/al" must leave "/u/alice" alone.
    if (!home.isEmpty() && (folder == home || folder.startsWith(home + QLatin1Char('/'))))
        folder = QLatin1Char('/') + folder.mid(home.size());
    const qsizetype doubled = folder.indexOf(QStringLiteral("//"));
    if (doubled >= 0)
        folder.remove(doubled, 1);
    const qsizetype slash = folder.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        folder.remove(slash, 1);
    Text = session::ToDisplayNames(Core, folder, true);
}

void AbortTransfer(session::Session& Core, TLxFtpClient& Client, std::chrono::milliseconds WaitLimit)
{
    DebugTrace(QStringLiteral("Aborting transfer..."));
    Core.Window().ShowBusyCursor();
    QElapsedTimer elapsed;
    // Started before the abort, so the time AbortXfer takes counts towards WaitLimit.
    elapsed.start();
    Client.AbortXfer();
    bool waiting = false;
    // Running out of time is not an error: the routine goes on as if the transfer had ended, and
    // the caller is not told.
    while (Client.State() == platform::ftp::ftpWaitingResponse
        && std::chrono::milliseconds(elapsed.elapsed()) < WaitLimit) {
        if (!waiting) {
            DebugTrace(QStringLiteral("Waiting for DataSocket.Abort..."));
            waiting = true;
        }
        if (!Client.Connected())
            break;
        // Dispatches events, so other handlers of the application may run before this call
        // returns.
        session::WaitWithMessages(1);
    }
    DebugTrace(QStringLiteral("Transfer aborted."));
    // The transfer engine aborts its own connection too; the flag belongs to the main connection.
    if (&Client == &Core.ftp())
        Core.FIsTransferring = false;
    Core.Window().ShowDefaultCursor();
}

void QuitIfConnected(TLxFtpClient& Client)
{
    if (Client.Connected())
        Client.Quit();
}

bool ListFolderEntries(TLxFtpClient& Client, session::TFileFoundList& Entries)
{
    Entries.clear();
    // LIST sends HostFileName as its argument and writes into the local stream: neither may be left from a file.
    Client.SetHostFileName(QString());
    Client.SetLocalFileName(QString());
    // Needed besides the empty name: setting a name that is already empty changes nothing and
    // would keep an old stream.
    Client.SetLocalStream(nullptr);
    const auto savedLines = Client.OnDisplayFile;
    const QDate today = QDate::currentDate();
    // The handler refers to the caller's Entries, so it must be taken off again before this
    // function returns. The date is fixed once, so that all lines are judged against the same day
    // even past midnight.
    Client.OnDisplayFile = [&Entries, today](platform::ftp::FtpClient&, const QString& Line) {
        TFtpParse parsed;
        if (ParseFtpListLine(parsed, Line, today) != 1 || parsed.Name.isEmpty())
            return;
        // The entry's time is the moment of listing, not the file's date from the server.
        Entries.emplace_back(parsed.Name, parsed.IsDir, parsed.Size, QDateTimeToDateTime(QDateTime::currentDateTime()));
        DebugTrace(parsed.Name);
    };
    // The property alone sends nothing; TypeSet passes it to the server. The same pair below
    // returns to binary whether or not LIST succeeded.
    Client.SetBinary(false);
    Client.TypeSet();
    Client.SetDisplayFileFlag(true);
    // After a failure Entries keeps the lines that had already arrived, so the result has to be
    // checked.
    const bool listed = Client.Dir();
    Client.SetDisplayFileFlag(false);
    Client.SetBinary(true);
    Client.TypeSet();
    Client.OnDisplayFile = savedLines;
    return listed;
}

bool RemotePathExists(TLxFtpClient& Client, const QString& Path)
{
    Client.SetHostFileName(Path);
    // Any failed SIZE counts as not existing, unlike the client's RemoteExists, which accepts a
    // 550. Path stays in HostFileName afterwards.
    if (!Client.Size()) {
        DebugTrace(QStringLiteral("Size failed!"));
        return false;
    }
    return Client.SizeResult() >= 0;
}
