#pragma once

#include "session/ListedFiles.h"

#include <QString>
#include <QStringList>

namespace player {
class PlayerControl;
}

namespace session {
class Session;
}

namespace client {

// Turns what the user picks (rows of the file list, a search hit, an opened ".mp3" file) into a playlist for the
// player, and opens the player. Window free: the cursor and the status text go through the session's window, the
// MP3 lists of folders come from the session's services. Main thread.
class PlayerGlue
{
public:
    // Without a player until SetPlayer: the main window makes its player after the session.
    explicit PlayerGlue(session::Session& Core);
    PlayerGlue(session::Session& Core, player::PlayerControl& Player);

    // The player that gets the playlists from now on; null: none (the window that held it is going).
    void SetPlayer(player::PlayerControl* Player) { FPlayer = Player; }
    void SetPlayer(player::PlayerControl& Player) { FPlayer = &Player; }
    player::PlayerControl* Player() const { return FPlayer; }

    // The Selected entries of the folder on show as a playlist: a folder gives its MP3 files and sub-folders, a
    // file itself. Played at once, or added to the player's list with Enqueue.
    void StreamSelection(const session::TFileFoundList& Selected, bool Enqueue);
    // Names of the server folder Folder ("?Dir" marking a folder) as a playlist: the folders and ".mp3" files
    // become its tracks, the rest is skipped. Nothing without a player, when the account is over its quota or no
    // track results. With Enqueue and the player on show or in the notification area the tracks go at the end of
    // the list it plays (its current track and played marks kept), else into a new one; without Enqueue they play
    // at once, the player shown.
    void PlayFiles(const QStringList& Names, const QString& Folder, bool Enqueue);
    // One file of Folder played at once.
    void PlayFile(const QString& Name, const QString& Folder) { PlayFiles({ Name }, Folder, false); }
    // Shows the player (nothing without one). Tag 0 (the user asked for it) with the player neither on show nor in the
    // notification area: it first loads the playlist saved on the server and plays its current track.
    void acPlayerExecute(int Tag = 0);

private:
    session::Session& FCore;
    player::PlayerControl* FPlayer = nullptr;
};

} // namespace client
