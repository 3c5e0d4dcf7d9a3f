/*
 * Reads and changes the web access and web password of one item in the folder on show.
 * LoadPassword keeps the stored password, and Apply compares the user's choice with it and with
 * the web access state given at construction, so that only differences lead to server commands.
 * LoadPassword has to run before Apply: without it an existing password counts as none, and
 * switching protection off would delete nothing. A command refused by a busy connection is told by
 * the session, so the code here adds no message of its own.
 */
#include "client/WebAccess.h"

#include "client/MainRoutines.h"
#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxRegistry.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <utility>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace client {

namespace {

// One flag in the user's registry, not one per item: accepting the warning for one folder covers
// later ones too.
const QString kAcceptedFlag = QStringLiteral("WebAccessHasBeenEnabled");

} // namespace

QString WebAccess::PasswordFileName()
{
    return QStringLiteral(".orvanpassword");
}

WebAccess::WebAccess(session::Session& Core, QString ItemName, QString WebName, bool IsFolder, bool WebEnabled)
    : FCore(Core)
    , FItemName(std::move(ItemName))
    , FWebName(std::move(WebName))
    , FIsFolder(IsFolder)
    , FWebEnabled(WebEnabled)
{
}

QString WebAccess::PasswordPath() const
{
    return FItemName + QLatin1Char('/') + PasswordFileName();
}

void WebAccess::LoadPassword()
{
    // Cleared first, so that a skipped or failed read leaves an empty password, which the rest of
    // the class takes as "not protected".
    FWebPassword.clear();
    if (FWebEnabled && FIsFolder) {
        QString text;
        bool loaded = false;
        // The lock is held just for the read. When it is not granted, nothing is sent and loaded
        // stays false.
        if (const auto lock = FCore.LockCommand(); lock.owns_lock())
            loaded = FCore.ftp().GetCommaText(PasswordPath(), text);
        if (loaded)
            FWebPassword = text;
        else
            DebugTrace(QStringLiteral("Couldn't load web access password!"));
    }
    FHadPassword = !FWebPassword.isEmpty();
}

QString WebAccess::Caption() const
{
    return _("Web Access Settings for \"%s\"")
        .replace(QStringLiteral("%s"), session::ToDisplayNames(FCore, FItemName, false));
}

QString WebAccess::Description(const QString& DescriptionFormat) const
{
    QString text = DescriptionFormat;
    const QString what = FIsFolder ? _("this folder") : _("this file");
    const qsizetype first = text.indexOf(QStringLiteral("%s"));
    if (first >= 0)
        text.replace(first, 2, what);
    // The search goes on behind the inserted text, so a "%s" inside it would not be taken for the
    // second place. With "For %s in %s" the first is at 4, and after inserting the 11 characters
    // of "this folder" the search resumes at 15.
    const qsizetype second = text.indexOf(QStringLiteral("%s"), first < 0 ? 0 : first + what.size());
    if (second >= 0)
        text.replace(second, 2, VendorInfo().AppName);
    return text;
}

bool WebAccess::CanViewPassword(const QString& Typed) const
{
    // Without a stored password the answer is no, even though an empty Typed would equal it.
    return !FWebPassword.isEmpty() && Typed == FWebPassword;
}

void WebAccess::ViewPassword()
{
    ShowFolderPassword(FCore, FWebPassword);
}

DialogOutcome WebAccess::Apply(const Choice& Chosen, const std::function<bool()>& AskLegalWarning)
{
    // Checked before anything is sent, so an invalid password leaves web access unchanged as well.
    if (Chosen.Protect && !IsValidPassword(Chosen.Password, false))
        return DialogOutcome::StayOpen;
    // Spans all the commands below; its Refused() is read at the end and overrides the outcome
    // they gave.
    const session::Session::UserAction action(FCore);

    DialogOutcome outcome = DialogOutcome::Ok;
    if (Chosen.EnableWebAccess != FWebEnabled) {
        if (!Chosen.EnableWebAccess)
            DisableWebAccess(FCore, FCore.ftp(), FItemName, FWebName);
        else if (!ConfirmLegalWarning(AskLegalWarning))
            outcome = DialogOutcome::StayOpen;
        else if (!EnableWebAccess())
            outcome = DialogOutcome::Cancel;
    }

    // Text typed while protection is off stays unsaved: the user chose no protection.
    const bool wasProtected = !FWebPassword.isEmpty();
    // Separate from the web access switch, so the password can change alone. With "abc" stored,
    // "abc" again sends nothing, "xyz" overwrites the file, and protection off deletes it.
    if (Chosen.Protect) {
        if (Chosen.Password != FWebPassword)
            SetWebPassword(Chosen.Password);
    } else if (wasProtected) {
        DeleteRemoteFile(FCore, PasswordPath(), true);
    }
    // The session told a busy connection: the dialog stays for another try.
    return action.Refused() ? DialogOutcome::StayOpen : outcome;
}

bool WebAccess::ConfirmLegalWarning(const std::function<bool()>& AskLegalWarning)
{
    if (UserRegistry().ReadBool(kAcceptedFlag))
        return true;
    if (!AskLegalWarning())
        return false;
    // Written only after acceptance, so a declined warning is asked again next time.
    UserRegistry().WriteBool(kAcceptedFlag, true);
    return true;
}

bool WebAccess::EnableWebAccess()
{
    bool cancelled = false;
    // A cancelled question still sends the link once more under the unchanged name before the loop ends.
    while (!CreateWebLink(FCore, FCore.ftp(), FItemName, FWebName) && !cancelled) {
        // Not sent at all: the name is not the reason.
        if (FCore.CommandRefused())
            return false;
        // The question starts from the name just tried, for the user to edit. FWebName takes the
        // answer only on OK, and the loop then tries the link under it.
        QString name = FWebName;
        const QString prompt = _("There already exists a file/folder with the web access name \"%s\" in the Web "
                                 "Folder, please select a new name.")
                                   .replace(QStringLiteral("%s"), FWebName);
        if (FCore.Window().Dialogs().inputQuery(_("Web access name exists"), prompt, name, QChar()))
            FWebName = name;
        else
            cancelled = true;
    }
    return !cancelled;
}

void WebAccess::SetWebPassword(const QString& Password)
{
    bool stored = false;
    if (const auto lock = FCore.LockCommand(); lock.owns_lock())
        stored = FCore.ftp().PutString(PasswordPath(), Password);
    // A refused command was already reported, so the error box is left for a write that failed
    // otherwise.
    if (!stored && !FCore.CommandRefused())
        FCore.Window().Dialogs().messageDialog(nullptr,
            _("Failed setting web access password! Please contact support if the problem persists."), MsgDlgType::Error,
            { MsgDlgBtn::OK }, QString(), QString());
}

} // namespace client
