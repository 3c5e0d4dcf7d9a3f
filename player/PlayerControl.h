#pragma once

#include <memory>

class TLxPlaylist;

namespace player {

// What the main window asks of the player: whether it is on show, its playlist (shared, so the player keeps the
// current track and the played marks of the list it plays), a new playlist to play or only to keep, and the start
// from the playlist saved on the server. The player window implements it; until it exists the client's stand-in
// does. Main thread.
class PlayerControl
{
public:
    virtual ~PlayerControl() = default;

    // The player window is on show.
    virtual bool IsVisible() const = 0;
    // The player is hidden into the notification area (it still plays).
    virtual bool IsInNotificationArea() const = 0;
    // The playlist the player holds; never null.
    virtual std::shared_ptr<TLxPlaylist> GetPlaylist() = 0;
    // Makes Playlist the player's list, playing it from its current track when Playing is set, else only kept.
    virtual void SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist, bool Playing) = 0;
    // Starts the current track of the player's list.
    virtual void PlayCurrentTrack() = 0;
    // Replaces the player's list with the one saved on the server.
    virtual void LoadFromServer() = 0;
    // Shows the player window.
    virtual void Show() = 0;
};

} // namespace player
