#pragma once

#include <functional>

class TLxPlaylist;

namespace player {

// The player's repeat modes.
enum RepeatMode : int { rmOff = 0, rmAll = 1, rmTrack = 2 };

// Draws an index uniformly from 0 .. Bound - 1 (Bound is at least 1).
using RandomIndex = std::function<int(int Bound)>;

// The process's random source as a RandomIndex.
RandomIndex SystemRandomIndex();

// Which track plays after the current one: the current one again with repeat track, a random unplayed one with
// shuffle, else the following one, at the end of the list the first one with repeat all. -1 means stop: nothing
// follows, the list is empty, or the track to repeat is no longer in the list.
int NextTrackIndex(TLxPlaylist& Playlist, int Repeat, bool Shuffle, const RandomIndex& Random);
// The track before the current one; the first one stays first. -1 with shuffle (no way back) and for an empty list.
int PrevTrackIndex(const TLxPlaylist& Playlist, bool Shuffle);
// One of the unplayed tracks, each with the same chance. When every track has been played: with repeat all the
// played marks are cleared and any track may come; otherwise -1. -1 for an empty list.
int RandomTrackIndex(TLxPlaylist& Playlist, int Repeat, const RandomIndex& Random);

} // namespace player
