#pragma once

#include "player/PlayerControl.h"

#include <memory>

namespace client {

// The player until its window exists: it keeps the playlist it is given and is never on show, so a playlist handed
// over is not lost and the next one made for enqueueing starts anew. Main thread.
class StandInPlayer : public player::PlayerControl
{
public:
    StandInPlayer();

    bool IsVisible() const override { return false; }
    bool IsInNotificationArea() const override { return false; }
    std::shared_ptr<TLxPlaylist> GetPlaylist() override { return FPlaylist; }
    void SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist, bool Playing) override;
    void PlayCurrentTrack() override { }
    void LoadFromServer() override { }
    void Show() override { }

private:
    std::shared_ptr<TLxPlaylist> FPlaylist;
};

} // namespace client
