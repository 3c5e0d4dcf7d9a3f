#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform::ini {
class IniFile;
}

namespace session {
class Session;
}

// One track of a playlist: the server path of its MP3 file and the tags the server read from it.
struct TLxPlaylistItem
{
    QString FileName; // server path: folder, "/", file name
    QString Artist;
    QString Title;
    QString Album;
    QString Year;
    int Duration = 0; // seconds; 0 when not known, -1 when the tag was no number
    bool HasBeenPlayed = false; // made current since the last reset (shuffle)

    // "m:ss" with the total minutes ("3:35", "62:05"); '' for a duration of 0 or less.
    QString DurationText() const;
    // "Artist - Title" when both are known, else the file's display name cut before its first ".mp3" (exact
    // case); with WithDuration and a known duration, " (m:ss)" after it.
    QString DisplayText(const session::Session& Core, bool WithDuration) const;

    // The item's seven keys in Section; missing keys give '', 0 and False.
    void LoadFromIni(const platform::ini::IniFile& Ini, const QString& Section);
    // False when the ini file refuses a value (a text with a line break).
    bool SaveToIni(platform::ini::IniFile& Ini, const QString& Section) const;

    // Takes the tags from the last line of a 200 reply to "SITE GETID3": the values after "title=",
    // "\&artist=", "\&album=", "\&year=" and "\&duration=", each up to the next backslash and trimmed.
    void ApplyId3Reply(const QString& Reply);
};

// The tracks to play in play order, the current one and which have been played. Main thread. The owner
// keeps it in a shared pointer: FetchTags waits for the server with events running, and the owner may
// replace the list meanwhile.
class TLxPlaylist
{
public:
    // Above this "Count" a playlist file is refused rather than making that many items.
    static constexpr int MaxFileCount = 100000;

    int Add(const TLxPlaylistItem& Item); // returns the new index
    int Count() const { return static_cast<int>(FItems.size()); }
    // A copy of the item; an empty item (and a trace) for an index outside the list, so that a stale index
    // never fails.
    TLxPlaylistItem GetItem(int Index) const;
    void Clear();

    // 0 for a new list; -1 after the current item was removed; may lie beyond the list after a load.
    int CurrentTrack = 0;
    // Makes the item current and marks it played; an index outside the list changes nothing.
    void SetCurrentTrack(int Index);
    bool AllPlayed() const; // True for an empty list
    void ResetPlayed();
    bool IsPlayed(int Index) const;
    QString CurrentTrackText(const session::Session& Core) const;
    int CurrentDuration() const;
    // DisplayText with the duration of every item, in order.
    QStringList DisplayTexts(const session::Session& Core) const;
    // An index outside the list is traced and changes nothing. The current track stays the same track; removing
    // it makes CurrentTrack -1.
    void RemoveItem(int Index);

    // Writes the whole playlist file, in Windows-1252 when every text has a place in it (the server's own form),
    // else in UTF-8 with a byte order mark, so that every name comes back exactly as it was. False, with nothing
    // written, when a text cannot be stored or the file cannot be written.
    bool SaveToFile(const QString& FileName) const;
    // Replaces the list with the file's: UTF-8 after a byte order mark, else Windows-1252 (never guessed, since a
    // Windows-1252 name can also be valid UTF-8). False when the file cannot be read or its "Count" is above
    // MaxFileCount (the list is then empty); a negative "Count" loads no item.
    bool LoadFromFile(const QString& FileName);

    // Asks the server for the tags of every item, one "SITE GETID3" each under the session's command lock.
    // Stops when the playlist goes away meanwhile (its owner replaced it); items removed meanwhile are skipped
    // or, when already asked for, get their tags without touching the list.
    static void FetchTags(session::Session& Core, const std::weak_ptr<TLxPlaylist>& Playlist);

private:
    // Shared with FetchTags, which may still hold an item that was removed while its reply was awaited.
    std::vector<std::shared_ptr<TLxPlaylistItem>> FItems;
};
