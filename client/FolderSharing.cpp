/*
 * Turns the choices of the sharing dialog into server commands and tells the user how they went.
 * Apply drives it: the permission command goes first, then the password, then the removal of a
 * share, each through Site, and the reply codes decide whether the dialog closes. FState keeps the
 * folder as it was when the dialog opened and is not updated by a command, so another OK after
 * StayOpen compares with that state again and may repeat the permission command.
 */
#include "client/FolderSharing.h"

#include "client/LxUserData.h"
#include "client/MainRoutines.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <utility>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace client {

namespace {

// The last two are failures here although FTP counts 2xx replies as success, so compare with
// kReplyOk and not with the range.
constexpr int kReplyOk = 200;
constexpr int kReplyRefused = 201;
constexpr int kReplyNotAuthorized = 202;

} // namespace

// Core is kept by reference and must outlive this object.
FolderSharing::FolderSharing(session::Session& Core, State Initial)
    : FCore(Core)
    , FState(std::move(Initial))
{
}

QString FolderSharing::Caption() const
{
    return _("Sharing for \"%s\"").replace(QStringLiteral("%s"), session::ToDisplayNames(FCore, FState.Folder, false));
}

int FolderSharing::InitialPermission() const
{
    // The order matters: flags of an unshared folder are ignored, and stream-only wins when
    // ReadOnly is set as well.
    if (!FState.IsShared)
        return NoPermission;
    if (FState.StreamOnly)
        return StreamOnlyPermission;
    return FState.ReadOnly ? ReadOnlyPermission : FullPermission;
}

bool FolderSharing::CanViewPassword(const QString& Typed) const
{
    // The first test keeps a folder without a password from matching an empty edit.
    return !FState.Password.isEmpty() && Typed == FState.Password;
}

void FolderSharing::ViewPassword()
{
    ShowFolderPassword(FCore, FState.Password);
}

// Sends only what differs from FState. For a shared read-only folder with read-only chosen and the
// password unchanged, no command goes out and the result is Cancel.
DialogOutcome FolderSharing::Apply(const Choice& Chosen)
{
    // Made before the first command, since its Refused() is asked at the end about the commands
    // sent in between.
    const session::Session::UserAction action(FCore);
    FMailInfo = false;
    bool changed = false;
    // The permission belongs to a share: a folder left unshared gets none.
    if (Chosen.Share) {
        // UNPROTECT also goes out for a folder not shared yet, while a shared folder that already
        // has full access needs no command.
        switch (Chosen.Permission) {
        case FullPermission:
            if (FState.ReadOnly || FState.StreamOnly || !FState.IsShared) {
                Site(QStringLiteral("UNPROTECT"), FState.Folder);
                changed = true;
            }
            break;
        case ReadOnlyPermission:
            if (!(FState.IsShared && FState.ReadOnly)) {
                Site(QStringLiteral("PROTECT"), FState.Folder);
                changed = true;
            }
            break;
        case StreamOnlyPermission:
            if (!(FState.IsShared && FState.StreamOnly)) {
                Site(QStringLiteral("STREAMONLY"), FState.Folder);
                changed = true;
            }
            break;
        default:
            break;
        }
    }

    bool passwordSet = false;
    // An empty password goes through even when it equals the stored one. Otherwise sharing an
    // unshared folder, whose stored password is empty, would skip the password step without a
    // word.
    if (Chosen.Share && (Chosen.Password != FState.Password || Chosen.Password.isEmpty())) {
        switch (SetFolderPassword(Chosen.Password)) {
        case PasswordResult::Rejected:
            return DialogOutcome::StayOpen;
        case PasswordResult::Set:
            passwordSet = true;
            changed = true;
            break;
        case PasswordResult::Failed:
            if (!FState.IsShared)
                changed = true;
            break;
        }
    }

    if (FState.IsShared && !Chosen.Share) {
        // The password is removed only after UNPROTECT was answered with 200; with another reply
        // the share keeps its password.
        if (Site(QStringLiteral("UNPROTECT"), FState.Folder) == kReplyOk) {
            if (RemoveFolderPassword())
                changed = true;
        } else {
            Tell(_("Failed removing share! Please contact support if the problem persists."), true);
        }
    } else {
        // Only a password that the server took makes a login worth mailing.
        FMailInfo = passwordSet;
    }
    // The session told a busy connection: the dialog stays for another try.
    if (action.Refused())
        return DialogOutcome::StayOpen;
    // Cancel here also stands for an OK that left nothing changed.
    return changed ? DialogOutcome::Ok : DialogOutcome::Cancel;
}

