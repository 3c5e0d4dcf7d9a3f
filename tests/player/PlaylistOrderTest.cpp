/*
 * Checks how the next, previous and random track are picked, as index calculations on small lists
 * with no window, sound or server. A helper builds each list with a chosen current track and
 * played marks, and the random source is passed in as a function, so a test can fix, record, seed
 * or forbid the draw. A result of -1 means there is no track to go to. The cases in list order run
 * as tables; the shuffle tests look at which tracks may be drawn, what becomes of the played marks
 * and how even the draw is.
 */
#include "player/PlaylistOrder.h"
#include "player/LxPlaylist.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

// Which track comes next, before and at random, by the player's repeat mode and shuffle.

namespace {

using player::rmAll;
using player::rmOff;
using player::rmTrack;

// Count tracks, Current the current one, the tracks of Played marked.
TLxPlaylist playlist(int Count, int Current, const std::vector<int>& Played = {})
{
    TLxPlaylist list;
    for (int i = 0; i < Count; ++i) {
        TLxPlaylistItem item;
        item.FileName = QStringLiteral("/users/alice/%1.mp3").arg(i);
        list.Add(item);
    }
    // Written straight to the field, so a test can also set a value outside the list, such as -1
    // or 7.
    list.CurrentTrack = Current;
    for (const int index : Played) {
        // SetCurrentTrack sets the played mark but also moves the current track, so the wanted one
        // is remembered here and put back.
        const int current = list.CurrentTrack;
        list.SetCurrentTrack(index);
        list.CurrentTrack = current;
    }
    return list;
}

// A random source that must not be asked.
int noDraw(int)
{
    // ADD_FAILURE records the failure and runs on, so a value must still be returned.
    ADD_FAILURE() << "a draw where none belongs";
    return 0;
}

TEST(PlaylistOrderTest, NextTrackFollowsRepeatModeAndListEnd)
{
    struct Case
    {
        const char* what;
        int count;
        int current;
        int repeat;
        int expected;
    };
    const std::array cases {
        Case { "the following track", 3, 0, rmOff, 1 },
        Case { "the last track stops without repeat", 3, 2, rmOff, -1 },
        Case { "the last track goes to the first with repeat all", 3, 2, rmAll, 0 },
        Case { "repeat track keeps the current one", 3, 1, rmTrack, 1 },
        Case { "a removed current track continues with the first", 3, -1, rmOff, 0 },
        Case { "a current track beyond the list stops", 3, 7, rmOff, -1 },
        Case { "a current track beyond the list starts over with repeat all", 3, 7, rmAll, 0 },
        Case { "repeat track of a removed track stops", 3, -1, rmTrack, -1 },
        Case { "repeat track of a track beyond the list stops", 3, 3, rmTrack, -1 },
        Case { "an empty list stops", 0, 0, rmOff, -1 },
        Case { "an empty list stops with repeat all", 0, 0, rmAll, -1 },
        Case { "an empty list stops with repeat track", 0, 0, rmTrack, -1 },
        Case { "an emptied list stops with repeat all", 0, -1, rmAll, -1 },
    };
    for (const Case& c : cases) {
        TLxPlaylist list = playlist(c.count, c.current);
        // Without shuffle the random source must stay untouched, whatever the repeat mode.
        EXPECT_EQ(player::NextTrackIndex(list, c.repeat, false, noDraw), c.expected) << c.what;
    }
}

TEST(PlaylistOrderTest, PreviousTrackStopsAtTheFirstAndNeverWithShuffle)
{
    struct Case
    {
        const char* what;
        int count;
        int current;
        bool shuffle;
        int expected;
    };
    const std::array cases {
        Case { "the track before", 3, 2, false, 1 },
        Case { "the first track stays first", 3, 0, false, 0 },
        Case { "shuffle has no previous track", 3, 2, true, -1 },
        Case { "a removed current track goes to the first", 3, -1, false, 0 },
        Case { "a current track beyond the list goes to the last", 3, 9, false, 2 },
        Case { "an empty list has none", 0, 0, false, -1 },
        Case { "an empty list has none with shuffle", 0, 0, true, -1 },
    };
    for (const Case& c : cases) {
        const TLxPlaylist list = playlist(c.count, c.current);
        EXPECT_EQ(player::PrevTrackIndex(list, c.shuffle), c.expected) << c.what;
    }
}

TEST(PlaylistOrderTest, ShuffleDrawsOnlyUnplayedTracks)
{
    // Tracks 0, 2 and 4 are played: a draw of n among the unplayed gives the n-th of 1 and 3.
    TLxPlaylist list = playlist(5, 0, { 0, 2, 4 });
    std::vector<int> bounds;
    auto draws = [&bounds](int Bound) {
        bounds.push_back(Bound);
        return Bound - 1;
    };
    // Two tracks are unplayed, so the bound is 2 and the draw is 1, which counts from zero to the
    // second of them, track 3.
    EXPECT_EQ(player::NextTrackIndex(list, rmOff, true, draws), 3);
    EXPECT_EQ(player::RandomTrackIndex(list, rmAll, [](int) { return 0; }), 1);
    EXPECT_EQ(bounds, std::vector<int> { 2 });

    TLxPlaylist oneLeft = playlist(4, 0, { 0, 1, 3 });
    EXPECT_EQ(player::RandomTrackIndex(oneLeft, rmOff, [](int) { return 0; }), 2);
    // Repeat track wins over shuffle.
    EXPECT_EQ(player::NextTrackIndex(oneLeft, rmTrack, true, noDraw), 0);
}

TEST(PlaylistOrderTest, ShuffleWithEveryTrackPlayedStopsOrStartsOver)
{
    TLxPlaylist stop = playlist(3, 1, { 0, 1, 2 });
    // With nothing left to draw and no repeat, the answer comes without asking the random source.
    EXPECT_EQ(player::NextTrackIndex(stop, rmOff, true, noDraw), -1);
    EXPECT_TRUE(stop.AllPlayed()) << "stopping keeps the played marks";

    TLxPlaylist again = playlist(3, 1, { 0, 1, 2 });
    int bound = 0;
    // Repeat all clears the marks before it draws, so the bound is 3 and a draw of 2 is simply
    // track 2.
    EXPECT_EQ(player::NextTrackIndex(again, rmAll, true,
                  [&bound](int Bound) {
                      bound = Bound;
                      return 2;
                  }),
        2);
    EXPECT_EQ(bound, 3) << "the whole list is drawn from";
    // The drawn track is unmarked too: picking an index does not yet count as playing it.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(again.IsPlayed(i)) << i;

    // An empty list must return before the draw, whose bound would be 0.
    for (const int repeat : { rmOff, rmAll }) {
        TLxPlaylist empty;
        EXPECT_EQ(player::RandomTrackIndex(empty, repeat, noDraw), -1) << repeat;
        EXPECT_EQ(player::NextTrackIndex(empty, repeat, true, noDraw), -1) << repeat;
    }
}

TEST(PlaylistOrderTest, ShuffleGivesEveryUnplayedTrackTheSameChance)
{
    // Three unplayed tracks among played ones, a fixed seed, each drawn 1/3 of the time within 2 %.
    const TLxPlaylist start = playlist(6, 0, { 0, 2, 3 });
    std::mt19937 generator(4711);
    auto random = [&generator](int Bound) { return std::uniform_int_distribution<int>(0, Bound - 1)(generator); };
    constexpr int kDraws = 30000;
    std::array<int, 6> counts {};
    for (int i = 0; i < kDraws; ++i) {
        // Each draw gets a fresh copy, so no change to the marks can carry over into the next one.
        TLxPlaylist list = start;
        const int index = player::RandomTrackIndex(list, rmOff, random);
        // An index of -1 would write outside the counters below, so the test ends here instead.
        ASSERT_GE(index, 0);
        ++counts[static_cast<size_t>(index)];
    }
    for (const int played : { 0, 2, 3 })
        EXPECT_EQ(counts[static_cast<size_t>(played)], 0) << played;
    // About 10000 draws fall on each track. The margin of 0.02 is 600 draws, some seven standard
    // deviations, so only a real bias fails.
    for (const int unplayed : { 1, 4, 5 })
        EXPECT_NEAR(counts[static_cast<size_t>(unplayed)] / double(kDraws), 1.0 / 3, 0.02) << unplayed;
}

} // namespace
