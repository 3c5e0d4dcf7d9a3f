/*
 * Checks the playlist as a list in memory, as a file and as a receiver of tags from the server.
 * The base fixture gives each test a session in its start state and a temporary folder for
 * playlist files. Editing and file tests work on local lists, mostly through tables of cases, and
 * compare trace lines where a bad index is tolerated. The tag tests first call start(), which
 * connects the session to an emulated service, then run FetchTags and compare both the items and
 * the commands the server received.
 */
#include "player/LxPlaylist.h"
#include "session/Session.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

// The playlist, its file and the tags the server reads from the tracks.

namespace {

const QString kHome = QStringLiteral("/users/alice");
const QString kFixtures = QStringLiteral(PLAYER_FIXTURES_DIR);

TLxPlaylistItem track(const QString& FileName, const QString& Artist = {}, const QString& Title = {}, int Duration = 0)
{
    TLxPlaylistItem item;
    item.FileName = FileName;
    item.Artist = Artist;
    item.Title = Title;
    item.Duration = Duration;
    return item;
}

// Five tracks "/users/alice/0.mp3" .. "4.mp3".
TLxPlaylist fiveTracks()
{
    TLxPlaylist list;
    for (int i = 0; i < 5; ++i)
        list.Add(track(kHome + QStringLiteral("/%1.mp3").arg(i)));
    return list;
}

QStringList fileNames(const TLxPlaylist& List)
{
    QStringList names;
    for (int i = 0; i < List.Count(); ++i)
        names.append(List.GetItem(i).FileName);
    return names;
}

class PlaylistTest : public ::testing::Test
{
protected:
    // Runs after all members are built, although they stand further down, so the session is
    // complete when its start state is loaded.
    PlaylistTest() { testsupport::LoadStartState(core, kHome); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Must stand before core, which is built with a reference to it: members are built in the
    // order of their declaration.
    testsupport::FakeSessionWindow window;
    session::Session core { window };
    QTemporaryDir dir;
};

TEST_F(PlaylistTest, DurationAndDisplayTexts)
{
    // NamedCase is a base class, so each case in the table starts with an inner pair of braces for
    // the name.
    struct Case : NamedCase
    {
        TLxPlaylistItem item;
        QString duration;
        QString plain;
        QString withDuration;
    };
    const QString music = kHome + QStringLiteral("/_mymusic_/");
    // Minutes are not split into hours: 3725 seconds are 62 * 60 + 5, so "62:05". A duration of 0
    // or -1 gives no text and no brackets. Unless artist and title are both there, the file name
    // is shown without its folder and without ".mp3": "Live.mp3.mp3" loses both endings, while
    // "LOUD.MP3" keeps its own because case counts.
    const std::vector<Case> cases {
        { { "artist and title" },
            track(music + QStringLiteral("a.mp3"), QStringLiteral("Band"), QStringLiteral("Song"), 215),
            QStringLiteral("3:35"), QStringLiteral("Band - Song"), QStringLiteral("Band - Song (3:35)") },
        { { "minutes beyond an hour" },
            track(music + QStringLiteral("a.mp3"), QStringLiteral("B"), QStringLiteral("S"), 3725),
            QStringLiteral("62:05"), QStringLiteral("B - S"), QStringLiteral("B - S (62:05)") },
        { { "title missing" }, track(music + QStringLiteral("Live.mp3.mp3"), QStringLiteral("Band"), {}, 59),
            QStringLiteral("0:59"), QStringLiteral("Live"), QStringLiteral("Live (0:59)") },
        { { "artist missing, duration unknown" }, track(music + QStringLiteral("a.mp3"), {}, QStringLiteral("Song"), 0),
            QString(), QStringLiteral("a"), QStringLiteral("a") },
        { { "upper-case extension stays" }, track(music + QStringLiteral("LOUD.MP3"), {}, {}, -1), QString(),
            QStringLiteral("LOUD.MP3"), QStringLiteral("LOUD.MP3") },
        { { "empty item" }, TLxPlaylistItem(), QString(), QString(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(c.item.DurationText(), c.duration);
        EXPECT_EQ(c.item.DisplayText(core, false), c.plain);
        EXPECT_EQ(c.item.DisplayText(core, true), c.withDuration);
    }
}

TEST_F(PlaylistTest, RemoveItemKeepsTheCurrentTrack)
{
    struct Case : NamedCase
    {
        int index;
        int current; // afterwards
        QString trace;
    };
    // The current track is 2 before each removal. Taking out 1 moves it down to index 1, taking
    // out 3 leaves it, and taking out 2 itself gives -1. A bad index changes nothing and leaves
    // one trace line.
    const std::vector<Case> cases {
        { { "before the current one" }, 1, 1, {} },
        { { "the current one" }, 2, -1, {} },
        { { "after the current one" }, 3, 2, {} },
        { { "negative" }, -1, 2, QStringLiteral("RemoveItem(-1): Invalid index") },
        { { "one past the end" }, 5, 2, QStringLiteral("RemoveItem(5): Invalid index") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        TLxPlaylist list = fiveTracks();
        list.SetCurrentTrack(2);
        const QString current = list.GetItem(2).FileName;
        testsupport::TraceCapture traces;
        list.RemoveItem(c.index);
        EXPECT_EQ(list.CurrentTrack, c.current);
        EXPECT_EQ(list.Count(), c.trace.isEmpty() ? 4 : 5);
        EXPECT_EQ(traces.lines(), c.trace.isEmpty() ? QStringList() : QStringList { c.trace });
        // With -1 there is no item to ask for. Otherwise the index may have changed, but it must
        // still lead to 2.mp3.
        if (c.current >= 0) {
            EXPECT_EQ(list.GetItem(list.CurrentTrack).FileName, current);
        }
    }
}

TEST_F(PlaylistTest, CurrentTrackAndPlayedFlags)
{
    TLxPlaylist empty;
    // With no track left to play, an empty list counts as all played; its current index is 0
    // although no item is there.
    EXPECT_TRUE(empty.AllPlayed());
    EXPECT_EQ(empty.CurrentTrack, 0);
    {
        // Readers of a stale index get an empty item.
        testsupport::TraceCapture traces;
        EXPECT_EQ(empty.CurrentTrackText(core), QString());
        EXPECT_EQ(empty.CurrentDuration(), 0);
        EXPECT_FALSE(empty.IsPlayed(7));
        // One line for each of the three reads above, with the index that was asked for.
        EXPECT_EQ(traces.lines(),
            (QStringList { QStringLiteral("GetItem: Item not found (Index = 0)"),
                QStringLiteral("GetItem: Item not found (Index = 0)"),
                QStringLiteral("GetItem: Item not found (Index = 7)") }));
    }

    TLxPlaylist list = fiveTracks();
    EXPECT_FALSE(list.AllPlayed());
    // Indexes outside the list are ignored: the current track stays 0, and the attempt does not
    // mark track 0 as played.
    for (const int outside : { -1, 5 })
        list.SetCurrentTrack(outside);
    EXPECT_EQ(list.CurrentTrack, 0);
    EXPECT_FALSE(list.IsPlayed(0));
    // Making a track current also marks it as played. Counting down marks all five and ends at 0,
    // the index that ResetPlayed must then leave alone while it clears the flags.
    for (int i = 4; i >= 0; --i)
        list.SetCurrentTrack(i);
    EXPECT_TRUE(list.AllPlayed());
    EXPECT_EQ(list.CurrentTrackText(core), QStringLiteral("0"));
    list.ResetPlayed();
    EXPECT_FALSE(list.IsPlayed(0));
    EXPECT_EQ(list.CurrentTrack, 0);

    // Track 0 is the current one, so the list has no current track afterwards and its text is
    // empty.
    list.RemoveItem(0);
    EXPECT_EQ(list.CurrentTrackText(core), QString());
    EXPECT_EQ(list.DisplayTexts(core),
        (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4") }));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PlaylistTest, FileIsWrittenInWindows1252WhenEveryTextFits)
{
    TLxPlaylist list;
    TLxPlaylistItem first = track(
        kHome + QStringLiteral(u"/_mymusic_/Café.mp3"), QStringLiteral(u"Beyoncé"), QStringLiteral(u"Déjà Vu"), 240);
    first.Album = QStringLiteral(u"Bé");
    first.Year = QStringLiteral("2006");
    list.Add(first);
    list.Add(track(kHome + QStringLiteral("/_mymusic_/b.mp3"), {}, {}, -1));
    // The call marks the first track as played; the assignment after it moves the current track to
    // the second without marking that one. The file thus holds a current track that has not been
    // played.
    list.SetCurrentTrack(0);
    list.CurrentTrack = 1;

    ASSERT_TRUE(list.SaveToFile(path("out.playlist")));
    const auto fixture = testsupport::readFile(kFixtures + QStringLiteral("/windows1252.playlist"));
    // Without this check, two files that could not be read would compare as equal.
    ASSERT_TRUE(fixture);
    EXPECT_EQ(testsupport::readFile(path("out.playlist")), fixture);

    // The same file in UTF-8 with a byte order mark (as an editor might store it) reads the same.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(
        path("utf8.playlist"), QByteArray("\xEF\xBB\xBF") + QString::fromLatin1(*fixture).toUtf8()));
    for (const char* name : { "out.playlist", "utf8.playlist" }) {
        SCOPED_TRACE(name);
        TLxPlaylist read;
        ASSERT_TRUE(read.LoadFromFile(path(name)));
        ASSERT_EQ(read.Count(), 2);
        EXPECT_EQ(read.CurrentTrack, 1);
        const TLxPlaylistItem item = read.GetItem(0);
        EXPECT_EQ(item.FileName, first.FileName);
        EXPECT_EQ(item.Artist, first.Artist);
        EXPECT_EQ(item.Title, first.Title);
        EXPECT_EQ(item.Album, first.Album);
        EXPECT_EQ(item.Year, first.Year);
        EXPECT_EQ(item.Duration, 240);
        EXPECT_TRUE(item.HasBeenPlayed);
        // -1 must come back as -1 and not turn into 0, the default for a missing key.
        EXPECT_EQ(read.GetItem(1).Duration, -1);
        EXPECT_FALSE(read.GetItem(1).HasBeenPlayed);
    }

    // A line break fails the save and writes nothing.
    TLxPlaylist bad = list;
    // The file has one key to a line, so the second half of this title would be read as a line of
    // its own.
    bad.Add(track(kHome + QStringLiteral("/x.mp3"), QStringLiteral("A"), QStringLiteral("two\nlines")));
    EXPECT_FALSE(bad.SaveToFile(path("bad.playlist")));
    EXPECT_FALSE(QFile::exists(path("bad.playlist")));
    EXPECT_FALSE(list.SaveToFile(path("no/such/folder/x.playlist")));
}

// The names of server files come back exactly as the server sent them, in whichever form the file had to take:
// Windows-1252 when every text fits, else UTF-8 with a byte order mark.
TEST_F(PlaylistTest, NamesComeBackExactlyAfterASaveAndALoad)
{
    struct Case : NamedCase
    {
        QStringList names;
        bool marked; // written in UTF-8 with a byte order mark
    };
    // One name outside Windows-1252 turns the whole file to UTF-8, as in the last case; the Latin
    // name still fits with € and ÿ, which lie at 80 and FF.
    const std::vector<Case> cases {
        { { "Latin" }, { QStringLiteral(u"Café Björk € ÿ.mp3") }, false },
        { { "Japanese" }, { QStringLiteral(u"日本の歌.mp3") }, true },
        // A name the server holds in UTF-8, as it arrives through the wire's Windows-1252: its bytes in the file
        // are valid UTF-8, and must not be read as "Beyoncé".
        { { "UTF-8 through Windows-1252" }, { QStringLiteral(u"BeyoncÃ©.mp3") }, false },
        { { "both in one list" }, { QStringLiteral(u"BeyoncÃ©.mp3"), QStringLiteral(u"日本の歌.mp3") }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        TLxPlaylist list;
        // The name also serves as artist and as part of the title, so these fields go through the
        // same characters.
        for (const QString& name : c.names)
            list.Add(track(kHome + QStringLiteral("/Music/") + name, name, name + QStringLiteral(" (live)")));
        ASSERT_TRUE(list.SaveToFile(path("names.playlist")));
        const auto written = testsupport::readFile(path("names.playlist"));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->startsWith("\xEF\xBB\xBF"), c.marked);

        TLxPlaylist read;
        ASSERT_TRUE(read.LoadFromFile(path("names.playlist")));
        ASSERT_EQ(read.Count(), c.names.size());
        for (int i = 0; i < read.Count(); ++i) {
            EXPECT_EQ(read.GetItem(i).FileName, list.GetItem(i).FileName);
            EXPECT_EQ(read.GetItem(i).Artist, list.GetItem(i).Artist);
            EXPECT_EQ(read.GetItem(i).Title, list.GetItem(i).Title);
        }
    }

    // Without the mark, valid UTF-8 bytes are still Windows-1252.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(
        path("unmarked.playlist"), "[playlist]\r\nCount=1\r\n[item0]\r\nFilename=/users/alice/Beyonc\xC3\xA9.mp3\r\n"));
    TLxPlaylist read;
    ASSERT_TRUE(read.LoadFromFile(path("unmarked.playlist")));
    // The bytes C3 A9 become two characters, Ã and ©, instead of one é.
    EXPECT_EQ(read.GetItem(0).FileName, QStringLiteral(u"/users/alice/BeyoncÃ©.mp3"));
}

TEST_F(PlaylistTest, BrokenFilesLoadAsFarAsTheyMakeSense)
{
    struct Case : NamedCase
    {
        QByteArray content;
        bool loaded;
        int count;
        int current;
    };
    const QByteArray item0("[item0]\nFilename=/users/alice/a.mp3\nDuration=12\n");
    // Count alone decides the number of items: 3 with one section gives three, and a section
    // without Count gives none. CurrentTrack is taken as written, even 3 for an empty list. A
    // negative Count or one that is no number loads as 0, while one that is too large fails. The
    // NUL case passes its length, as the text would otherwise end at the first NUL.
    const std::vector<Case> cases {
        { { "Count 0" }, "[playlist]\nCount=0\nCurrentTrack=3\n" + item0, true, 0, 3 },
        { { "Count beyond the sections" }, "[playlist]\nCount=3\nCurrentTrack=1\n" + item0, true, 3, 1 },
        { { "Count too large" }, "[playlist]\nCount=2000000000\n" + item0, false, 0, 0 },
        { { "Count beyond an Integer" }, "[playlist]\nCount=99999999999\n" + item0, false, 0, 0 },
        { { "negative Count" }, "[playlist]\nCount=-5\n" + item0, true, 0, 0 },
        { { "Count no number" }, "[playlist]\nCount=x\nCurrentTrack=y\n" + item0, true, 0, 0 },
        { { "no playlist section" }, item0, true, 0, 0 },
        { { "truncated" }, QByteArray("[playlist]\nCount=2\n[item0]\nFilename=/users/alice/a.mp3\nDura"), true, 2, 0 },
        { { "NUL bytes" }, QByteArray("[playlist]\nCount=1\n[item0]\nFilename=a\0b\nDuration=1\0\n", 49), true, 1, 0 },
        { { "empty file" }, QByteArray(), true, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path("in.playlist"), c.content));
        // Starts with five tracks and the current one at 4, so each case also shows that the old
        // content is gone, after a failed load too.
        TLxPlaylist list = fiveTracks();
        list.CurrentTrack = 4;
        EXPECT_EQ(list.LoadFromFile(path("in.playlist")), c.loaded);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.CurrentTrack, c.current);
    }

    // Missing keys and sections give the defaults.
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(path("in.playlist"), "[playlist]\nCount=2\n" + item0));
    TLxPlaylist list;
    ASSERT_TRUE(list.LoadFromFile(path("in.playlist")));
    EXPECT_EQ(list.GetItem(0).FileName, QStringLiteral("/users/alice/a.mp3"));
    EXPECT_EQ(list.GetItem(0).Duration, 12);
    EXPECT_EQ(list.GetItem(0).Artist, QString());
    EXPECT_FALSE(list.GetItem(0).HasBeenPlayed);
    // Count asks for two items but only item0 has a section, so the second is an empty item.
    EXPECT_EQ(list.GetItem(1).FileName, QString());
    EXPECT_EQ(list.GetItem(1).Duration, 0);

