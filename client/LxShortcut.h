#pragma once

#include "session/ListedFiles.h"

#include <QString>

namespace session {
class Session;
}

// Desktop shortcut files: a small ini file ("*.nsc") naming the account's user, one file and the folder that holds
// it, which a file manager opens with "Orvan /open <file>". Section "shortcut", keys "username", "filename" and
// "path"; the path is the folder in server form relative to the home folder ("_mymusic_/sub", '' for the home
// folder itself). Written in UTF-8, read as UTF-8 when valid and else as Windows-1252 (files written on Windows).
// The unit's own messages are plain (not translated), through the installed DialogService. Main thread.

// The user's folder of a shell folder number, ending with "/": 0 the desktop, 4 the documents, 5 and 16 the data
// folder, 19 the temporary folder; '' for the numbers that name a folder this system does not have, and when the
// user has no such folder.
QString GetShellFolder(int Index);

// Writes the shortcut FileName (replacing a file of that name) naming UserName, ItemName and Path. A failure shows
// "Error creating \"<FileName>\"!" and gives false.
bool WriteShortcutFile(const QString& FileName, const QString& UserName, const QString& ItemName, const QString& Path);

namespace client {

// The two calls that a login from a shortcut makes; client::ClientApp is the one implementation,
// tests put the login and the views' road behind a fake.
class ShortcutWindow
{
public:
    virtual ~ShortcutWindow() = default;

    // Logs UserName in on both connections; false (with Reason) when that failed, which in open mode also closes
    // the window.
    virtual bool Login(const QString& UserName, const QString& Password, quint8& Reason) = 0;
    // Opens FileName of the server folder Folder in its program, while logged in; ShowFolder: the file list shows
    // that folder.
    virtual void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder) = 0;
};

// The folder of a shortcut's "path" as OpenFileAt takes it: "/" followed by the path, below the home folder, with a
// first segment that is a special folder's caption ("My Music") in its server name ("_mymusic_"); empty and "."
// segments dropped, so "" and "/" give "/", the home folder. Empty for a path with a ".." segment: the folder must
// stay one of the account's, and a shortcut written by the client never climbs.
QString shortcutOpenFolder(const QString& Path);

// The "path" a shortcut writes for a file in RemoteDir: RemoteDir after HomeDir, without its leading "/" ('' for
// the home folder itself); a folder outside the home folder without its leading "/".
QString shortcutPath(const QString& HomeDir, const QString& RemoteDir);

// A name a shortcut may carry: not empty, not "." or "..", without "/", so that "<desktop>/<name>.nsc" stays in the
// desktop folder and the name cannot leave the folder it is opened in.
bool isShortcutName(const QString& Name);

// Whether the file list offers "Create desktop shortcut": in the file list view (2), with exactly one selected row
// (".." counted), a plain file with a name isShortcutName takes.
bool DesktopShortcutEnabled(quint8 ActiveView, const session::TFileFoundList& SelectedRows);

// The action: writes "<desktop>/<Entry's name>.nsc" for the file Entry of the folder on show, the desktop folder
// made first when missing. The written file's path, or '' when nothing was written (the failure was shown).
QString AcDesktopShortcutExecute(session::Session& Core, const QString& UserName, const TFileFoundData& Entry);

} // namespace client

// Logs in from the shortcut FileName and opens its file: asks for the password of its user (caption the file's
// name), logs in through Window and opens the file there with the file list showing its folder. False when the
// file is missing or unreadable (shown once), names no usable user or file, or no password was given; true once
// the open was started, also when the login failed (only traced: the window's login reports it).
bool LoginFromShortcut(client::ShortcutWindow& Window, const QString& FileName);