// Only the reply code is passed on; the reply text is dropped.
int FolderSharing::Site(const QString& Name, const QString& Args)
{
    QString reply;
    return SendSiteCommand(FCore, FCore.ftp(), Name, Args, reply);
}

// The password commands name the folder by this full path, while the permission commands send the
// bare name.
QString FolderSharing::FolderPath() const
{
    return FCore.session.RemoteDir + QLatin1Char('/') + FState.Folder;
}

// Rejected means that another password may work, so Apply keeps the dialog open; after Failed it
// goes on. The password comes before the path: "abc" for folder y in /x is sent as "abc /x/y".
FolderSharing::PasswordResult FolderSharing::SetFolderPassword(const QString& Password)
{
    if (!IsValidPassword(Password, false))
        return PasswordResult::Rejected;
    const int code = Site(QStringLiteral("SETFOLDERPASS"), Password + QLatin1Char(' ') + FolderPath());
    if (code == kReplyOk) {
        Tell(FState.IsShared ? _("The password for the folder has now been changed.") : _("The folder is now shared."),
            false);
        return PasswordResult::Set;
    }
    if (code == kReplyRefused) {
        Tell(_("The password is the same as for your account or another shared folder!"), true);
        return PasswordResult::Rejected;
    }
    Tell(FState.IsShared ? _("Couldn't change password. Please try again later.")
                         : _("Couldn't share the folder. Please try again later."),
        true);
    return PasswordResult::Failed;
}

// True only for reply 200, which is what lets Apply count the removal as a change.
bool FolderSharing::RemoveFolderPassword()
{
    switch (Site(QStringLiteral("REMFOLDERPASS"), FolderPath())) {
    case kReplyOk:
        Tell(_("The folder is no longer shared."), false);
        return true;
    case kReplyRefused:
        Tell(_("Failed removing share! Please try again later."), true);
        return false;
    case kReplyNotAuthorized:
        Tell(_("You are not authorized to remove the share!"), true);
        return false;
    default:
        return false;
    }
}

void FolderSharing::Tell(const QString& Text, bool Error)
{
    // A failure that is a busy connection was told by the session.
    if (Error && FCore.CommandRefused())
        return;
    FCore.Window().Dialogs().messageDialog(
        nullptr, Text, Error ? MsgDlgType::Error : MsgDlgType::Information, { MsgDlgBtn::OK }, QString(), QString());
}

void ShowFolderPassword(session::Session& Core, const QString& FolderPassword)
{
    foundation::DialogService& dialogs = Core.Window().Dialogs();
    QString typed;
    if (!dialogs.inputQuery(_("Security question"), _("Enter your account password:"), typed, QLatin1Char('*'))
        || typed.isEmpty())
        return;
    // The check is local: the text is compared exactly, case included, with the login password
    // held in UserData(), and no command is sent.
    if (typed != UserData().Password) {
        dialogs.messageDialog(
            nullptr, _("Wrong password!"), MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
        return;
    }
    dialogs.messageDialog(nullptr, _("The password for this folder is:\\n%s"), MsgDlgType::Information,
        { MsgDlgBtn::OK }, FolderPassword, QString());
}

} // namespace client
