/*
 * Carries out the file list's commands on the server: each one settles the entries it is meant
 * for, asks the user, sends its commands and then has the folder listed again where the list may
 * have changed. The entries are copied before the first question, because dialogs and server calls
 * let events run that can replace the rows. A UserAction spans the server work of each command,
 * and its Refused() tells a busy connection apart from a server's refusal. The delete also sets
 * the session's transfer, abort and quiet flags and must clear them at its end.
 */
#include "client/FileOperations.h"

#include "client/AccountUsage.h"
#include "client/FileListing.h"
#include "client/MainRoutines.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/LocalFiles.h"
#include "session/LxFtpUtils.h"
#include "session/ReplyCodes.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <QItemSelectionModel>
#include <QScopeGuard>

#include <algorithm>

namespace client {

std::vector<int> RowsToActOn(
    const QStringList& SelectionList, const FileListModel& Model, const QItemSelectionModel& Selection)
{
    std::vector<int> rows;
    // A filled SelectionList wins even when none of its indexes is valid; the result is then empty
    // and does not fall back to the current selection.
    if (!SelectionList.isEmpty()) {
        for (const QString& text : SelectionList) {
            bool ok = false;
            const int row = text.toInt(&ok);
            if (ok && row >= 0 && row < Model.rowCount())
                rows.push_back(row);
        }
    } else {
        for (const QModelIndex& index : Selection.selectedRows(FileListModel::colName))
            rows.push_back(index.row());
    }
    // Sorting must come before unique, which drops only neighbouring duplicates: 3, 1, 3 becomes
    // 1, 3.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The names are looked up last, when each row is known to lie inside the model.
    std::erase_if(rows, [&](int Row) { return session::IsUnsafeListedName(Model.Row(Row).Entry.Name()); });
    return rows;
}

session::TFileFoundList EntriesToActOn(
    const QStringList& SelectionList, const FileListModel& Model, const QItemSelectionModel& Selection)
{
    session::TFileFoundList entries;
    for (int row : RowsToActOn(SelectionList, Model, Selection))
        entries.push_back(Model.Row(row).Entry);
    return entries;
}

namespace {

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

int ask(session::Session& Core, const QString& Msg, MsgDlgType Type, foundation::MsgDlgButtons Buttons,
    const QString& Arg = QString())
{
    return Core.Window().Dialogs().messageDialog(nullptr, Msg, Type, Buttons, Arg, QString());
}

void showError(session::Session& Core, const QString& Msg, const QString& Arg)
{
    ask(Core, Msg, MsgDlgType::Error, { MsgDlgBtn::OK }, Arg);
}

// Every From in the last segment of Path replaced by To, the folder renamed so on the server; Path stays when the
// name holds no From or the rename failed.
bool renameSegment(session::Session& Core, QString& Path, QLatin1StringView From, QLatin1StringView To)
{
    // Only the last segment is searched, so a "$" in a parent folder changes nothing. "/h/a$b"
    // becomes "/h/a_DOLLAR_FIX_b"; a path without a slash gives -1 here and is taken whole as the
    // name.
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    QString name = Path.mid(slash + 1);
    if (!name.contains(From))
        return false;
    name.replace(From, To);
    const QString renamed = Path.left(slash + 1) + name;
    if (!RenameRemoteFile(Core, Path, renamed))
        return false;
    // Path changes only after the server took the rename, so it names the folder as the server
    // knows it, and a second call can build on it.
    Path = renamed;
    return true;
}

// RMD Path under CommandLock: the reply code, 0 when nothing was sent (the session told a busy connection).
int removeFolder(session::Session& Core, const QString& Path)
{
    ProtectedConnect(Core);
    const auto lock = Core.LockCommand();
    if (!lock.owns_lock())
        return 0;
    TLxFtpClient& ftp = Core.ftp();
    ftp.SetHostFileName(Path);
    const bool removed = ftp.Rmd();
    // The client is shared by the main connection's commands; the name is cleared so that it does
    // not stay behind for a later one.
    ftp.SetHostFileName(QString());
    return removed ? 250 : ftp.StatusCode();
}

// A new name the user typed is refused with its reason; empty when it may be used.
QString refusedNewName(const QString& Name)
{
    // The dot rule also keeps out "." and "..", and a slash would make the name a path into
    // another folder. The first rule broken gives the reason.
    if (Name.startsWith(QLatin1Char('.')))
        return _("Filename can't begin with a dot (.).");
    if (Name.contains(QLatin1Char('/')))
        return _("Filename can't contain a slash (/).");
    return QString();
}

} // namespace

FileOperations::FileOperations(session::Session& Core, FileListModel& Model, QItemSelectionModel& Selection,
    FileListView& View, FileListing& Listing)
    : FCore(Core)
    , FModel(Model)
    , FSelection(Selection)
    , FView(View)
    , FListing(Listing)
{
}

session::TFileFoundList FileOperations::Entries() const
{
    return EntriesToActOn(FCore.files.SelectionList, FModel, FSelection);
}

void FileOperations::miDeleteClick()
{
    DebugTrace(QStringLiteral("miDelete click"));
    const session::Session::UserAction action(FCore);
    session::SessionWindow& window = FCore.Window();
    TLxAppFiles& files = FCore.files;
    window.ShowBusyCursor();
    window.SetStatusText(_("Deleting..."));
    FCore.Alive().SetAliveTimerEnabled(false);
    files.QuietListing = true;
    FCore.FIsTransferring = true;

    session::TFileFoundList entries;
    for (const TFileFoundData& entry : Entries()) {
        if (FCore.IsAborting)
            break;
        DebugTrace(Format(QStringLiteral("Added \"%s\" to delete list"), { entry.Name() }));
        entries.push_back(entry);
    }

    // With several entries one answer covers all, and No sets go to false so that the loop never
    // starts. With a single entry allConfirmed stays false and the loop asks about it by name.
    bool allConfirmed = false;
    bool go = true;
    if (entries.size() > 1) {
        allConfirmed = ask(FCore, _("Are you sure you want to delete the selected items?"), MsgDlgType::Warning,
                           { MsgDlgBtn::Yes, MsgDlgBtn::No })
            == foundation::mrYes;
        go = allConfirmed;
    }
    // Deleted files count, and so does each folder whose removal was tried, even when the server
    // refused it. Any count above zero has the list read again.
    int counted = 0;
    // A busy connection ends the delete: the session told the user, once.
    for (size_t i = 0; go && i < entries.size() && !FCore.IsAborting && !action.Refused(); ++i) {
        const TFileFoundData& entry = entries[i];
        // The server name goes into the command, the display name into the questions and errors.
        QString path = session::JoinRemoteDir(FCore, entry.Name());
        const QString shown = session::ToDisplayNames(FCore, entry.Name(), true);
        if (!IsFolderItem(entry)) {
            if (allConfirmed
                || ask(FCore, _("Are you sure you want to delete the file \"%s\"?"), MsgDlgType::Warning,
                       { MsgDlgBtn::Yes, MsgDlgBtn::No }, shown)
                    == foundation::mrYes) {
                if (DeleteRemoteFile(FCore, path, false))
                    ++counted;
            }
            continue;
        }
        if (!allConfirmed
            && ask(FCore, _("Are you sure you want to delete the directory \"%s\" and all of its contents?"),
                   MsgDlgType::Warning, { MsgDlgBtn::Yes, MsgDlgBtn::No }, shown)
                != foundation::mrYes)
            continue;
        // The server's RMD cannot take these characters: the folder goes under a name without them, and comes
        // back under its own when the RMD fails, so that a refused delete leaves no renamed folder behind.
        const QString original = path;
        bool renamed = renameSegment(FCore, path, QLatin1StringView("$"), QLatin1StringView("_DOLLAR_FIX_"));
        // The call stands left of the || so that it runs even when the first rename took place;
        // the other way round it would be skipped. "a$b\c" thus goes through two renames to
        // "a_DOLLAR_FIX_b_BACKSLASH_FIX_c".
        renamed = renameSegment(FCore, path, QLatin1StringView("\\"), QLatin1StringView("_BACKSLASH_FIX_")) || renamed;
        // A rename may already have met the busy connection, and then no RMD is sent. The test
        // that follows also catches a refusal inside removeFolder, before its 0 could be read as a
        // server's answer.
        const int code = action.Refused() ? 0 : removeFolder(FCore, path);
        if (action.Refused()) {
            // The folder is not left under its fixed name: the name goes back as an action of its own.
            if (renamed) {
                const session::Session::UserAction restore(FCore);
                RenameRemoteFile(FCore, path, original);
            }
            break;
        }
        ++counted;
        if (session::replyTaken(code))
            continue;
        // The old name returns before the error box opens, so the folder does not wait under its
        // fixed name until the user answers.
        if (renamed)
            RenameRemoteFile(FCore, path, original);
        if (code == 550 || code == 201)
            showError(FCore, _("The folder \"%s\" does not exist!"), shown);
        else
            showError(FCore, _("You don't have permission to delete the folder \"%s\"!"), shown);
    }

    // The flags go back before the listing below, which therefore does not run as a quiet one.
    // Clearing IsAborting keeps an Esc meant for this delete from stopping the next operation.
    FCore.FIsTransferring = false;
    files.QuietListing = false;
    FCore.IsAborting = false;
    if (counted > 0)
        FListing.AcRefreshDirExecute();
    FView.FocusList();
    CheckQuota(FCore);
    window.ShowDefaultCursor();
}

void FileOperations::miRenameClick()
{
    const session::TFileFoundList entries = Entries();
    if (entries.size() != 1)
        return;
    const QString name = entries.front().Name();
    // Group and shared folders, special folders and published entries are known to the server by their names.
    if (!session::IsOrdinaryEntry(FCore, name))
        return;
    const session::Session::UserAction action(FCore);
    session::SessionWindow& window = FCore.Window();
    const QString display = session::ToDisplayNames(FCore, name, true);
    FCore.FIsTransferring = true;
    // The loop below has several ways out, and the guard clears the flag on each of them.
    const auto idle = qScopeGuard([&] { FCore.FIsTransferring = false; });
    QString newName;
    for (;;) {
        // Each round starts from the present display name, not from the text that was refused.
        newName = display;
        window.Dialogs().inputQuery(_("Rename file"), _("Please enter new name"), newName, QChar());
        // An empty name ends the rename, and so does the present name in either its display or its
        // server form, since nothing would change.
        if (newName.isEmpty() || newName == display || newName == name)
            return;
        if (const QString refused = refusedNewName(newName); !refused.isEmpty()) {
            showError(FCore, refused, QString());
            continue;
        }
        bool exists = false;
        // The lock ends with this statement, so it is not held while an error box or the next
        // question is open.
        if (const auto lock = FCore.LockCommand(); lock.owns_lock())
            exists = RemotePathExists(FCore.ftp(), session::JoinRemoteDir(FCore, newName));
        // Must be tested before exists is used: without the lock exists is still false, and the
        // name would pass as free without having been looked up.
        if (action.Refused())
            return;
        if (!exists)
            break;
        showError(FCore, _("A file with the name \"%s\" already exists, please choose another name."), newName);
    }
    RenameRemoteFile(FCore, session::JoinRemoteDir(FCore, name), session::JoinRemoteDir(FCore, newName));
    FListing.AcRefreshDirExecute();
    window.ShowDefaultCursor();
}

void FileOperations::miNewDirectoryClick()
{
    // The quota is checked before the question, so that no name is typed in vain.
    if (CheckQuotaExceeded(FCore))
        return;
    session::SessionWindow& window = FCore.Window();
    QString name;
    for (;;) {
        name.clear();
        if (!window.Dialogs().inputQuery(_("Make new directory"), _("Please enter the directory name"), name, QChar())
            || name.isEmpty())
            return;
        // A slash is refused and the question comes again with an empty field; only an empty name
        // or a cancelled box leaves without a folder.
        if (!name.contains(QLatin1Char('/')))
            break;
        showError(FCore, _("Filename can't contain a slash (/)."), QString());
    }
    const session::Session::UserAction action(FCore);
    MakeHomeFolder(FCore, FCore.ftp(), name);
    FListing.AcRefreshDirExecute();
    window.ShowDefaultCursor();
}

void FileOperations::acCalcFolderSizeExecute()
{
    const session::TFileFoundList entries = Entries();
    if (entries.size() != 1 || !IsFolderItem(entries.front()))
        return;
    const QString name = entries.front().Name();
    const QString shown = session::ToDisplayNames(FCore, name, true);
    session::SessionWindow& window = FCore.Window();
    const session::Session::UserAction action(FCore);
    window.ShowBusyCursor();
    qint64 size = -1;
    const bool sized = FCore.GetDirSize(name, size);
    window.ShowDefaultCursor();
    // The session has already told the user about a busy connection; the failure box below would
    // be a second message for the same cause.
    if (action.Refused())
        return;
    // The lock is free again: the keep-alive may use the connection while the user reads the box.
    if (sized)
        ask(FCore, Format(_("The size of \"%s\" is %s."), { shown, FormatByteSize(size) }), MsgDlgType::Information,
            { MsgDlgBtn::OK });
    else
        showError(
            FCore, _("Failed calculating the size of \"%s\". Please contact support if the problem persists."), shown);
}

void FileOperations::miSelectAllClick()
{
    QItemSelection all;
    for (int row = 0; row < FModel.rowCount(); ++row) {
        const QString& name = FModel.Row(row).Entry.Name();
        // Each range runs from the first to the last column, because selectedRows in RowsToActOn
        // returns only rows selected in all their columns. With ".." in row 0 and three files,
        // rows 1 to 3 are selected.
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            all.select(FModel.index(row, 0), FModel.index(row, FModel.columnCount() - 1));
    }
    // One call replaces the old selection, which also drops a ".." selected before; an empty list
    // ends with nothing selected.
    FSelection.select(all, QItemSelectionModel::ClearAndSelect);
}

} // namespace client
