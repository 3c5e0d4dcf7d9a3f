/*
 * Carries the mail settings, ports and login between the main FTP connection and the mail client
 * user. The order of calls is LoadMailSettings, then Login: the load makes the user object and
 * sets SettingsLoaded, without which Login does nothing, and Login fetches the ports before it
 * opens the IMAP session. LoggedIn then opens the way for NewMailCount on its worker thread. A
 * settings change comes back through the event bound at load time and runs save, script upload and
 * server command in turn. Settings files travel through memory buffers and count as transferred
 * only when the server reports the same size.
 */
#include "mail/MailViewCore.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "mail/AliveThread.h"
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMailClientUser.h"
#include "mail/MailConfigWriter.h"
#include "mail/MailUserData.h"
#include "platform/ini/IniFile.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "session/SessionServices.h"

#include <QBuffer>

#include <exception>
#include <optional>

namespace mail {

namespace {

constexpr int kReplyMissing = 550;

const QString kMailConfig = QStringLiteral(".mailconfig");

// The main connection for one transfer between the home folder and memory (session::MainConnectionTransfer), with
// the stream as its local side.
class MemoryTransfer
{
public:
    // Waits up to kLockWaitMs for the main connection. The stream is attached only once the
    // connection is held, so callers must check Ready before they call Get or Put.
    MemoryTransfer(session::Session& Core, const QString& RemotePath, QIODevice& Stream)
        : FCore(Core)
        , FHeld(Core, RemotePath, MailViewCore::kLockWaitMs)
    {
        if (!FHeld.Ready()) {
            DebugTrace(QStringLiteral("The main connection stayed busy; no transfer of ") + RemotePath);
            return;
        }
        FCore.ftp().SetLocalStream(&Stream);
    }

    bool Ready() const { return FHeld.Ready(); }
    // After a successful transfer: the server's size of the file equals Expected.
    bool SizeIs(qint64 Expected)
    {
        TLxFtpClient& ftp = FCore.ftp();
        // A size query that fails counts as a mismatch, so a transfer that cannot be confirmed is
        // treated as failed.
        return ftp.Size() && ftp.SizeResult() == Expected;
    }

private:
    session::Session& FCore;
    session::MainConnectionTransfer FHeld;
};

} // namespace

MailViewCore::MailViewCore(session::Session& Core, MailUserData& User, MailViewWindow& Window, MailViewFrame& Frame,
    std::shared_ptr<platform::Clock> Clock)
    : FCore(Core)
    , FUser(User)
    , FWindow(Window)
    , FFrame(Frame)
    , FClock(std::move(Clock))
{
}

MailViewCore::~MailViewCore()
{
    // The mail client user outlives the view; its events must not reach a view that has gone.
    if (FBound && FUser.MailClientUser.get() == FBound) {
        // FBound is compared with the user data's current object before it is used, so a pointer
        // to an object no longer held there is not followed.
        FBound->OnSettingsChange = nullptr;
        FBound->OnGetMail = nullptr;
    }
}

QString MailViewCore::HomeFile(const QString& Name) const
{
    return FCore.session.HomeDir + QLatin1Char('/') + Name;
}

void MailViewCore::ErrorBox(const QString& Text)
{
    FCore.Window().Dialogs().messageDialog(
        nullptr, Text, foundation::MsgDlgType::Error, { foundation::MsgDlgBtn::OK }, {}, {});
}

void MailViewCore::ResetState()
{
    SettingsLoaded = false;
    LoggedIn = false;
}

bool MailViewCore::LoadMailConfig()
{
    FCore.files.CreateTempFolder();
    // Stays empty unless the download is complete or the server reports the file missing; an empty
    // one fails the try below.
    std::optional<platform::ini::IniFile> ini;
    try {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        // Declared after the stream and therefore destroyed before it, so the buffer outlives the
        // hold on the connection.
        MemoryTransfer transfer(FCore, HomeFile(kMailConfig), stream);
        if (!transfer.Ready())
            return false;
        TLxFtpClient& ftp = FCore.ftp();
        if (ftp.Get()) {
            // A download cut short could still parse as a settings file with keys missing, and
            // those would then silently take their defaults.
            if (transfer.SizeIs(stream.size()))
                ini = platform::ini::IniFile::fromBytes(stream.data());
            else
                DebugTrace(QStringLiteral("LoadMailConfig: the size of .mailconfig differs from the server's"));
        } else if (!ftp.CallRefused() && ftp.StatusCode() == kReplyMissing) {
            // Only a missing file is a new user's; anything else would hand defaults to a logout that stores them
            // over the user's file.
            ini.emplace();
        } else {
            DebugTrace(QStringLiteral("LoadMailConfig: ") + ftp.LastResponse());
        }
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("LoadMailConfig: ") + QString::fromLocal8Bit(error.what()));
        return false;
    }
    if (!ini)
        return false;
    // LoginNow is false because the IMAP and SMTP ports are not known yet; Login connects after
    // SetupMailPorts has set them.
    FUser.LoadMailClientUser(&FCore.ftp(), *ini, false, FClock);
    return true;
}

