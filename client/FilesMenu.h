#pragma once

#include <QString>

#include <vector>

namespace session {
class Session;
}

namespace client {

// The items of the file list's popup menu, in the menu's order (the separators left out).
enum FilesMenuItem : quint8 {
    fmOpen,
    // Open with... (AcOpenWith): the program chosen by the user.
    fmOpenWith,
    fmDownload,
    fmStreamFile,
    fmEnqueue,
    fmMailFilesTo,
    fmSharing,
    fmWebAccess,
    fmDropboxSettings,
    fmSendSharingInfo,
    fmCalcFolderSize,
    fmUpload,
    fmUploadFolder,
    fmRefreshDir,
    fmNewDirectory,
    fmCut,
    fmCopy,
    fmPaste,
    fmSelectAll,
    fmDelete,
    fmRename,
    FilesMenuItemCount
};

// What the menu's decision knows of one selected row.
struct FilesMenuRow
{
    QString Name;
    bool IsFolder = false;
    // A shared folder, a group folder, a special folder of the home folder, or an entry with web access.
    bool Shared = false;
    bool Group = false;
    bool Special = false;
    bool WebLink = false;
};

// Everything the popup menu is decided from, as plain values: a decision never looks at the window, the session
// or the clipboard itself, so that each popup starts from nothing but these.
struct FilesMenuInput
{
    // The selected rows in row order; the ".." row is among them when it is selected (known by its entry name, not
    // by its caption, which a folder may share).
    std::vector<FilesMenuRow> Selected;
    // Rows in the list, ".." included.
    int RowCount = 0;
    bool Connected = false;
    bool CanWrite = false;
    bool CopyDenied = false;
    // A login with the account's secondary password.
    bool SecondaryLogin = false;
    // The active view is the file list, or the web files; and in the web files, whether the main connection is in
    // the web files folder itself.
    bool FilesView = true;
    bool WebFilesView = false;
    bool InWebFilesFolder = false;
    // The clipboard holds something a paste takes (files or server entries), and whether those are entries cut in
    // another window (which only that window may paste).
    bool ClipboardPasteable = false;
    bool CutOwnedElsewhere = false;
    // The player window is shown or sits in the notification area.
    bool PlayerShown = false;
};

struct FilesMenuItemState
{
    bool Visible = true;
    bool Enabled = false;
    bool Default = false;
};

// The refresh item's Enabled is not decided here: it keeps the state of the refresh action it stands for.
struct FilesMenuState
{
    FilesMenuItemState Items[FilesMenuItemCount];
    // "Sharing..." for a shared folder, else "Share...".
    bool SharingCaptionShared = false;

    const FilesMenuItemState& operator[](FilesMenuItem Item) const { return Items[Item]; }
    FilesMenuItemState& operator[](FilesMenuItem Item) { return Items[Item]; }
};

// The popup menu's items for Input: which are visible, enabled and the default, and the sharing item's caption.
FilesMenuState DecideFilesMenu(const FilesMenuInput& Input);

// The menu's knowledge of Name in the folder on show (shared, group, special, web link).
FilesMenuRow FilesMenuRowOf(const session::Session& Core, const QString& Name, bool IsFolder);

} // namespace client
