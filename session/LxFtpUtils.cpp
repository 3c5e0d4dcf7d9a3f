#include "session/LxFtpUtils.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/LxFtpClient.h"
#include "session/LxServerNames.h"
#include "session/LxWaitWithMessages.h"
#include "session/ReplyWords.h"
#include "session/SessionHost.h"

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
    return reply.mid(4);
}

int showMessage(SessionHost& Host, const QString& Msg, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons,
    const QString& Arg1 = QString())
{
    return Host.Dialogs().messageDialog(nullptr, Msg, DlgType, Buttons, Arg1, QString());
}

QStringList folderList(SessionHost& Host, TLxFtpClient& Client, const QString& Command)
{
    QString reply;
    QStringList folders;
    if (SendSiteCommand(Host, Client, Command, QString(), reply) == 200)
        SplitToList(folders, replyValue(reply), kListSeparator);
    return folders;
}

// The replies both lock commands share: 200 opens the file for writing, 201 (somebody has it open) asks
// whether to open it read-only. Every other code goes to OnOtherCode, which tells whether to go on opening.
bool askFileLock(SessionHost& Host, TLxFtpClient& Client, const QString& Command, const QString& Path, bool& ReadOnly,
    const std::function<bool(int)>& OnOtherCode)
{
    ReadOnly = true;
    QString reply;
    const int code = SendSiteCommand(Host, Client, Command, Path, reply);
    switch (code) {
    case 200:
        ReadOnly = false;
        return true;
    case 201:
        return AskOpenReadOnly(Host, Path) == foundation::mrOk;
    default:
        return OnOtherCode(code);
    }
}

} // namespace

int SendSiteCommand(SessionHost& Host, TLxFtpClient& Client, const QString& Name, const QString& Args, QString& Reply)
{
    if (!Client.Connected())
        return 0;
    const std::lock_guard lock(Host.CommandLock);
    const auto aliveAgain = qScopeGuard([&] { Host.SetAliveTimerEnabled(true); });
    Host.SetAliveTimerEnabled(false);
    QString line = QStringLiteral("SITE ") + Name;
    if (!Args.isEmpty())
        line += QLatin1Char(' ') + Args;
    Client.SetLocalFileName(line);
    if (!Client.Quote() && Client.CallRefused()) {
        Reply.clear();
        return 0;
    }
    Reply = Client.LastResponse();
    return Client.StatusCode();
}

void ProtectedConnect(SessionHost& Host)
{
    DebugTrace(QStringLiteral("ProtectedConnect"));
    {
        const std::lock_guard lock(Host.CommandLock);
        TLxFtpClient& ftp = Host.ftp();
        if (!ftp.Connected() && !Host.FIsTransferring && !Host.IsAborting) {
            DebugTrace(QStringLiteral("ProtectedConnect: Reconnecting..."));
            ftp.Reconnect(Host.session.HomeDir);
        }
    }
    if (Host.IsFtpConnected()) {
        Host.SetSessionState(2);
        Host.UpdateUI();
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
    TransferClient->ChangeConnectionType(MainClient.ConnectionType());
    TransferClient->SetTimeout(MainClient.Timeout());
    TransferClient->SetUserName(MainClient.UserName() + QStringLiteral("_FTRANS"));
    TransferClient->SetPassive(true);
    TransferClient->SetDisplayFileFlag(false);
    if (TransferClient->Connect())
        return true;
    DebugTrace(TransferClient->ErrorMessage());
    DebugTrace(QStringLiteral("ConnectFtpTransferFailed"));
    return false;
}

int GetCryptoClientPort(SessionHost& Host, TLxFtpClient& Client, const QString& Name)
{
    DebugTrace(Format(QStringLiteral("GetCryptoClientPort(%s)"), { Name }));
    if (!Client.Connected() || Client.State() != platform::ftp::ftpReady)
        return -1;
    bool refused = false;
    {
        const std::lock_guard lock(Host.CommandLock);
        Client.SetLocalFileName(Name);
        refused = !Client.Quote() && Client.CallRefused();
    }
    if (refused || Client.StatusCode() != 200) {
        DebugTrace(Format(QStringLiteral("GetCryptoClient('%s'): Setup failed"), { Name }));
        return -1;
    }
    const qint64 port = session::replyNumber(Client.LastResponse(), 2, -1);
    return port >= 0 && port <= 65535 ? int(port) : -1;
}

QStringList GetSharedFolders(SessionHost& Host, TLxFtpClient& Client)
{
    return folderList(Host, Client, QStringLiteral("GETSHARED"));
}

QStringList GetProtectedFolders(SessionHost& Host)
{
    return folderList(Host, Host.ftp(), QStringLiteral("GETPROTECTED"));
}

QStringList GetStreamOnlyFolders(SessionHost& Host)
{
    return folderList(Host, Host.ftp(), QStringLiteral("GETSTREAMONLY"));
}

QStringList GetEncryptedFolders(SessionHost& Host, TLxFtpClient& Client)
{
    QStringList folders;
    try {
        for (int index = 1; index <= kMaxEncryptedFolders; ++index) {
            QString reply;
            SendSiteCommand(Host, Client, QStringLiteral("ENCF"), QString::number(index), reply);
            if (!reply.startsWith(QLatin1String("200")))
                return folders;
            folders.append(reply.section(QLatin1Char(' '), 1));
        }
        DebugTrace(Format(QStringLiteral("GetEncryptedFolders: still answered after %d indexes, list cut"),
            { kMaxEncryptedFolders }));
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("GetEncryptedFolders: ") + QString::fromLocal8Bit(error.what()));
    }
    return folders;
}