bool MailViewCore::SaveMailConfig()
{
    TLxMailClientUser* user = FUser.MailClientUser.get();
    if (!user)
        return false;
    try {
        MailConfigWriter writer;
        user->SaveToIni(writer);
        QByteArray bytes = writer.toBytes();
        // The buffer works on bytes itself and not on a copy, so bytes must stay alive and
        // unchanged until the transfer is over.
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        MemoryTransfer transfer(FCore, HomeFile(kMailConfig), stream);
        // Evaluated left to right: no upload without the connection, and no size check after a
        // failed upload.
        return transfer.Ready() && FCore.ftp().Put() && transfer.SizeIs(bytes.size());
    } catch (const std::exception& error) {
        DebugTrace(QStringLiteral("SaveMailConfig: ") + QString::fromLocal8Bit(error.what()));
        return false;
    }
}

bool MailViewCore::LoadMailSettings()
{
    // The settings of an earlier login never count for this one: a failed load must leave the mail off.
    SettingsLoaded = false;
    if (FUser.IsKompisLogin)
        return false;
    bool loaded = false;
    for (int i = 0; i < kTries && !loaded; ++i)
        loaded = LoadMailConfig();
    if (!loaded) {
        ErrorBox(_("Failed loading mail settings. Please contact support."));
        return false;
    }
    TLxMailClientUser* user = FUser.MailClientUser.get();
    // The contacts and the temp folder are set before the frame receives the user, and again at
    // each login, since the object is reused.
    user->SetContacts(&FUser.Contacts);
    user->TempFolder = FCore.files.TempFolder;
    FFrame.SetMailClientUser(user);
    TLxMailClientUser* shown = FFrame.MailClientUser();
    // The handler captures this view, which the user object outlives; FBound records where it was
    // set so that the destructor can remove it.
    shown->OnSettingsChange = [this](QObject*) { OnSettingsChange(); };
    shown->OnGetMail = [](QObject*) {};
    FBound = shown;
    // Set last, so Login finds the user made, bound and shown.
    SettingsLoaded = true;
    return true;
}

bool MailViewCore::SaveMailSettings()
{
    TLxMailClientUser* user = FUser.MailClientUser.get();
    if (FUser.IsKompisLogin || !user)
        return false;
    // Dropped before the first try, so that each try stores the settings without the accounts. The
    // forwarding settings are untouched by Clear. An exception here is traced and the save still
    // goes ahead.
    if (user->OffsiteIdentities().Count() > 0) {
        try {
            user->OffsiteIdentities().Clear();
        } catch (const std::exception&) {
            DebugTrace(QStringLiteral("Exception when disabling external mail"));
        }
    }
    DebugTrace(QStringLiteral("Saving mail settings..."));
    for (int i = 0; i < kTries; ++i) {
        if (SaveMailConfig())
            return true;
    }
    return false;
}

