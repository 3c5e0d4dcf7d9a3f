/*
 * Asks the server for the account's free space and quota and makes status texts and refusals from
 * them. GetQuotaLeft is the one place that sends the command: it returns the free space and leaves
 * the quota in the session record, where GetFilesStatusText reads it. The three checks ask without
 * SkipWhenBusy and let an unknown free space pass as no limit.
 */
#include "client/AccountUsage.h"

#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"
#include "session/ReplyWords.h"
#include "session/Session.h"

#include <QFileInfo>

namespace client {

namespace {

void showError(session::Session& Core, const QString& Message, foundation::MsgDlgType Type, const QString& Arg = {})
{
    Core.Window().Dialogs().messageDialog(nullptr, Message, Type, { foundation::MsgDlgBtn::OK }, Arg, {});
}

QString megabytes(qint64 Kilobytes)
{
    // Divided as double to keep the fraction: 1536 KB gives 1.50.
    return Format(QStringLiteral("%0.2f"), { double(Kilobytes) / 1024.0 });
}

} // namespace

qint64 GetQuotaLeft(session::Session& Core, bool SkipWhenBusy)
{
    if (SkipWhenBusy && Core.FIsTransferring) {
        DebugTrace(QStringLiteral("GetQuotaLeft aborted (FIsTransferring = true)"));
        return kQuotaNotAsked;
    }
    // Held until the return, so no other command gets between this one and its reply.
    const auto lock = Core.LockCommand();
    if (!lock.owns_lock())
        return SkipWhenBusy ? kQuotaNotAsked : session::kFreeSpaceUnknown;
    QString reply;
    const int code = Core.ftp().SiteCommand(QStringLiteral("getsp"), QString(), reply);
    // No reply (refused, or the connection is gone) tells nothing about the account either.
    if (code == 500 || code == 0)
        return session::kFreeSpaceUnknown;
    // Stored before the free space is returned, so a caller that reads QuotaKB next has both
    // numbers from the same reply.
    Core.session.QuotaKB = session::replyNumber(reply, 3, session::kFreeSpaceUnknown);
    return session::replyNumber(reply, 2, session::kFreeSpaceUnknown);
}

bool IsQuotaUnknown(qint64 FreeKB)
{
    return FreeKB == session::kFreeSpaceUnknown;
}

QString GetFilesStatusText(session::Session& Core, qint64 FreeKB)
{
    // IsFtpConnected gives its lock back on return; GetQuotaLeft below needs it.
    if (!IsFtpConnected(Core))
        return _("Not connected.");
    const QString user = Core.ftp().UserName();
    if (!Core.session.CanWrite)
        return Format(Core.session.CopyDenied ? _("%s (stream-only)") : _("%s (read-only)"), { user });
    if (!Core.files.ListDone)
        DebugTrace(QStringLiteral("GetFilesStatusText: not files.ListDone"));
    if (FreeKB == -1)
        FreeKB = GetQuotaLeft(Core, true);
    if (FreeKB == kQuotaNotAsked)
        return QString();
    // Read only now, since GetQuotaLeft above may just have replaced it.
    const qint64 quota = Core.session.QuotaKB;
    // Without both numbers no usage can be told; "unknown" is how the service says "no limit".
    if (IsQuotaUnknown(FreeKB) || quota == session::kFreeSpaceUnknown)
        return Format(_("%s: Unlimited MB online"), { user });
    // With a quota of 10240 KB and 2560 KB free: 7.50 of 10 MB used, 2.50 MB available. The quota
    // is cut to whole MB.
    return Format(_("%s: %s of %d MB used (%s MB available)"),
        { user, megabytes(quota - FreeKB), quota / 1024, megabytes(FreeKB) });
}

void RefreshStatus(session::Session& Core)
{
    Core.Window().SetStatusText(GetFilesStatusText(Core, -1));
}

bool CheckQuota(session::Session& Core)
{
    if (!Core.IsLoggedIn())
        return false;
    // Must not skip when busy: kQuotaNotAsked is negative and would count as a full account. This
    // way a busy connection gives kFreeSpaceUnknown, which passes.
    const qint64 free = GetQuotaLeft(Core, false);
    const bool full = free <= 0 && !IsQuotaUnknown(free);
    if (full)
        showError(Core,
            _("The allotted space in your %s account has been filled. Delete unwanted files to free up space or see "
              "Help for upgrade instructions."),
            foundation::MsgDlgType::Warning, VendorInfo().AppName);
    // Hands on the figure just received; -1 would make GetFilesStatusText ask again.
    Core.Window().SetStatusText(GetFilesStatusText(Core, free));
    return !full;
}

bool CheckQuotaExceeded(session::Session& Core)
{
    const qint64 free = GetQuotaLeft(Core, false);
    // Exactly 0 KB free passes here, though CheckQuota already calls that full.
    if (IsQuotaUnknown(free) || free >= 0)
        return false;
    showError(Core,
        Core.ftp().IsKompisLogin ? _("The account uses more space than it has been allotted.")
                                 : _("You are using more space on your account than you have been allotted. Remove "
                                     "unwanted files to free up space or see Help for upgrade instructions."),
        foundation::MsgDlgType::Error);
    return true;
}

bool CheckUploadQuota(session::Session& Core, const QString& LocalFile)
{
    const qint64 free = GetQuotaLeft(Core, false);
    // In whole KB, the unit of the free space: 5000000 bytes count as 4882, so 4882 KB free is
    // enough.
    const qint64 size = QFileInfo(LocalFile).size() / 1024;
    if (IsQuotaUnknown(free) || free >= size)
        return false;
    showError(
        Core, _("You don't have enough free space on your account to upload the file."), foundation::MsgDlgType::Error);
    return true;
}

bool IsFtpConnected(session::Session& Core)
{
    const auto lock = Core.LockCommand();
    // The mode is changed only under the lock, so a command in progress is left undisturbed. The
    // connection state is told either way.
    if (lock.owns_lock() && !Core.ftp().Passive())
        Core.ftp().SetPassive(true);
    return Core.ftp().Connected();
}

} // namespace client