    // A missing file fails the load and also empties the list, which held two items.
    EXPECT_FALSE(list.LoadFromFile(path("missing.playlist")));
    EXPECT_EQ(list.Count(), 0);
}

// The tags through the session's main connection, against the service emulator.
class FetchTagsTest : public PlaylistTest
{
protected:
    // Call it inside ASSERT_NO_FATAL_FAILURE: an ASSERT in here leaves only this method, and the
    // test would go on without a connection. The connection settings must be in place before
    // Connect().
    void start(const QJsonObject& Config)
    {
        service = std::make_unique<testsupport::RelayedService>(Config);
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        // Commands sent while connecting lie before this mark, so getid3Lines() sees only what
        // came later. A test may move it to start counting anew.
        mark = service->server().commandLines().size();
    }

    QStringList getid3Lines() const
    {
        return service->server().commandLines().mid(mark).filter(QStringLiteral("GETID3"));
    }

    // Duration is a JSON value so that a test can send a number, or text such as "long" or " 7 ".
    static QJsonObject tags(
        const char* Title, const char* Artist, const char* Album, const char* Year, const QJsonValue& Duration)
    {
        return QJsonObject { { QStringLiteral("title"), QString::fromUtf8(Title) },
            { QStringLiteral("artist"), QString::fromUtf8(Artist) },
            { QStringLiteral("album"), QString::fromUtf8(Album) }, { QStringLiteral("year"), QString::fromUtf8(Year) },
            { QStringLiteral("duration"), Duration } };
    }