void MailViewCore::SetupMailPorts()
{
    DebugTrace(QStringLiteral("SetupMailPorts"));
    if (!FWindow.IsLoggedIn())
        return;
    // Assumed to succeed and taken back below if either port is still missing after the last
    // round.
    PortsAssigned = true;
    int imap = 0;
    int smtp = 0;
    for (int i = 1; i <= kTries; ++i) {
        DebugTrace(Format(QStringLiteral("try: %d"), { i }));
        // Both ports are asked for again in each round, even if one was already valid: a round
        // giving 5001 and 0 is repeated whole.
        imap = GetCryptoClientPort(FCore, FCore.ftp(), QStringLiteral("STARTIMAP"));
        smtp = GetCryptoClientPort(FCore, FCore.ftp(), QStringLiteral("STARTSMTP"));
        DebugTrace(Format(QStringLiteral("imapPort: %d"), { imap }));
        DebugTrace(Format(QStringLiteral("smtpPort: %d"), { smtp }));
        if (imap > 0 && smtp > 0)
            break;
    }
    if (imap <= 0 || smtp <= 0) {
        PortsAssigned = false;
        return;
    }
    // The identity gets both ports or neither. The user object must exist by now, which Login
    // ensures by checking SettingsLoaded first.
    TLxIMAPIdentity& identity = FUser.MailClientUser->Identity();
    identity.SetImapPort(imap);
    identity.SetSmtpPort(smtp);
}

void MailViewCore::Login()
{
    if (FUser.IsKompisLogin || !SettingsLoaded)
        return;
    DebugTrace(QStringLiteral("Setting up mail ports..."));
    SetupMailPorts();
    if (!PortsAssigned) {
        ErrorBox(_("Couldn't assign mail ports. Please contact support."));
    } else {
        DebugTrace(QStringLiteral("Logging in to mail server..."));
        if (FFrame.MailClientUser()->Identity().Login()) {
            DebugTrace(QStringLiteral("Logging in to mail server... SUCCESS"));
            // Set only after the server accepted the login, as from here on NewMailCount may query
            // the server from its own thread.
            LoggedIn = true;
            DebugTrace(QStringLiteral("Getting mail..."));
            FFrame.GetMail();
            FFrame.SetFrameEnabled(true);
        } else {
            ErrorBox(_("Couldn't connect to mail server. Please contact support."));
        }
    }
    FWindow.ShowStatusText();
}

void MailViewCore::Logout()
{
    DebugTrace(QStringLiteral("Logging out from mail server."));
    // The frame has no user before the first successful load, so a logout may come when there is
    // nothing to log out.
    if (TLxMailClientUser* user = FFrame.MailClientUser())
        user->Identity().Logout();
    FWindow.ShowStatusText();
    LoggedIn = false;
}

int MailViewCore::NewMailCount()
{
    // LoggedIn is atomic because the main thread changes it while this runs on a worker. Reading
    // true also makes the user pointer, stored earlier, visible to this thread.
    if (!LoggedIn)
        return 0;
    // Made by the first settings load, before LoggedIn could be set, and never replaced afterwards.
    TLxMailClientUser* user = FUser.MailClientUser.get();
    return user ? user->Identity().RecentCount(QStringLiteral("INBOX"), false) : 0;
}

void MailViewCore::SuspendAliveThread()
{
    // Before the first load there is no user and so no keep-alive to pause.
    if (TLxMailClientUser* user = FFrame.MailClientUser()) {
        DebugTrace(QStringLiteral("Suspending alive thread"));
        user->Identity().AliveThread().Suspend();
    }
}

void MailViewCore::OnSettingsChange()
{
    // The result is not used: the steps below also run when the save failed. The save empties the
    // account list but keeps the forwarding fields, which are all that the script needs.
    SaveMailSettings();
    if (DeleteRemoteFile(FCore, HomeFile(QStringLiteral(".fetchmailrc")), true))
        DebugTrace(QStringLiteral(".fetchmailrc deleted successfully"));
    else
        DebugTrace(QStringLiteral("unalbe to delete .fetchmailrc"));
    const QString script = FCore.files.TempFileName(QStringLiteral(".sievescript"));
    TLxMailClientUser* user = FUser.MailClientUser.get();
    // The script is written with LF line ends and uploaded only if writing succeeded, so a refused
    // forward address does not replace the script on the server.
    if (!script.isEmpty() && user && user->OffsiteIdentities().WriteSieveScript(script, true))
        FCore.Services().UploadSettingsFile(script);
    else
        DebugTrace(QStringLiteral("The Sieve script could not be written; the server keeps its own"));
    QString reply;
    // Sent even when no new script was uploaded; the reply is received but not looked at.
    SendSiteCommand(FCore, FCore.ftp(), QStringLiteral("sieve"), QString(), reply);
}

} // namespace mail
