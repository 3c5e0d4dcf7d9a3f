/*
 * Keeps the playlist pointer non-null: it starts on a new playlist, and a null handover changes
 * nothing.
 */
#include "client/StandInPlayer.h"

#include "player/LxPlaylist.h"

#include <utility>

namespace client {

StandInPlayer::StandInPlayer()
    : FPlaylist(std::make_shared<TLxPlaylist>())
{
}

void StandInPlayer::SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist, bool Playing)
{
    Q_UNUSED(Playing);
    if (Playlist)
        FPlaylist = std::move(Playlist);
}

} // namespace client
