/*
 * Works out which popup menu items are visible, enabled and the default from plain input values,
 * and builds the rows for that input from checks on the session. The decision runs in passes that
 * build on each other: the selection sets some visibility, a live connection grants the commands,
 * then several items become visible according to whether they ended up enabled. The overrides for
 * several rows and for the web files come last, because the connection pass would otherwise set
 * those items again.
 */
#include "client/FilesMenu.h"

#include "session/ListedFiles.h"
#include "session/ServerNames.h"

#include <algorithm>

namespace client {

namespace {

// Moves both flags together and leaves Default as it was.
void setShown(FilesMenuItemState& Item, bool On)
{
    Item.Visible = On;
    Item.Enabled = On;
}

} // namespace

FilesMenuState DecideFilesMenu(const FilesMenuInput& Input)
{
    FilesMenuState s;
    const size_t count = Input.Selected.size();
    const bool none = count == 0;
    const bool some = count > 0;
    const bool one = count == 1;
    const bool many = count > 1;
    const bool up = one && Input.Selected.front().Name == QLatin1String("..");
    const bool folder = one && Input.Selected.front().IsFolder;
    // With no row or several rows this is an empty row whose flags are all false, so the tests on
    // it below need no check of the count.
    const FilesMenuRow single = one ? Input.Selected.front() : FilesMenuRow {};

    s[fmWebAccess].Visible = one && !up;
    s[fmSharing].Visible = folder && !up;
    s[fmRefreshDir].Visible = none;
    setShown(s[fmDropboxSettings], single.Name == QLatin1String("_mydropbox_"));

    // Enabled starts out false, so without a connection, or with ".." as the only selected row,
    // the commands granted in this block stay disabled.
    if (Input.Connected && !up) {
        const bool canRead = !Input.CopyDenied;
        const bool canWrite = Input.CanWrite;
        s[fmOpen].Enabled = canRead || folder;
        s[fmRename].Visible = one;
        s[fmRename].Enabled = one && canWrite;
        s[fmDelete].Enabled = some && canWrite;
        s[fmCut].Enabled = some && canWrite;
        s[fmCopy].Enabled = some && canRead;
        s[fmDownload].Enabled = canRead;
        s[fmDownload].Visible = some && canRead;
        s[fmCalcFolderSize].Enabled = folder;
        for (FilesMenuItem item : { fmUpload, fmUploadFolder, fmNewDirectory })
            s[item].Enabled = canWrite;
        s[fmUpload].Visible = canWrite;
        s[fmNewDirectory].Visible = canWrite;
        // Cut entries move by rename within one account and one window: only the window that cut them pastes them.
        s[fmPaste].Enabled = canWrite && Input.ClipboardPasteable && !Input.CutOwnedElsewhere;
        // RowCount includes "..", so a folder that shows nothing else counts 1 and has nothing to
        // select.
        s[fmSelectAll].Enabled = Input.RowCount > 1;

        if (some) {
            if (!Input.SecondaryLogin) {
                s[fmMailFilesTo].Enabled = std::none_of(
                    Input.Selected.begin(), Input.Selected.end(), [](const FilesMenuRow& Row) { return Row.IsFolder; });
                s[fmSendSharingInfo].Enabled = folder && single.Shared;
            }
            for (const FilesMenuRow& row : Input.Selected) {
                if (session::IsMp3(row.Name) || row.IsFolder) {
                    s[fmStreamFile].Enabled = true;
                    if (!row.IsFolder)
                        s[fmStreamFile].Default = true;
                }
                // One such entry blocks cut, delete and rename for the whole selection. This has
                // to follow the lines above that enable them from canWrite.
                if (row.Shared || row.Group || row.Special || row.WebLink) {
                    s[fmCut].Enabled = false;
                    s[fmDelete].Enabled = false;
                    s[fmRename].Enabled = false;
                }
            }
            s[fmWebAccess].Enabled = !Input.SecondaryLogin && !single.Group;
            if (Input.WebFilesView && !Input.InWebFilesFolder)
                setShown(s[fmWebAccess], false);
            s[fmSharing].Enabled = Input.FilesView && folder && !single.Group && !Input.SecondaryLogin;
            s.SharingCaptionShared = single.Shared;
        }
    }

    // From here on visibility is copied from the final Enabled flags, so a rule that changes one
    // of those flags belongs above this line.
    s[fmStreamFile].Visible = s[fmStreamFile].Enabled;
    s[fmEnqueue].Visible = s[fmStreamFile].Visible && Input.PlayerShown;
    s[fmEnqueue].Enabled = s[fmEnqueue].Visible;
    s[fmOpen].Visible = one;
    // At most one of the two is the default: a single MP3 file on a live connection makes
    // streaming the default, while a single folder can be streamed but keeps Open.
    s[fmOpen].Default = one && !s[fmStreamFile].Default;
    // A program is chosen for a file; a folder opens in the list.
    s[fmOpenWith].Visible = one && !folder;
    s[fmOpenWith].Enabled = s[fmOpenWith].Visible && s[fmOpen].Enabled;
    s[fmMailFilesTo].Visible = s[fmMailFilesTo].Enabled;
    s[fmSendSharingInfo].Visible = s[fmSendSharingInfo].Enabled && !Input.SecondaryLogin;
    s[fmDelete].Visible = some;
    s[fmCut].Visible = some;
    s[fmCopy].Visible = s[fmCopy].Enabled;
    s[fmCalcFolderSize].Visible = s[fmCalcFolderSize].Enabled;

    if (many) {
        s[fmNewDirectory].Enabled = false;
        s[fmRename].Enabled = false;
        s[fmSharing].Enabled = false;
    }
    if (Input.WebFilesView) {
        for (FilesMenuItem item : { fmUpload, fmUploadFolder, fmNewDirectory, fmPaste })
            setShown(s[item], false);
    }
    return s;
}

FilesMenuRow FilesMenuRowOf(const session::Session& Core, const QString& Name, bool IsFolder)
{
    // The values fill FilesMenuRow by position. The last four are all bool, so a changed order of
    // the fields would still compile and mix up the flags.
    return { Name, IsFolder, session::IsSharedFolder(Core, Name), session::IsGroupFolder(Core, Name),
        session::IsSpecialFolderHere(Core, Name), session::HasWebLink(Core, Name) };
}

} // namespace client
