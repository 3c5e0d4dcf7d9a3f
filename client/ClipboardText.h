#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The texts that carry server entries between client windows: under the copy and cut clipboard formats, in a
// dropped payload and in "copy.dat". One line per entry, the entry's full server path, "=" and "D" (folder) or "F"
// (file; a cut entry is always "F"), and one line "basedir=" + the folder the entries come from; lines end with
// CR LF. Pure functions, any thread.

namespace client {

// One entry that a text names: its full server path and whether it is a folder.
struct ClipboardEntry
{
    QString Path;
    bool IsFolder = false;

    bool operator==(const ClipboardEntry&) const = default;
};

// The copy text of the entries Names of the folder BaseDir, each with its folder flag: every line (the "basedir=" one
// too) sorted without regard to case, in the user's locale. Paths have every "//" collapsed.
QString CopyText(const QString& BaseDir, const std::vector<ClipboardEntry>& Names);
// The cut text: "basedir=" + BaseDir first, then the entries in the given order, all marked "=F".
QString CutText(const QString& BaseDir, const QStringList& Paths);
// The full server path of the entry Name of the folder BaseDir, every "//" collapsed.
QString EntryPath(const QString& BaseDir, const QString& Name);

// What a text from outside names, ready to paste: the folder the entries came from and the entries in the text's
// order. A text is outside input: a line splits at its last "=", so names holding "=" survive; only the first
// "basedir=" line counts; an entry whose path is not directly below that folder, holds a "." or ".." segment, or
// whose mark is neither "D" nor "F" is left out, as are empty and unreadable lines. Without a usable "basedir="
// line nothing is named.
struct ClipboardContent
{
    QString BaseDir;
    std::vector<ClipboardEntry> Entries;
};
ClipboardContent ParseClipboardText(const QString& Text);

// Writes Text into Folder + "/copy.dat" as UTF-8, replacing the old file at once (no reader sees half a file).
// False when it could not be written.
bool SaveCopyFile(const QString& Folder, const QString& Text);

} // namespace client
