#pragma once

#include "session/ListedFiles.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace platform::clipboard {
class Clipboard;
class ClipboardOwner;
} // namespace platform::clipboard

namespace client {

class FileListing;
class FileListModel;
class MainSession;

// What shows that a paste copies on the server: the copy window with its status line, shown while the copies run
// and closed at their end. The window's copy window is the one implementation. Main thread.
class ServerCopyProgress
{
public:
    virtual ~ServerCopyProgress() = default;
    // Shows the window, if it is not shown, with Text as its status line.
    virtual void ShowCopyStatus(const QString& Text) = 0;
    virtual void CloseCopyStatus() = 0;
};

// Copy, cut and paste of server entries through the clipboard, within one window and between windows (also of
// other accounts): copy puts the entries' copy text on the clipboard and into "copy.dat"; cut marks the entries and
// puts their cut text on the clipboard; paste copies copied entries on the server ("SITE CPFR" / "SITE CPTO"), moves
// cut entries by rename (only in the window that cut them) and queues files copied in a file manager as uploads, one
// per local folder. A window whose copied entries were pasted elsewhere is told so on its owner's channel and lists
// its folder again.
//
// The clipboard texts and dropped payloads are outside input (see ParseClipboardText). A paste names in one error box
// what it did not do: entries copied or moved into themselves, and those whose copy or rename failed.
//
// Main thread. The routines send their commands through the session's locked routines and let events run.
class ServerClipboard
{
public:
    // Listing lists the folder on show into Model after a paste. Owner is the window's part in Clipboard; its
    // cutPasted() runs WMCutPasted while this object lives.
    ServerClipboard(MainSession& Main, FileListing& Listing, FileListModel& Model,
        platform::clipboard::Clipboard& Clipboard, platform::clipboard::ClipboardOwner& Owner);
    ~ServerClipboard();

    ServerClipboard(const ServerClipboard&) = delete;
    ServerClipboard& operator=(const ServerClipboard&) = delete;

    // Copy: Entries (of the folder on show) go to the clipboard under the copy format and into "copy.dat"; the cut
    // marks go.
    void miCopyClick(const session::TFileFoundList& Entries);
    // Cut: Entries are marked cut (their rows ghosted) and go to the clipboard under the cut format.
    void miCutClick(const session::TFileFoundList& Entries);
    // Paste into the folder on show, unless the account is full: file-manager files, copied entries and this window's
    // cut entries, in the clipboard's order. A paste that handled something empties the clipboard and the cut marks,
    // tells the window that copied the entries and lists the folder again. Another window's cut entries, and a
    // clipboard without anything to paste, are left alone.
    void miPasteClick();
    // Another window pasted this window's entries: the cut marks go and the folder is listed again.
    void WMCutPasted();

    // A drop of Payload on the list, on Row (none: beside the rows): another window's copied entries (the copy format
    // with another window's owner id) are pasted into Row's folder, or into the folder on show for a file row or
    // beside the rows, and the list shows the folder on show again. False, and nothing done, for anything else,
    // which the caller handles as a drop of files.
    bool TryPasteFromOtherInstance(const QMimeData& Payload, const std::optional<TFileFoundData>& Row);
    // The paste of the copied entries in Payload (see TryPasteFromOtherInstance).
    void PasteFromCopyFile(const QMimeData& Payload, const std::optional<TFileFoundData>& Row);

    // Copies the server entry Source to Target (a folder to copy into, or the full new name): "SITE CPFR" then, on
    // 200, "SITE CPTO". A copy between accounts that the server refuses (451) says so in its own box, once per
    // paste. True when both were answered 200.
    bool ServerCopy(const QString& Source, const QString& Target);
    // The question whether to overwrite the server entry Name (shown by its display path), with "Yes to all" when
    // WithAll; the modal result.
    int AskOverwrite(const QString& Name, bool WithAll);

    // What the popup menu needs to offer Paste: something the clipboard holds can be pasted into the folder on show
    // (the folder is writable, and the clipboard holds files, copied entries or cut entries), and whether cut
    // entries there are another window's (which this window never pastes).
    struct PasteOffer
    {
        bool Pasteable = false;
        bool CutOwnedElsewhere = false;
    };
    PasteOffer PasteState() const;

    // The error box naming the entries (NotPasted) that a paste or a move did not put in place; none when empty.
    void ReportNotPasted(const QStringList& NotPasted);

    // Where the copies of a paste show; none: they show nowhere. Not owned.
    ServerCopyProgress* CopyProgress = nullptr;

private:
    // The steps of one paste into the folder on show; names of what was not pasted go into NotPasted.
    void PasteCopyText(const QString& Text, QStringList& NotPasted);
    void PasteCutText(const QString& Text, QStringList& NotPasted);
    void UploadDroppedFiles(const QStringList& LocalPaths);
    // A free name "Copy of <Name>", "Copy(2) of <Name>", ... in Folder; empty when none of the first 1000 is free.
    QString CopyName(const QString& Folder, const QString& Name);
    // The quota allows a paste.
    bool RoomToPaste();
    // The copy window's line for the Done-th of Count entries, Name.
    void showCopyStatus(const QString& Name, int Done, int Count);
    // The rows show the session's cut list.
    void ShowCutMarks();

    MainSession& FMain;
    FileListing& FListing;
    FileListModel& FModel;
    platform::clipboard::Clipboard& FClipboard;
    platform::clipboard::ClipboardOwner& FOwner;
    QMetaObject::Connection FCutPastedConnection;
    // The refusal of a copy between accounts was shown in the running paste.
    bool FDeniedShown = false;
    // The server refused the last ServerCopy as a copy between accounts.
    bool FLastCopyDenied = false;
};

} // namespace client