    std::unique_ptr<testsupport::RelayedService> service;
    qsizetype mark = 0;
};

TEST_F(FetchTagsTest, OneGetid3PerItem)
{
    struct Case : NamedCase
    {
        QString fileName;
        QString title, artist, album, year;
        int duration;
    };
    // After a good reply, fields it lacks become empty and do not keep "old"; a duration that is
    // missing or no number becomes -1. Blanks go at both ends but stay inside, as in "T i". After
    // an error reply the whole item stays, with its duration of 3.
    const std::vector<Case> cases {
        { { "all fields" }, kHome + QStringLiteral("/all.mp3"), QStringLiteral("Song"), QStringLiteral("Band"),
            QStringLiteral("LP"), QStringLiteral("1999"), 215 },
        { { "missing fields" }, kHome + QStringLiteral("/some.mp3"), QStringLiteral("Only"), {}, {}, {}, -1 },
        { { "duration no number" }, kHome + QStringLiteral("/nonum.mp3"), {}, {}, {}, {}, -1 },
        { { "blanks around values" }, kHome + QStringLiteral("/blanks.mp3"), QStringLiteral("T i"), QStringLiteral("A"),
            {}, QStringLiteral("2001"), 7 },
        { { "550 leaves the item" }, kHome + QStringLiteral("/missing.mp3"), QStringLiteral("old"),
            QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old"), 3 },
        { { "other code leaves the item" }, kHome + QStringLiteral("/refused.mp3"), QStringLiteral("old"),
            QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old"), 3 },
    };
    QJsonObject config = testsupport::replyRules({ testsupport::replyRule(
        QStringLiteral("SITE GETID3"), QStringLiteral("451 Try later"), kHome + QStringLiteral("/refused.mp3")) });
    // Keys may be a bare file name or a full path. missing.mp3 has neither an entry here nor a
    // reply rule.
    config.insert(QStringLiteral("id3"),
        QJsonObject {
            { QStringLiteral("all.mp3"), tags("Song", "Band", "LP", "1999", 215) },
            { kHome + QStringLiteral("/some.mp3"),
                QJsonObject { { QStringLiteral("title"), QStringLiteral("Only") } } },
            { QStringLiteral("nonum.mp3"), tags("", "", "", "", QStringLiteral("long")) },
            { QStringLiteral("blanks.mp3"), tags("  T i ", " A", "", "2001 ", QStringLiteral(" 7 ")) },
        });
    ASSERT_NO_FATAL_FAILURE(start(config));

    auto list = std::make_shared<TLxPlaylist>();
    for (const Case& c : cases) {
        TLxPlaylistItem item = track(c.fileName, QStringLiteral("old"), QStringLiteral("old"), 3);
        item.Album = item.Year = QStringLiteral("old");
        list->Add(item);
    }
    // Returns when the last reply has been dealt with, so the items can be checked at once. Timers
    // run while it waits, which the next test uses.
    TLxPlaylist::FetchTags(core, list);

    QStringList expectedLines;
    for (int i = 0; i < int(cases.size()); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c);
        const TLxPlaylistItem item = list->GetItem(i);
        EXPECT_EQ(item.Title, c.title);
        EXPECT_EQ(item.Artist, c.artist);
        EXPECT_EQ(item.Album, c.album);
        EXPECT_EQ(item.Year, c.year);
        EXPECT_EQ(item.Duration, c.duration);
        expectedLines.append(QStringLiteral("SITE GETID3 ") + c.fileName);
    }
    // One command for each item in list order: the two error replies neither end the fetch nor
    // cause a second try.
    EXPECT_EQ(getid3Lines(), expectedLines);
}

TEST_F(FetchTagsTest, ChangesDuringTheWaitTouchNoFreedItem)
{
    // Each reply takes 300 ms and the timers below fire after 50, so the changes fall into the
    // wait for the first one.
    const QJsonObject delayed {
        { QStringLiteral("delays"),
            QJsonArray { QJsonObject {
                { QStringLiteral("command"), QStringLiteral("SITE GETID3") }, { QStringLiteral("ms"), 300 } } } },
        { QStringLiteral("id3"),
            QJsonObject { { QStringLiteral("0.mp3"), tags("Zero", "A", "", "", 1) },
                { QStringLiteral("1.mp3"), tags("One", "A", "", "", 1) },
                { QStringLiteral("3.mp3"), tags("Three", "A", "", "", 1) } } }
    };
    ASSERT_NO_FATAL_FAILURE(start(delayed));

    // The owner replaces the playlist while the first reply is awaited: the fetch stops there.
    auto shown = std::make_shared<TLxPlaylist>(fiveTracks());
    QTimer::singleShot(50, [&] { shown = std::make_shared<TLxPlaylist>(fiveTracks()); });
    TLxPlaylist::FetchTags(core, shown);
    EXPECT_EQ(getid3Lines(), QStringList { QStringLiteral("SITE GETID3 ") + kHome + QStringLiteral("/0.mp3") });
    // The new list was not the one being fetched for, so the title "Zero" must not appear in it.
    EXPECT_EQ(shown->GetItem(0).Title, QString());

    // Rows removed meanwhile: the item asked for gets its tags outside the list, and the fetch goes on with the
    // next index of the rows still there.
    mark = service->server().commandLines().size();
    // Three removals at index 0 take out tracks 0, 1 and 2, so 3.mp3 and 4.mp3 move to the indexes
    // 0 and 1.
    QTimer::singleShot(50, [&] {
        shown->RemoveItem(0);
        shown->RemoveItem(0);
        shown->RemoveItem(0);
    });
    TLxPlaylist::FetchTags(core, shown);
    EXPECT_EQ(fileNames(*shown), (QStringList { kHome + QStringLiteral("/3.mp3"), kHome + QStringLiteral("/4.mp3") }));
    // The reply for 0.mp3 arrives when index 0 holds 3.mp3 and must not be written there. The
    // fetch goes on at index 1, now 4.mp3, so 3.mp3 is not asked for and its title stays empty
    // although the server has one.
    EXPECT_EQ(shown->GetItem(0).Title, QString());
    EXPECT_EQ(getid3Lines(),
        (QStringList { QStringLiteral("SITE GETID3 ") + kHome + QStringLiteral("/0.mp3"),
            QStringLiteral("SITE GETID3 ") + kHome + QStringLiteral("/4.mp3") }));
}

} // namespace
