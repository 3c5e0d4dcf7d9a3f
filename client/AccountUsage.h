#pragma once

#include <QString>
#include <QtGlobal>

namespace session {
class Session;
}

namespace client {

// The account's usage on the main connection: the free space and quota that "SITE getsp" reports (in KB), the file
// list's status text made from them, and the checks that stop a listing, an open or an upload on a full account.
// Main thread; the messages go to the session window's dialogs.

// GetQuotaLeft's answer when it sent nothing because the main connection is busy: no status text is made from it.
constexpr qint64 kQuotaNotAsked = -2000;

// The free space in KB by "SITE getsp" on `ftp`; the reply's third word becomes the session record's QuotaKB.
// session::kFreeSpaceUnknown when the server does not know or has no limit (also for a reply without the numbers);
// a refusal (500) or no reply at all leaves QuotaKB as it was. SkipWhenBusy: kQuotaNotAsked, nothing sent, while a
// command or single transfer occupies `ftp`; without it a busy connection answers kFreeSpaceUnknown.
qint64 GetQuotaLeft(session::Session& Core, bool SkipWhenBusy);

// Whether FreeKB says nothing about a limit. A free space of session::kFreeSpaceUnknown always does, whatever the
// quota: no over-quota refusal and no negative "available" may come of it.
bool IsQuotaUnknown(qint64 FreeKB);

// The file list's status text for FreeKB (-1: asked from the server first, skipped while `ftp` is busy): "Not
// connected.", the folder's read-only or stream-only note, or the account's usage in MB with the user's decimal
// separator. Empty when the server was not asked.
QString GetFilesStatusText(session::Session& Core, qint64 FreeKB);

// Asks the server and shows the usage in the status bar.
void RefreshStatus(session::Session& Core);

// After a listing: false, with the warning that the account is full, when no space is left (never for an unknown
// free space; nothing is asked before a login). The status bar shows the usage in any case.
bool CheckQuota(session::Session& Core);
// Before a file is opened or played: true, with an error, when the account already uses more than its quota; the
// caller stops then.
bool CheckQuotaExceeded(session::Session& Core);
// Before an upload: true, with an error, when the local file does not fit into the free space; the caller stops then.
bool CheckUploadQuota(session::Session& Core, const QString& LocalFile);

// Whether `ftp`'s control connection is open; while no other command holds it, `ftp` is also put in passive mode.
bool IsFtpConnected(session::Session& Core);

} // namespace client
