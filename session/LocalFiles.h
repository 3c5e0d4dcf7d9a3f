#pragma once

#include <QString>
#include <QStringList>

// Routines for local files and paths that the transfer engine, the save-back and the main window share.
// Local paths use "/". Plain functions without state, safe from any thread (IsFileNotInUse see there).

namespace session {

// True when the file can be opened for reading and no process has it open for writing. Linux has no share
// modes, so a read lease stands in for "open denying others write": the kernel refuses it while any process
// (this one included) holds the file open for writing. Where no lease can be taken (a file the user does not
// own, a file system without leases, a special file) the file counts as not in use. False for a missing file
// or one that cannot be opened for reading.
bool IsFileNotInUse(const QString& LocalPath);

// The size of exactly that path (a symbolic link is followed); 0 when it is missing or no regular file.
qint64 LocalFileSize(const QString& LocalPath);

// Creates the folder and every missing parent; an empty path traces "CreateDirectory: LocalPath is empty!"
// and fails, a failure traces "Couldn't create local directory "<path>"!". True when the folder exists.
bool ForceLocalDirectory(const QString& LocalPath);

// Deletes the file (a symbolic link itself, never its target); false for a folder or a failure.
bool DeleteLocalFile(const QString& LocalPath);

// A name from a listing that must never become a local name: empty, ".", "..", or holding "/" or NUL, it would
// leave the folder it is meant for.
bool IsUnsafeListedName(const QString& Name);

// Folder + "/" + Name, without doubling a "/" that ends Folder; Name alone when Folder is empty.
QString JoinLocalPath(const QString& Name, const QString& Folder);
// The same for server paths.
QString JoinRemotePath(const QString& Name, const QString& Folder);

// Each line reduced to what follows its last "/".
QStringList ExtractFileNames(const QStringList& List);

// The entries of Folder (files, folders, hidden and special entries alike), without "." and "..", in the
// order the file system gives them; each joined to Folder when FullPaths, else the bare name. Symbolic links
// are listed as entries and never followed. Empty for a missing or unreadable folder.
QStringList ListLocalFolder(const QString& Folder, bool FullPaths);

} // namespace session