int AskOpenReadOnly(SessionHost& Host, const QString& Path)
{
    return showMessage(Host,
        _("The file \"%s\" is already opened by you or another user. It will be opened as a "
          "read-only file."),
        MsgDlgType::Warning, { MsgDlgBtn::OK, MsgDlgBtn::Cancel }, Path);
}

bool CheckFileLock(SessionHost& Host, TLxFtpClient& Client, const QString& Path, bool& ReadOnly)
{
    return askFileLock(Host, Client, QStringLiteral("chklock"), Path, ReadOnly, [&](int code) {
        switch (code) {
        case 450:
            showMessage(Host,
                _("You don't have permission to modify the file \"%s\". It will be opened as a read-only "
                  "file."),
                MsgDlgType::Warning, { MsgDlgBtn::OK }, Path);
            return true;
        case 451:
            showMessage(Host, _("You don't have permission to open files in this folder."), MsgDlgType::Error,
                { MsgDlgBtn::OK });
            return false;
        default:
            showMessage(Host,
                Format(_("An unknown errror (%d) occured when checking if the file was locked by another "
                         "user. Please contact support if the problem persists."),
                    { code }),
                MsgDlgType::Error, { MsgDlgBtn::OK });
            return false;
        }
    });
}

bool AcquireFileLock(SessionHost& Host, TLxFtpClient& Client, const QString& Path, bool& ReadOnly)
{
    return askFileLock(Host, Client, QStringLiteral("acqlock"), Path, ReadOnly, [&](int) {
        return showMessage(Host, _("Failed acquiring a lock on \"%s\". It will be opened as a read-only file."),
                   MsgDlgType::Error, { MsgDlgBtn::OK, MsgDlgBtn::Cancel }, Path)
            == foundation::mrOk;
    });
}

void RenameRemoteFile(SessionHost& Host, const QString& OldPath, const QString& NewPath)
{
    ProtectedConnect(Host);
    const std::lock_guard lock(Host.CommandLock);
    TLxFtpClient& ftp = Host.ftp();
    DebugTrace(QStringLiteral("renaming from: ") + OldPath);
    DebugTrace(QStringLiteral("renaming to: ") + NewPath);
    ftp.SetLocalFileName(CollapseSlashes(NewPath));
    ftp.SetHostFileName(OldPath);
    ftp.Ren();
}

void MakeHomeFolder(SessionHost& Host, TLxFtpClient& Client, const QString& Name)
{
    ProtectedConnect(Host);
    const QString path = JoinRemoteDir(Host, Name);
    const std::lock_guard lock(Host.CommandLock);
    Client.SetHostFileName(path);
    Client.Mkd();
    Client.SetHostFileName(QString());
}

bool DeleteRemoteFile(SessionHost& Host, const QString& Path, bool Silent)
{
    ProtectedConnect(Host);
    int code = 0;
    {
        const std::lock_guard lock(Host.CommandLock);
        const auto aliveAgain = qScopeGuard([&] { Host.SetAliveTimerEnabled(true); });
        Host.SetAliveTimerEnabled(false);
        TLxFtpClient& ftp = Host.ftp();
        ftp.SetHostFileName(Path);
        ftp.Dele();
        ftp.SetHostFileName(QString());
        code = ftp.StatusCode();
    }
    // Code 0: no reply came (no connection), so nothing was deleted. The boxes are shown after the lock
    // is released, so that the keep-alive job is not held up while the user reads them.
    const bool answered = code >= 100;
    if (Silent)
        return answered && code <= 300;
    if (answered && code < 300)
        return true;
    const QString shown = GetRelativeDisplayPath(Host, Path);
    switch (code) {
    case 550:
        showMessage(Host, _("The file \"%s\" does not exist!"), MsgDlgType::Error, { MsgDlgBtn::OK }, shown);
        break;
    case 450:
        showMessage(Host, _("You don't have permission to delete the file \"%s\"!"), MsgDlgType::Error,
            { MsgDlgBtn::OK }, shown);
        break;
    default:
        showMessage(Host, _("An unknown error occurred when deleting the file \"%s\"!"), MsgDlgType::Error,
            { MsgDlgBtn::OK }, shown);
        break;
    }
    return false;
}

