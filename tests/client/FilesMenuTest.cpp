/*
 * Checks which items the file list's popup menu offers for a given selection, folder, clipboard
 * and view. Each input starts from one writable folder and changes a few fields, so a differing
 * result can be traced to them. DecideFilesMenu turns the input into a state per item, and the
 * tests read that state without a window or a server. The first test goes through a table of
 * offered and refused items; the second looks at the sharing caption, the default item and
 * visibility by itself.
 */
#include "client/FilesMenu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// The popup menu's decision by table: each case names the items it expects visible and enabled; every other item
// of the list of interest must be hidden or disabled.

namespace {

using namespace client;

// A row for a plain file; its other marks, such as Shared or WebLink, keep their defaults until a
// case sets them.
FilesMenuRow file(const char* Name)
{
    return { QString::fromUtf8(Name), false };
}

// The same for a folder. The name decides special treatment, as with ".." and "_mydropbox_" in the
// table.
FilesMenuRow folder(const char* Name)
{
    return { QString::fromUtf8(Name), true };
}

// A connected, writable folder of the file list with four rows.
FilesMenuInput writable(std::vector<FilesMenuRow> Selected)
{
    // Fields not set here keep the defaults of the input type. RowCount is fixed at 4 and does not
    // follow the number of selected rows, so a case about the list's length sets it itself.
    FilesMenuInput input;
    input.Selected = std::move(Selected);
    input.RowCount = 4;
    input.Connected = true;
    input.CanWrite = true;
    return input;
}

// An item counts as offered only when it is both visible and enabled; hidden and greyed out are
// the same to the table.
bool offered(const FilesMenuState& State, FilesMenuItem Item)
{
    return State[Item].Visible && State[Item].Enabled;
}

// An item in neither list is not checked, so a new rule for the menu needs its items named here to
// be covered.
struct Case
{
    const char* what;
    FilesMenuInput input;
    std::vector<FilesMenuItem> offered;
    std::vector<FilesMenuItem> notOffered;
};

TEST(FilesMenu, OffersWhatTheSelectionFolderClipboardAndViewAllow)
{
    // The inputs that need more than a selection are prepared first; the simple ones are written
    // straight into the table.
    FilesMenuInput shared = writable({ folder("Docs") });
    shared.Selected[0].Shared = true;
    FilesMenuInput readOnly = writable({ file("a.txt") });
    readOnly.CanWrite = false;
    // The clipboard is filled on purpose: Paste must be refused because the folder is read-only,
    // not because there is nothing to paste.
    readOnly.ClipboardPasteable = true;
    // Differs from the copied case below only in CutOwnedElsewhere, which alone turns Paste from
    // offered to refused.
    FilesMenuInput cutElsewhere = writable({});
    cutElsewhere.ClipboardPasteable = true;
    cutElsewhere.CutOwnedElsewhere = true;
    FilesMenuInput copied = writable({});
    copied.ClipboardPasteable = true;
    FilesMenuInput offline = writable({ file("a.txt") });
    offline.Connected = false;
    FilesMenuInput secondary = writable({ folder("Docs") });
    secondary.Selected[0].Shared = true;
    secondary.SecondaryLogin = true;
    FilesMenuInput secondaryFile = writable({ file("a.txt") });
    secondaryFile.SecondaryLogin = true;
    // The clipboard is filled here too, so that the missing Paste comes from the view.
    FilesMenuInput webFiles = writable({ file("a.txt") });
    webFiles.FilesView = false;
    webFiles.WebFilesView = true;
    webFiles.ClipboardPasteable = true;
    // Copied before InWebFilesFolder is set to true, so the pair differs only in that field, and
    // with it in whether web access is offered.
    FilesMenuInput webFilesBelow = webFiles;
    webFilesBelow.InWebFilesFolder = false;
    webFiles.InWebFilesFolder = true;
    // The mixed-case name also checks that the extension is matched without regard to case.
    FilesMenuInput song = writable({ file("song.MP3") });
    FilesMenuInput songWithPlayer = song;
    songWithPlayer.PlayerShown = true;
    FilesMenuInput copyDenied = writable({ file("a.txt") });
    copyDenied.CopyDenied = true;
    FilesMenuInput webLinked = writable({ file("a.txt") });
    webLinked.Selected[0].WebLink = true;
    FilesMenuInput special = writable({ folder("_mymusic_") });
    special.Selected[0].Special = true;
    FilesMenuInput group = writable({ folder("Team") });
    group.Selected[0].Group = true;
    // With four rows the same selection offers Select All; with a single row it does not.
    FilesMenuInput single = writable({ file("a.txt") });
    single.RowCount = 1;

    // The ".." row offers nothing even in a writable folder, while a folder merely named "Up one
    // directory" is an ordinary one: the decision goes by the name, not the caption. Three
    // selected files keep Delete and Copy but lose what needs a single entry, such as Rename and
    // Open.
    const std::vector<Case> cases = {
        { "empty space, nothing selected", writable({}), { fmUpload, fmUploadFolder, fmNewDirectory, fmSelectAll },
            { fmDelete, fmCut, fmCopy, fmRename, fmOpen, fmOpenWith, fmDownload, fmPaste, fmWebAccess, fmSharing,
                fmMailFilesTo } },
        { "the '..' row alone", writable({ folder("..") }), {},
            { fmOpen, fmOpenWith, fmDownload, fmUpload, fmUploadFolder, fmDelete, fmRename, fmPaste, fmNewDirectory,
                fmCopy, fmCut, fmSelectAll, fmMailFilesTo, fmWebAccess, fmSharing, fmCalcFolderSize, fmStreamFile } },
        { "a folder captioned like the '..' row", writable({ folder("Up one directory") }),
            { fmOpen, fmDownload, fmDelete, fmCut, fmCopy, fmRename, fmCalcFolderSize, fmSharing, fmWebAccess,
                fmStreamFile },
            { fmMailFilesTo, fmRefreshDir, fmOpenWith } },
        { "one plain file", writable({ file("a.txt") }),
            { fmOpen, fmOpenWith, fmDownload, fmMailFilesTo, fmWebAccess, fmDelete, fmCut, fmCopy, fmRename, fmUpload,
                fmNewDirectory, fmSelectAll },
            { fmSharing, fmCalcFolderSize, fmStreamFile, fmEnqueue, fmSendSharingInfo, fmRefreshDir, fmPaste,
                fmDropboxSettings } },
        { "a shared folder", shared, { fmSharing, fmSendSharingInfo, fmCopy, fmCalcFolderSize },
            { fmDelete, fmCut, fmRename, fmMailFilesTo } },
        { "three files", writable({ file("a"), file("b"), file("c") }), { fmDelete, fmCut, fmCopy, fmDownload },
            { fmRename, fmNewDirectory, fmSharing, fmOpen, fmOpenWith, fmWebAccess } },
        { "the postslot folder", writable({ folder("_mydropbox_") }), { fmDropboxSettings }, {} },
        { "a read-only folder", readOnly, { fmOpen, fmOpenWith, fmCopy, fmDownload },
            { fmDelete, fmCut, fmRename, fmUpload, fmUploadFolder, fmNewDirectory, fmPaste } },
        { "entries cut in another window", cutElsewhere, {}, { fmPaste } },
        { "entries copied in any window", copied, { fmPaste }, {} },
        { "no connection", offline, {},
            { fmOpen, fmOpenWith, fmDownload, fmUpload, fmDelete, fmRename, fmCopy, fmCut, fmPaste, fmSelectAll,
                fmMailFilesTo, fmWebAccess } },
        { "secondary password: no mail, sharing or web access", secondary, { fmCopy },
            { fmMailFilesTo, fmSendSharingInfo, fmSharing, fmWebAccess } },
        { "secondary password, a file", secondaryFile, { fmCopy, fmDelete }, { fmMailFilesTo, fmWebAccess } },
        { "web files view, in its folder", webFiles, { fmWebAccess, fmCopy },
            { fmUpload, fmUploadFolder, fmNewDirectory, fmPaste, fmSharing } },
        { "web files view, below its folder", webFilesBelow, { fmCopy }, { fmWebAccess } },
        { "an MP3 file, player hidden", song, { fmStreamFile, fmOpenWith }, { fmEnqueue } },
        { "an MP3 file, player shown", songWithPlayer, { fmStreamFile, fmEnqueue }, {} },
        { "a folder that forbids copying", copyDenied, { fmDelete }, { fmOpen, fmOpenWith, fmCopy, fmDownload } },
        { "an entry with web access", webLinked, { fmCopy, fmWebAccess }, { fmDelete, fmCut, fmRename } },
        { "a special folder of the home", special, { fmCopy, fmSharing }, { fmDelete, fmCut, fmRename } },
        { "a group folder", group, { fmCopy }, { fmDelete, fmCut, fmRename, fmSharing, fmWebAccess } },
        { "a list of one row", single, { fmCopy }, { fmSelectAll } },
    };
    // EXPECT lets the loop go on after a failure, so one run shows all wrong items. The message
    // gives the case and the item's number in the enumeration.
    for (const Case& c : cases) {
        const FilesMenuState state = DecideFilesMenu(c.input);
        for (FilesMenuItem item : c.offered)
            EXPECT_TRUE(offered(state, item)) << c.what << ": item " << int(item) << " not offered";
        for (FilesMenuItem item : c.notOffered)
            EXPECT_FALSE(offered(state, item)) << c.what << ": item " << int(item) << " offered";
    }
}

// Covers what the table cannot tell apart: the caption, the default mark, and hidden as against
// disabled.
TEST(FilesMenu, CaptionDefaultAndHiddenItems)
{
    FilesMenuInput shared = writable({ folder("Docs") });
    EXPECT_FALSE(DecideFilesMenu(shared).SharingCaptionShared);
    // The same input is decided twice, before and after the mark, so the caption can depend on
    // nothing else.
    shared.Selected[0].Shared = true;
    EXPECT_TRUE(DecideFilesMenu(shared).SharingCaptionShared);

    // Open is the default, unless an MP3 file makes streaming it.
    const FilesMenuState text = DecideFilesMenu(writable({ file("a.txt") }));
    // Both items are checked each time, because exactly one of the two may be the default.
    EXPECT_TRUE(text[fmOpen].Default);
    EXPECT_FALSE(text[fmStreamFile].Default);
    const FilesMenuState song = DecideFilesMenu(writable({ file("a.mp3") }));
    EXPECT_FALSE(song[fmOpen].Default);
    EXPECT_TRUE(song[fmStreamFile].Default);

    // Nothing selected: the items of a selection are hidden, not only disabled, so their keys do nothing.
    const FilesMenuState none = DecideFilesMenu(writable({}));
    // Refresh works the other way round from the selection's items: visible with nothing selected,
    // hidden once a file is.
    EXPECT_TRUE(none[fmRefreshDir].Visible);
    EXPECT_FALSE(DecideFilesMenu(writable({ file("a.txt") }))[fmRefreshDir].Visible);
    // Reads Visible directly, since offered() would also pass an item that is shown but disabled.
    for (FilesMenuItem item : { fmDelete, fmCut, fmCopy, fmOpen, fmRename, fmDownload })
        EXPECT_FALSE(none[item].Visible) << int(item);
}

} // namespace
