// The transfer engine's questions to the user: overwrite, free space, a local file in use, and a failure with its
// retry question. Each comes with the elapsed-time timer stopped and a going run in Asking; since a question lets
// events run, the step that asked goes on only while its run does.
#include "session/LxTransfer.h"

#include "foundation/Format.h"
#include "foundation/Translate.h"
#include "session/LxFtpClient.h"
#include "session/ReplyCodes.h"
#include "session/ServerNames.h"
#include "session/Session.h"
#include "session/TransferView.h"

#include <QTimer>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;
using session::TransferRunState;

int TLxTransfer::Asked(const std::function<int()>& Ask)
{
    const RunRef run = FRun;
    const TransferRunState before = run->State;
    if (run->GoesOn())
        run->State = TransferRunState::Asking;
    FTimer->stop();
    const int answer = Ask();
    FTimer->start();
    // A run that ended meanwhile keeps its end.
    if (run->State == TransferRunState::Asking)
        run->State = before;
    return answer;
}

int TLxTransfer::ShowMessage(
    const QString& Text, MsgDlgType DlgType, foundation::MsgDlgButtons Buttons, const QString& Arg, const QString& Arg2)
{
    return Asked(
        [&] { return FSession.Window().Dialogs().messageDialog(DialogOwner(), Text, DlgType, Buttons, Arg, Arg2); });
}

bool TLxTransfer::AskOverwrite(const QString& Path)
{
    const QString shown = FItem.IsUpload() ? session::GetDisplayPath(FSession, Path) : Path;
    const int answer
        = ShowMessage(_("The file \"%s\" already exists. Do you want to overwrite it?"), MsgDlgType::Warning,
            { MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::Cancel, MsgDlgBtn::NoToAll, MsgDlgBtn::YesToAll }, shown);
    switch (answer) {
    case foundation::mrYes:
        return true;
    case foundation::mrYesToAll:
        FOverwriteMode = omYesToAll;
        return true;
    case foundation::mrNoToAll:
        FOverwriteMode = omNoToAll;
        return false;
    case foundation::mrCancel:
        FOverwriteMode = omCancel;
        return false;
    default:
        return false;
    }
}

bool TLxTransfer::CheckFreeSpace()
{
    if (!FItem.IsUpload())
        return true;
    qint64 freeKB = session::kFreeSpaceUnknown;
    const bool known = IsMainConnection() ? FSession.GetFreeSpace(freeKB) : FFtp->GetFreeSpace(freeKB);
    if (!known || freeKB == session::kFreeSpaceUnknown)
        return true;
    if (freeKB >= FItem.FileSize / 1024)
        return true;
    ShowMessage(_("You don't have enough free space on your account to upload the file \"%s\". "), MsgDlgType::Error,
        { MsgDlgBtn::OK }, session::GetDisplayName(FSession, FItem.DestPath()));
    return false;
}

bool TLxTransfer::AskUploadInUse()
{
    return ShowMessage(
               _("The file \"%s\" is open in another application. Do you want to upload it anyway?\n\nWarning: If "
                 "the file is changed during upload, the uploaded file might become corrupt."),
               MsgDlgType::Warning, { MsgDlgBtn::Yes, MsgDlgBtn::No }, FItem.SourcePath())
        == foundation::mrYes;
}

void TLxTransfer::ReportFailure()
{
    QString text;
    switch (FItem.Direction) {
    case tdUpload:
        text = _("Failed uploading \"%s\"!");
        break;
    case tdOpen:
        text = _("Failed opening \"%s\"!");
        break;
    default:
        text = _("Failed downloading \"%s\"!");
        break;
    }
    const QString path = SourceDisplayPath();
    // What the FTP layer gave as the reason, on a line of its own between the message's own words.
    const QString cause = std::exchange(FFailureCause, QString());
    // A run that has already ended (cancelled while the main window reconnected) has nothing left to retry.
    if (IsTransferring() && FSession.IsLoggedIn() && FItem.Direction != tdOpen) {
        const RunRef run = FRun;
        const QString question = Format(text, { path })
            + (cause.isEmpty() ? QStringLiteral(" ") : QLatin1Char('\n') + cause + QLatin1Char('\n'))
            + _("Want to retry?");
        const int seconds = FSelfAnswered < kSelfAnsweredRetries ? FRetrySeconds : 0;
        if (seconds > 0)
            ++FSelfAnswered;
        const int answer = Asked([&] {
            return FSession.Window().Dialogs().autoDialog(
                DialogOwner(), question, MsgDlgType::Error, { MsgDlgBtn::Yes, MsgDlgBtn::No }, 0, seconds);
        });
        if (!run->GoesOn())
            return;
        if (answer == foundation::mrYes) {
            FItem.RetryRequested = true;
            ItemDone();
        } else {
            CancelAll();
        }
        return;
    }
    if (IsTransferring())
        CancelAll();
    // The reason is an argument, never part of the format.
    ShowMessage(
        cause.isEmpty() ? text : text + QStringLiteral("\\n%s"), MsgDlgType::Error, { MsgDlgBtn::OK }, path, cause);
}
