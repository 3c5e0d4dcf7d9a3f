/*
 * Reads and writes the two settings files of the upload folder through the session's main
 * connection. Load fills the three fields that the getters serve; Apply writes its arguments
 * straight to the server and leaves those fields as they were, so only another Load brings them up
 * to date. Each small file helper takes the command lock for its own single call and reports a
 * lock it did not get as a plain failure.
 */
#include "client/DropboxSettings.h"

#include "client/MainRoutines.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"

#include <limits>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace client {

namespace {

const QString kEnableFile = QStringLiteral(".enable");
const QString kPasswordFile = QStringLiteral(".dropboxpassword");

} // namespace

QString DropboxSettings::FolderName()
{
    return QStringLiteral("_mydropbox_");
}

DropboxSettings::DropboxSettings(session::Session& Core)
    : FCore(Core)
{
}

QString DropboxSettings::FilePath(const QString& Name) const
{
    // With the home folder "/home/u" and the name ".enable" this gives
    // "/home/u/_mydropbox_/.enable".
    return Format(QStringLiteral("%s/%s/%s"), { FCore.session.HomeDir, FolderName(), Name });
}

bool DropboxSettings::ReadText(const QString& Name, QString& Text)
{
    // The lock lives until the function returns, so it covers the transfer in the next line;
    // without it `ftp` is not touched.
    const auto lock = FCore.LockCommand();
    return lock.owns_lock() && FCore.ftp().GetCommaText(FilePath(Name), Text);
}

bool DropboxSettings::Store(const QString& Name, const QString& Text)
{
    const auto lock = FCore.LockCommand();
    return lock.owns_lock() && FCore.ftp().PutString(FilePath(Name), Text);
}

bool DropboxSettings::EnableFileExists()
{
    const auto lock = FCore.LockCommand();
    return lock.owns_lock() && FCore.ftp().RemoteExists(FilePath(kEnableFile));
}

void DropboxSettings::Load()
{
    FEnabled = EnableFileExists();
    // Set before the file is read, so a missing, unreadable or non-numeric ".enable" leaves the
    // default. The text " 350 " is trimmed and gives 350.
    FSize = kDefaultSize;
    QString text;
    if (FEnabled && ReadText(kEnableFile, text)) {
        bool number = false;
        const int size = text.trimmed().toInt(&number);
        if (number)
            FSize = size;
    }
    // Cleared first, so that a failed read does not leave the password of an earlier Load.
    FPassword.clear();
    if (ReadText(kPasswordFile, text))
        FPassword = text;
}

int DropboxSettings::SizeMaximum() const
{
    // Whole megabytes, rounded down: 2560 KB gives 2, 1023 KB gives 0. The cap below keeps a very
    // large quota from overflowing the int.
    const qint64 megabytes = FCore.session.QuotaKB / 1024;
    return megabytes < 1 ? 0 : int(qMin<qint64>(megabytes, std::numeric_limits<int>::max()));
}

int DropboxSettings::SizeStep(int Value)
{
    return Value == 1 ? 99 : 100;
}

void DropboxSettings::ViewPassword()
{
    ShowFolderPassword(FCore, FPassword);
}

DialogOutcome DropboxSettings::Apply(bool Enable, const QString& NewPassword, int Size)
{
    // Checked before anything is written, so a rejected password leaves both files untouched. An
    // empty one passes unchecked, since it means no password.
    if (!NewPassword.isEmpty() && !IsValidPassword(NewPassword, false))
        return DialogOutcome::StayOpen;
    // Spans both writes. Refused() is asked after each failure, so that a refusal the session has
    // already told the user about brings no second message.
    const session::Session::UserAction action(FCore);
    const auto tell = [this](const QString& Text) {
        FCore.Window().Dialogs().messageDialog(
            nullptr, Text, MsgDlgType::Error, { MsgDlgBtn::OK }, QString(), QString());
    };
    // A failure here is told but does not end the call: the switch below is still carried out, and
    // it alone decides the outcome.
    if (!Store(kPasswordFile, NewPassword) && !action.Refused())
        tell(_("Failed setting Postslot password! Please contact support if the problem persists."));
    // The upload's switch is what the user came for: a switch that did not happen keeps the dialog open.
    if (Enable) {
        // Writes the size as decimal digits, the form Load parses back; 200 is stored as "200".
        if (Store(kEnableFile, QString::number(Size)))
            return DialogOutcome::Ok;
        DebugTrace(QStringLiteral("EnableDropbox failed!"));
        if (!action.Refused())
            tell(_("Failed enabling upload to the Postslot! Please contact support if the problem persists."));
        return DialogOutcome::StayOpen;
    }
    // A missing ".enable" is switched off already: only a file that is still there after the delete failed.
    if (DeleteRemoteFile(FCore, FilePath(kEnableFile), true) || !EnableFileExists())
        return DialogOutcome::Ok;
    DebugTrace(QStringLiteral("DisableDropbox failed!"));
    if (!action.Refused())
        tell(_("Failed disabling upload to the Postslot! Please contact support if the problem persists."));
    return DialogOutcome::StayOpen;
}

} // namespace client
