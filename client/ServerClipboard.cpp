/*
 * Puts entries of the server folder on show onto the clipboard as text, and turns clipboard
 * content back into server copies, renames or uploads. Copy and cut write full paths under
 * separate formats; a paste looks at the formats present and passes the text to PasteCopyText or
 * PasteCutText, which take their target from the session's RemoteDir. CutList in the session holds
 * the paths the list shows as cut, while FLastCopyDenied and FDeniedShown carry a refusal from
 * ServerCopy to the code around it. A paste checks the quota first, then works through the items,
 * refreshes the list, tells another owning client, and reports failures last.
 */
#include "client/ServerClipboard.h"

#include "client/AccountUsage.h"
#include "client/ClipboardText.h"
#include "client/FileListModel.h"
#include "client/FileListing.h"
#include "client/FileTransfers.h"
#include "client/MainSession.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/net/EventPump.h"
#include "session/LocalFiles.h"
#include "session/LxFtpUtils.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <QMimeData>
#include <QScopeGuard>

#include <algorithm>

namespace client {

namespace {

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

// Most "Copy(n) of" names tried before a copy into its own folder gives up.
constexpr int kMaxCopyNames = 1000;
// The reply to CPTO when the entry belongs to another account.
constexpr int kCopyDenied = 451;

QString sameFolderForm(const QString& Folder)
{
    // Both sides of a comparison go through this form, so "/docs//a/" and "/docs/a" count as the
    // same folder.
    return StripTrailingSlashes(CollapseSlashes(Folder));
}

bool sameFolder(const QString& A, const QString& B)
{
    return sameFolderForm(A) == sameFolderForm(B);
}

// Whether Target is the folder Path or lies below it: a folder cannot be copied or moved there.
bool isInsideOf(const QString& Target, const QString& Path)
{
    const QString target = sameFolderForm(Target);
    const QString path = sameFolderForm(Path);
    // The added slash keeps siblings apart: for Path "/a/b", the target "/a/b/c" lies inside, but
    // "/a/bc" does not.
    return target == path || target.startsWith(path + QLatin1Char('/'));
}

} // namespace

ServerClipboard::ServerClipboard(MainSession& Main, FileListing& Listing, FileListModel& Model,
    platform::clipboard::Clipboard& Clipboard, platform::clipboard::ClipboardOwner& Owner)
    : FMain(Main)
    , FListing(Listing)
    , FModel(Model)
    , FClipboard(Clipboard)
    , FOwner(Owner)
{
    // Queued, as a posted message: the listing lets events run, which must not happen inside the channel's reading.
    FCutPastedConnection = QObject::connect(
        &Owner, &platform::clipboard::ClipboardOwner::cutPasted, &Owner, [this] { WMCutPasted(); },
        Qt::QueuedConnection);
}

ServerClipboard::~ServerClipboard()
{
    // The lambda captures this but has Owner as its context, so Qt would go on calling it after
    // this object is gone if Owner lives longer.
    QObject::disconnect(FCutPastedConnection);
}

// Publishes the entries twice, as copy.dat in the temp folder and as copy-format text on the
// clipboard. A failed file write is only traced; the clipboard still gets the text.
void ServerClipboard::miCopyClick(const session::TFileFoundList& Entries)
{
    session::Session& core = FMain.Core();
    // A copy replaces an earlier cut; ShowCutMarks at the end then passes the empty list on to the
    // rows.
    core.files.CutList.clear();
    const QString base = core.session.RemoteDir;
    std::vector<ClipboardEntry> entries;
    for (const TFileFoundData& entry : Entries)
        entries.push_back({ EntryPath(base, entry.Name()), entry.IsDirectory() });
    const QString text = CopyText(base, entries);
    DebugTrace(QStringLiteral("copy clear"));
    core.files.SelectionList.clear();
    if (!SaveCopyFile(core.files.TempFolder, text))
        DebugTrace(
            QStringLiteral("miCopyClick: could not write ") + core.files.TempFolder + QStringLiteral("/copy.dat"));
    FOwner.setFormatText(platform::clipboard::copyFormat(), text);
    ShowCutMarks();
}

// Nothing moves on the server here; PasteCutText does the renames later. CutList is filled first
// because both the clipboard text and the row marks are made from it.
void ServerClipboard::miCutClick(const session::TFileFoundList& Entries)
{
    session::Session& core = FMain.Core();
    const QString base = core.session.RemoteDir;
    core.files.CutList.clear();
    for (const TFileFoundData& entry : Entries) {
        const QString path = EntryPath(base, entry.Name());
        DebugTrace(QStringLiteral("marking ") + path + QStringLiteral(" as cut"));
        core.files.CutList.append(path);
    }
    core.files.SelectionList.clear();
    FOwner.setFormatText(platform::clipboard::cutFormat(), CutText(base, core.files.CutList));
    ShowCutMarks();
}

void ServerClipboard::miPasteClick()
{
    const QStringList formats = FClipboard.formats();
    if (formats.isEmpty() || !RoomToPaste())
        return;
    const QString copyType = platform::clipboard::formatMimeType(platform::clipboard::copyFormat());
    const QString cutType = platform::clipboard::formatMimeType(platform::clipboard::cutFormat());
    // Read before FClipboard.clear() below, because the owner is notified after the clipboard has
    // been emptied.
    const QString owner = FClipboard.ownerId();
    const bool ownCut = FOwner.ownsClipboard();
    // Lives through the whole paste, so that Refused() at the end can tell a busy connection from
    // items that failed on their own.
    const session::Session::UserAction action(FMain.Core());

    // Reset once per paste and not per item, so ten refused copies in one paste still bring up a
    // single permission box.
    FDeniedShown = false;
    QStringList notPasted;
    bool pastedFiles = false;
    bool pastedEntries = false;
    for (const QString& type : formats) {
        if (platform::clipboard::isDropFormat(type) && !pastedFiles) {
            // The same files can be offered under several drop formats; the flag keeps them from
            // being uploaded once for each.
            pastedFiles = true;
            UploadDroppedFiles(FClipboard.droppedFiles());
        } else if (type == copyType) {
            pastedEntries = true;
            PasteCopyText(FClipboard.formatText(platform::clipboard::copyFormat()).value_or(QString()), notPasted);
        } else if (type == cutType && ownCut) {
            // A cut is carried out only while this client owns the clipboard. If another client's
            // cut is all there is, the method returns below and leaves the clipboard as it was.
            pastedEntries = true;
            PasteCutText(FClipboard.formatText(platform::clipboard::cutFormat()).value_or(QString()), notPasted);
        }
    }
    if (!pastedFiles && !pastedEntries)
        return;

    session::Session& core = FMain.Core();
    // This happens after a copy as well as after a cut, so pasting the same entries again takes a
    // new copy.
    FClipboard.clear();
    core.files.CutList.clear();
    if (pastedEntries) {
        FListing.AcRefreshDirExecute();
        if (!owner.isEmpty() && owner != FOwner.id())
            platform::clipboard::ClipboardOwner::notifyOwner(core.files.TempFolder, owner);
    }
    ShowCutMarks();
    // A busy connection was told by the session.
    if (!action.Refused())
        ReportNotPasted(notPasted);
}

void ServerClipboard::WMCutPasted()
{
    // Reached through the queued cutPasted connection. The list of cut paths is emptied before the
    // listing is read again, which may let events run.
    FMain.Core().files.CutList.clear();
    FListing.RefreshList();
}

// False leaves the payload to the caller: it has no owner id, comes from this client or lacks the
// copy format. True means it was taken on, even if the paste then stops for lack of room or some
// items fail.
bool ServerClipboard::TryPasteFromOtherInstance(const QMimeData& Payload, const std::optional<TFileFoundData>& Row)
{
    const QString owner = platform::clipboard::ownerId(Payload);
    if (owner.isEmpty() || owner == FOwner.id()
        || !platform::clipboard::formatText(Payload, platform::clipboard::copyFormat()))
        return false;
    PasteFromCopyFile(Payload, Row);
    return true;
}

void ServerClipboard::PasteFromCopyFile(const QMimeData& Payload, const std::optional<TFileFoundData>& Row)
{
    const std::optional<QString> text = platform::clipboard::formatText(Payload, platform::clipboard::copyFormat());
    if (!text || !RoomToPaste())
        return;
    session::Session& core = FMain.Core();
    const QString shown = core.session.RemoteDir;
    // Without a row, on a file row, or on a folder whose name is rejected as unsafe, the paste
    // goes into the folder on show.
    const bool intoFolder = Row && Row->IsDirectory() && !session::IsUnsafeListedName(Row->Name());
    const session::Session::UserAction action(core);

    FDeniedShown = false;
    QStringList notPasted;
    if (!intoFolder) {
        PasteCopyText(*text, notPasted);
    } else if (ProtectedCD(core, EntryPath(shown, Row->Name()))) {
        // PasteCopyText reads its target from the session, so the folder is changed around the
        // call instead of being passed in, and changed back before the refresh.
        PasteCopyText(*text, notPasted);
        ProtectedCD(core, shown);
    } else {
        // The folder could not be entered, so no copy is tried and the entries are all reported by
        // name.
        for (const ClipboardEntry& entry : ParseClipboardText(*text).Entries)
            notPasted.append(LastPathSegment(entry.Path));
    }
    // Unlike miPasteClick, this path clears neither the clipboard nor CutList.
    FListing.AcRefreshDirExecute();
    const QString owner = platform::clipboard::ownerId(Payload);
    if (owner != FOwner.id())
        platform::clipboard::ClipboardOwner::notifyOwner(core.files.TempFolder, owner);
    if (!action.Refused())
        ReportNotPasted(notPasted);
}

// Done counts the item in hand, not the finished ones: "a.txt" with 2 and 5 gives Copying "a.txt"
// (2 of 5)...
void ServerClipboard::showCopyStatus(const QString& Name, int Done, int Count)
{
    if (CopyProgress)
        CopyProgress->ShowCopyStatus(Format(_("Copying \"%s\" (%d of %d)..."), { Name, Done, Count }));
}

// Copies in two commands: CPFR names the source, then CPTO the target. Success needs a 200 to
// both, and CPTO is not sent when CPFR got another reply.
bool ServerClipboard::ServerCopy(const QString& Source, const QString& Target)
{
    if (Source.isEmpty() || Target.isEmpty())
        return false;
    session::Session& core = FMain.Core();
    QString reply;
    // Cleared before CPFR, so that a failure there is not taken for a refusal left over from an
    // earlier copy.
    FLastCopyDenied = false;
    if (SendSiteCommand(core, core.ftp(), QStringLiteral("CPFR"), Source, reply) != 200)
        return false;
    const int code = SendSiteCommand(core, core.ftp(), QStringLiteral("CPTO"), Target, reply);
    DebugTrace(reply);
    // Set for each refused item, although the box is shown once, because PasteCopyText leaves such
    // items out of its failure list.
    FLastCopyDenied = code == kCopyDenied;
    if (FLastCopyDenied && !FDeniedShown) {
        FDeniedShown = true;
        if (CopyProgress)
            CopyProgress->CloseCopyStatus();
        core.Window().Dialogs().messageDialog(nullptr,
            _("File copy between accounts failed. You don't have permission to copy the file(s)."), MsgDlgType::Error,
            { MsgDlgBtn::OK }, QString(), QString());
    }
    return code == 200;
}

// Returns the dialog's own result. The callers here pass WithAll false and go on only with mrYes;
// a caller that offers YesToAll has to test for that answer as well.
int ServerClipboard::AskOverwrite(const QString& Name, bool WithAll)
{
    session::Session& core = FMain.Core();
    const foundation::MsgDlgButtons buttons = WithAll
        ? foundation::MsgDlgButtons { MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::YesToAll }
        : foundation::MsgDlgButtons { MsgDlgBtn::Yes, MsgDlgBtn::No };
    return core.Window().Dialogs().messageDialog(nullptr,
        _("The file \"%s\" already exists. Do you want to overwrite it?"), MsgDlgType::Warning, buttons,
        session::GetDisplayPath(core, Name), QString());
}

ServerClipboard::PasteOffer ServerClipboard::PasteState() const
{
    const QStringList formats = FClipboard.formats();
    const bool cut = formats.contains(platform::clipboard::formatMimeType(platform::clipboard::cutFormat()));
    const bool something = cut
        || formats.contains(platform::clipboard::formatMimeType(platform::clipboard::copyFormat()))
        || std::any_of(formats.begin(), formats.end(), platform::clipboard::isDropFormat);
    PasteOffer offer;
    // Having something to paste is not enough: the folder on show must be writable too.
    offer.Pasteable = something && FMain.Core().session.CanWrite;
    // Such a cut still counts for Pasteable, though miPasteClick would skip it; this flag lets the
    // caller tell the two apart.
    offer.CutOwnedElsewhere = cut && !FOwner.ownsClipboard();
    return offer;
}

void ServerClipboard::PasteCopyText(const QString& Text, QStringList& NotPasted)
{
    session::Session& core = FMain.Core();
    const ClipboardContent content = ParseClipboardText(Text);
    const QString target = core.session.RemoteDir;
    const bool fromHome = sameFolder(content.BaseDir, core.session.HomeDir);
    // The window closes whichever way the copies end; questions and error boxes come without it.
    const auto closed = qScopeGuard([this] {
        if (CopyProgress)
            CopyProgress->CloseCopyStatus();
    });
    const int count = int(content.Entries.size());
    int done = 0;
    for (const ClipboardEntry& entry : content.Entries) {
        // Counted before any skip, so if the first of three entries is left out, the second still
        // shows as 2 of 3.
        ++done;
        const QString name = LastPathSegment(entry.Path);
        // A special folder of the home folder is copied under its display name: its server name is the home
        // folder's own.
        const bool special = fromHome && entry.IsFolder && core.SpecialFolders.contains(name);
        const QString shown = special ? session::ToDisplayNames(core, name, true) : name;
        bool copied = false;
        // An entry that never reaches ServerCopy, such as one without a free name, must not
        // inherit the previous entry's refusal, or it would go unreported.
        FLastCopyDenied = false;
        if (!sameFolder(content.BaseDir, target)) {
            // Copying "/a" into "/a/b" would put the folder inside itself, so it is reported
            // without asking the server.
            if (entry.IsFolder && isInsideOf(target, entry.Path)) {
                NotPasted.append(shown);
                continue;
            }
            const QString targetPath = EntryPath(target, shown);
            if (RemoteSize(core, targetPath) > 0) {
                if (CopyProgress)
                    CopyProgress->CloseCopyStatus();
                // Declining is the user's choice and no failure, so the entry is skipped without
                // being added to NotPasted.
                if (AskOverwrite(targetPath, false) != foundation::mrYes)
                    continue;
            }
            showCopyStatus(shown, done, count);
            // An ordinary entry is sent with the bare folder as its target. A special one needs
            // the full path, because its last segment differs from the source's.
            copied = ServerCopy(entry.Path, special ? targetPath : target);
        } else {
            // Pasting into the folder it came from needs a new name. An empty result means none
            // was found; the copy is then not tried and the entry is reported.
            const QString newName = CopyName(target, shown);
            showCopyStatus(shown, done, count);
            copied = !newName.isEmpty() && ServerCopy(entry.Path, newName);
        }
        // A refused copy between accounts has its own box.
        if (!copied && !FLastCopyDenied)
            NotPasted.append(shown);
    }
}

void ServerClipboard::PasteCutText(const QString& Text, QStringList& NotPasted)
{
    session::Session& core = FMain.Core();
    const QString target = core.session.RemoteDir;
    for (const ClipboardEntry& entry : ParseClipboardText(Text).Entries) {
        const QString name = LastPathSegment(entry.Path);
        const QString targetPath = EntryPath(target, name);
        // Pasted back where it was cut, the entry is already in place: there is nothing to rename
        // and nothing to report.
        if (targetPath == entry.Path)
            continue;
        if (isInsideOf(target, entry.Path)) {
            NotPasted.append(name);
            continue;
        }
        if (RemoteSize(core, targetPath) > 0 && AskOverwrite(targetPath, false) != foundation::mrYes)
            continue;
        // The target was fixed when the paste began; going back to it each round matters because
        // events handled between items may have changed the folder.
        ProtectedCD(core, target);
        if (!RenameRemoteFile(core, entry.Path, targetPath))
            NotPasted.append(name);
        // Lets queued events in between two renames, so a long list does not hold up the window
        // until its end.
        platform::net::processQueuedEvents();
    }
    // Emptied even when some renames failed; those entries have to be cut again.
    core.files.CutList.clear();
}

void ServerClipboard::UploadDroppedFiles(const QStringList& LocalPaths)
{
    // A file manager may copy files of several folders at once.
    UploadFilesByFolder(FMain, LocalPaths, FMain.Core().session.RemoteDir);
}

// For "a.txt" the names tried are "Copy of a.txt", "Copy(2) of a.txt", "Copy(3) of a.txt" and so
// on, up to kMaxCopyNames.
QString ServerClipboard::CopyName(const QString& Folder, const QString& Name)
{
    session::Session& core = FMain.Core();
    for (int n = 1; n <= kMaxCopyNames; ++n) {
        const QString prefix = n == 1 ? _("Copy of") : Format(_("Copy(%d) of"), { n });
        const QString candidate = EntryPath(Folder, prefix + QLatin1Char(' ') + Name);
        // A negative size marks the name as free. Zero counts as taken, so an existing empty file
        // is not chosen as the target.
        if (RemoteSize(core, candidate) < 0)
            return candidate;
    }
    DebugTrace(QStringLiteral("CopyName: no free name for ") + Name);
    return QString();
}

bool ServerClipboard::RoomToPaste()
{
    session::Session& core = FMain.Core();
    // CheckQuota is asked only when the account is not already over its quota, and both have to
    // agree before a paste starts.
    return !CheckQuotaExceeded(core) && CheckQuota(core);
}

void ServerClipboard::ReportNotPasted(const QStringList& NotPasted)
{
    if (NotPasted.isEmpty())
        return;
    FMain.Core().Window().Dialogs().messageDialog(nullptr, _("The following items could not be pasted:\\n%s"),
        MsgDlgType::Error, { MsgDlgBtn::OK }, NotPasted.join(QLatin1Char('\n')), QString());
}

void ServerClipboard::ShowCutMarks()
{
    const session::Session& core = FMain.Core();
    // The paths in CutList are full ones, so the model also gets the folder on show to relate its
    // rows to them.
    FModel.MarkCut(core.files.CutList, core.session.RemoteDir);
}

} // namespace client
