/*
 * Decides by index which track of a playlist follows or precedes the current one. Repeat track
 * wins over shuffle, and shuffle over list order. The random draw is passed in by the caller.
 * Nothing here marks a track as played; the marks are read, and cleared when a draw with repeat
 * all finds them all set.
 */
#include "player/PlaylistOrder.h"

#include "player/LxPlaylist.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace player {

RandomIndex SystemRandomIndex()
{
    return [](int Bound) { return static_cast<int>(QRandomGenerator::global()->bounded(Bound)); };
}

int NextTrackIndex(TLxPlaylist& Playlist, int Repeat, bool Shuffle, const RandomIndex& Random)
{
    const int current = Playlist.CurrentTrack;
    if (Repeat == rmTrack)
        return current >= 0 && current < Playlist.Count() ? current : -1;
    if (Shuffle)
        return RandomTrackIndex(Playlist, Repeat, Random);
    // A removed current track (-1) continues with the first one.
    if (current < Playlist.Count() - 1)
        return current + 1;
    if (Repeat == rmAll && Playlist.Count() > 0)
        return 0;
    return -1;
}

int PrevTrackIndex(const TLxPlaylist& Playlist, bool Shuffle)
{
    // The empty case must leave here, since clamp would otherwise get the upper bound -1 below its
    // lower bound 0.
    if (Shuffle || Playlist.Count() == 0)
        return -1;
    // A current track beyond the list (a stale file) steps back onto its last track.
    return std::clamp(Playlist.CurrentTrack - 1, 0, Playlist.Count() - 1);
}

int RandomTrackIndex(TLxPlaylist& Playlist, int Repeat, const RandomIndex& Random)
{
    if (Playlist.Count() == 0)
        return -1;
    if (Playlist.AllPlayed()) {
        if (Repeat != rmAll)
            return -1;
        Playlist.ResetPlayed();
        return Random(Playlist.Count());
    }
    std::vector<int> unplayed;
    for (int i = 0; i < Playlist.Count(); ++i) {
        if (!Playlist.IsPlayed(i))
            unplayed.push_back(i);
    }
    // The draw is a position among the unplayed tracks: with tracks 1 and 4 left, a draw of 1
    // gives track 4.
    return unplayed[static_cast<size_t>(Random(static_cast<int>(unplayed.size())))];
}

} // namespace player