TLxWebLinks GetWebLinks(SessionHost& Host, TLxFtpClient& Client)
{
    TLxWebLinks links;
    QString reply;
    if (SendSiteCommand(Host, Client, QStringLiteral("GETWEBLINKS"), QString(), reply) == 200)
        ParseWebLinks(Client.LastMultiResponse(), links);
    return links;
}

void ParseWebLinks(const QString& MultiResponse, TLxWebLinks& Links)
{
    const QString item = QStringLiteral("200-");
    const QString arrow = QStringLiteral(" -> ");
    for (const QString& line : MultiResponse.split(QStringLiteral("\r\n"))) {
        if (!line.startsWith(item))
            return;
        const qsizetype at = line.indexOf(arrow, item.size());
        if (at < 0)
            continue;
        Links.Names.append(line.mid(item.size(), at - item.size()));
        Links.Urls.append(line.mid(at + arrow.size()));
    }
}

bool CreateWebLink(SessionHost& Host, TLxFtpClient& Client, const QString& Path, const QString& WebName)
{
    const QString name = ToDisplayNames(Host, WebName, false);
    QString reply;
    const int code = SendSiteCommand(Host, Client, QStringLiteral("WEBLINK"),
        QStringLiteral("fname=") + Path + QStringLiteral(" lname=") + name, reply);
    return code != 0 && code != 201;
}

void DisableWebAccess(SessionHost& Host, TLxFtpClient& Client, const QString& DisplayName, const QString& WebName)
{
    const QString folder = Host.session.HomeDir + QStringLiteral("/._mywebfiles_/") + WebName;
    bool removed = false;
    {
        const std::lock_guard lock(Host.CommandLock);
        Client.SetHostFileName(folder + QStringLiteral("/.orvanpassword"));
        Client.Dele();
        Client.SetHostFileName(folder);
        removed = Client.Dele();
        Client.SetHostFileName(QString());
    }
    if (!removed)
        showMessage(Host, _("Disabling web access for \"%s\" failed. Please contact support if the problem persists."),
            MsgDlgType::Error, { MsgDlgBtn::OK }, DisplayName);
}

void GetFolderPassword(SessionHost& Host, const QString& Folder, QString& Password)
{
    QString reply;
    Password.clear();
    if (SendSiteCommand(Host, Host.ftp(), QStringLiteral("GETFOLDERPASS"), Folder, reply) == 200)
        Password = replyValue(reply);
}

void GetFolderPermissions(SessionHost& Host, bool& CanWrite, bool& StreamOnly)
{
    QString reply;
    const int code = SendSiteCommand(Host, Host.ftp(), QStringLiteral("GETPERMS"), QString(), reply);
    CanWrite = code == 200;
    StreamOnly = code == 205;
}

void CurrentRemoteDir(SessionHost& Host, QString& Text)
{
    QString folder = Host.ftp().DirResult();
    const QString& home = Host.session.HomeDir;
    // Only the whole leading segments: a home of "/u/al" must leave "/u/alice" alone.
    if (!home.isEmpty() && (folder == home || folder.startsWith(home + QLatin1Char('/'))))
        folder = QLatin1Char('/') + folder.mid(home.size());
    const qsizetype doubled = folder.indexOf(QStringLiteral("//"));
    if (doubled >= 0)
        folder.remove(doubled, 1);
    const qsizetype slash = folder.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        folder.remove(slash, 1);
    Text = ToDisplayNames(Host, folder, true);
}

void AbortTransfer(SessionHost& Host, TLxFtpClient& Client, std::chrono::milliseconds WaitLimit)
{
    DebugTrace(QStringLiteral("Aborting transfer..."));
    Host.ShowBusyCursor();
    QElapsedTimer elapsed;
    elapsed.start();
    Client.AbortXfer();
    bool waiting = false;
    while (Client.State() == platform::ftp::ftpWaitingResponse
        && std::chrono::milliseconds(elapsed.elapsed()) < WaitLimit) {
        if (!waiting) {
            DebugTrace(QStringLiteral("Waiting for DataSocket.Abort..."));
            waiting = true;
        }
        if (!Client.Connected())
            break;
        WaitWithMessages(1);
    }
    DebugTrace(QStringLiteral("Transfer aborted."));
    // The transfer engine aborts its own connection too; the flag belongs to the main connection.
    if (&Client == &Host.ftp())
        Host.FIsTransferring = false;
    Host.ShowDefaultCursor();
}

void QuitIfConnected(TLxFtpClient& Client)
{
    if (Client.Connected())
        Client.Quit();
}

bool RemotePathExists(TLxFtpClient& Client, const QString& Path)
{
    Client.SetHostFileName(Path);
    if (!Client.Size()) {
        DebugTrace(QStringLiteral("Size failed!"));
        return false;
    }
    return Client.SizeResult() >= 0;
}
