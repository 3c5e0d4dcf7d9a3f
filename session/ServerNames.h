#pragma once

#include <QString>
#include <QStringList>

// How server names and paths are shown to the user, and the tests that tell the account's own folders
// from plain entries. The display forms are for showing only: no command to the server may carry one
// where a server name is meant. Main thread (they read the session's state).

namespace session {

class Session;

// Server names in Path replaced by display names: ".." alone by "Up one directory"; with Force or while
// the home folder is on show also the shared-folder name, the first "Inbox" in any case, the special
// folders and "._mywebfiles_", wherever they occur. "" and "/" stay as they are.
QString ToDisplayNames(const Session& Core, const QString& Path, bool Force);
// The server name of the special folder whose caption (of Captions, in the order of Session::SpecialFolderCaptions)
// is Name; Name itself when it is none of them.
QString SpecialFolderOfCaption(const QStringList& Captions, const QString& Name);
// ServerPath after the home folder, with display names and doubled "/" collapsed: "My Music/song.mp3". A path
// outside the home folder keeps all its segments.
QString GetDisplayPath(const Session& Core, const QString& ServerPath);
// The last segment of GetDisplayPath.
QString GetDisplayName(const Session& Core, const QString& ServerPath);
// GetDisplayPath after the folder on show (the server form as stored); GetDisplayName when that leaves
// nothing; without a leading "/".
QString GetRelativeDisplayPath(const Session& Core, const QString& ServerPath);
// ServerPath with only its last segment in display form.
QString DisplayLastSegment(const Session& Core, const QString& ServerPath);
// Path after Base (both with the shared-folder name shown, matched in any case); the last segment of
// Base when that leaves nothing; without a leading "/".
QString RelativeServerPath(const QString& Path, const QString& Base);
// The part of ServerPath after the home folder split at its last "/": Folder before it, Name after it.
// Both empty for a path outside the home folder.
void SplitHomePath(const Session& Core, const QString& ServerPath, QString& Name, QString& Folder);
// The folder on show + "/" + Name.
QString JoinRemoteDir(const Session& Core, const QString& Name);

bool IsGroupFolder(const Session& Core, const QString& Name);
bool IsSharedFolder(const Session& Core, const QString& Name);
// A special folder, and the home folder is on show.
bool IsSpecialFolderHere(const Session& Core, const QString& Name);
// The entry Name of the folder on show has web access.
bool HasWebLink(const Session& Core, const QString& Name);
// None of the four above: an entry the user may treat like any other.
bool IsOrdinaryEntry(const Session& Core, const QString& Name);

} // namespace session
