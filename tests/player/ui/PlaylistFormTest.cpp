// The playlist window below the real player (over a scripted audio layer), with the emulator behind the relay: its
// rows and their drawing, removing rows, hints, the mouse and the keys, ".playlist" in the account, and an enqueue
// while a track plays.

#include "player/ui/PlaylistForm.h"
#include "client/PlayerGlue.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "player/LxPlaylist.h"
#include "player/PlayerController.h"
#include "player/ui/PlayerForm.h"
#include "session/Session.h"
#include "tests/support/EventWait.h"
#include "tests/support/LoggedInSession.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedAudio.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using player::PlayerController;

// The slash at the end belongs to it: track() puts a name straight behind, and fileNames() cuts
// off just this length.
const QString kMusic = QStringLiteral("/users/alice/Music/");

// The folder is created first, because saving an image does not do so.
void saveScreenshot(const QImage& image, const char* name)
{
    const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

// Empty tags and a duration of 0 mean that nothing is known. The row then shows the file name
// without its ending and no time.
TLxPlaylistItem track(const QString& Name, const QString& Artist = {}, const QString& Title = {}, int Duration = 0)
{
    TLxPlaylistItem item;
    item.FileName = kMusic + Name;
    item.Artist = Artist;
    item.Title = Title;
    item.Duration = Duration;
    return item;
}

// Tracks "0.mp3" .. of Music, without tags.
std::shared_ptr<TLxPlaylist> tracks(int Count)
{
    auto list = std::make_shared<TLxPlaylist>();
    for (int i = 0; i < Count; ++i)
        list->Add(track(QStringLiteral("%1.mp3").arg(i)));
    return list;
}

// Cuts the length of the Music folder off without looking, so it gives sensible names only for
// lists whose tracks lie there.
QStringList fileNames(const TLxPlaylist& List)
{
    QStringList names;
    for (int i = 0; i < List.Count(); ++i)
        names.append(List.GetItem(i).FileName.mid(kMusic.size()));
    return names;
}

// Links a real player and a real playlist window as the program does, over scripted audio. The
// window is declared last and so destroyed first, while the player, the skin and the colour map it
// was built with still exist.
class PlaylistFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        ASSERT_NO_FATAL_FAILURE(
            testsupport::logInDirectly(core, service, tempDir.path(), testsupport::TransferConnection::Closed));
        // The emulator needs these files in the account for a token to be asked for them; their
        // content is never played, so one letter is enough.
        for (const char* name : { "0.mp3", "1.mp3", "2.mp3" })
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(
                service.server().homePath() + QStringLiteral("/Music/") + QLatin1String(name), "x"));
        core.session.StreamPort = 4711;
        skins.LoadSkins();
        auto scripted = std::make_unique<testsupport::ScriptedAudio>();
        // Kept for scripting the audio after the player has taken over the object.
        audio = scripted.get();
        player = std::make_unique<TfrmPlayer>(core, skins, std::move(scripted));
        // The lookup reads the test's own map, and a name missing there gives the window's
        // default, as an unset interface value would.
        window = std::make_unique<TfrmPlaylist>(core, skins.sdPlaylist, [this](const QString& Name, int Default) {
            const auto value = colours.find(Name);
            return value == colours.end() ? Default : value->second;
        });
        // Both directions are needed: through this link the window forwards keys and moves the
        // player along, through the next one the player shows and docks the window.
        window->SetPlayer(player.get());
        player->SetPlaylistWindow(window.get());
    }

    QListView& list() const { return *window->lbPlaylist; }
    // The rectangle is in viewport coordinates, the ones that mouse and help events sent to the
    // viewport use.
    QRect rowRect(int Row) const { return list().visualRect(list().model()->index(Row, 0)); }
    // Replaces the selection without the mouse or keyboard. Each row is added to the ones before
    // it, so any mix of rows can be selected, and the window hears of it through the selection
    // model.
    void select(std::initializer_list<int> Rows) const
    {
        list().clearSelection();
        for (const int row : Rows)
            list().selectionModel()->select(list().model()->index(row, 0), QItemSelectionModel::Select);
    }
    // Gives the path on the emulator's own disk, so a test can write or read the account's file
    // without going through the session.
    QString served(const QString& Name) { return service.server().homePath() + QLatin1Char('/') + Name; }
    // Lists the uploads the server was asked for, refused ones included. The pattern is tied to
    // the start of the line, so a path that happens to hold the word does not count.
    QStringList stores()
    {
        return service.server()
            .commandLines(QStringLiteral("alice"))
            .filter(QRegularExpression(QStringLiteral("^STOR ")));
    }

    // The interface values the window reads: the list light yellow, the text black, the current track red (BGR),
    // the selection the desktop's highlight (a system colour).
    std::map<QString, int> colours { { QStringLiteral("playlist.color"), 0xE0FFFF },
        { QStringLiteral("playlist.font.color.normal"), 0x000000 },
        { QStringLiteral("playlist.font.color.current"), 0x0000FF },
        { QStringLiteral("playlist.background.color.selected"), int(0x8000000D) } };
    testsupport::ProgramFolder folder;
    foundation::ProgramObjects objects { foundation::Program::Client };
    testsupport::RelayedService service;
    QTemporaryDir tempDir;
    testsupport::FakeSessionWindow sessionWindow;
    session::Session core { sessionWindow };
    TSkinModule skins { QStringLiteral(ORVAN_SOURCE_DIR "/"), QStringLiteral("Orvan") };
    testsupport::ScriptedAudio* audio = nullptr;
    std::unique_ptr<TfrmPlayer> player;
    std::unique_ptr<TfrmPlaylist> window;
};

TEST(StoredColorTest, BgrNumbersAndSystemColours)
{
    // Each role gets a colour of its own, so a system colour mapped to the wrong role cannot pass
    // by chance.
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Highlight, QColor(7, 8, 9));
    palette.setColor(QPalette::Button, QColor(10, 11, 12));
    // In a plain number the lowest byte is red and the third is blue: 0x123456 gives red 0x56,
    // green 0x34 and blue 0x12. With 0x80 or 0xFF as the top byte, the low part names a system
    // colour, which comes from the palette.
    const struct
    {
        int stored;
        QColor expected;
    } cases[] = {
        { 0xD6D6D6, QColor(0xD6, 0xD6, 0xD6) }, { 0x0000FF, QColor(0xFF, 0, 0) }, { 0xFF0000, QColor(0, 0, 0xFF) },
        { 0x123456, QColor(0x56, 0x34, 0x12) }, { int(0x80000005), QColor(1, 2, 3) }, // window
        { int(0xFF000008), QColor(4, 5, 6) }, // window text, the newer system-colour form
        { int(0x8000000D), QColor(7, 8, 9) }, // highlight
        { int(0x8000000F), QColor(10, 11, 12) }, // button face
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredColor(c.stored, palette), c.expected) << std::hex << c.stored;
}

TEST_F(PlaylistFormTest, RowsShowTheTracksInTheirColoursAndCutLongTitlesClearOfTheDuration)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Playlist"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->width(), player->width());
    // Taken with the check above, the window opens at the player's width and cannot grow wider;
    // only its height is left free, from one player height upwards.
    EXPECT_EQ(window->maximumWidth(), player->width());
    EXPECT_EQ(window->height(), 2 * player->height());
    EXPECT_EQ(window->minimumHeight(), player->height());
    // The stored 0xE0FFFF holds blue first, so the 0xE0 ends up as blue: light yellow, not light
    // cyan.
    EXPECT_EQ(window->ListColor, QColor(0xFF, 0xFF, 0xE0));
    EXPECT_EQ(window->NormalColor, QColor(Qt::black));
    EXPECT_EQ(window->CurrentColor, QColor(Qt::red));
    EXPECT_EQ(window->SelectedColor, QGuiApplication::palette().color(QPalette::Highlight));

    auto playlist = std::make_shared<TLxPlaylist>();
    playlist->Add(track(QStringLiteral("intro.mp3"), {}, {}, 62));
    playlist->Add(track(QStringLiteral("long.mp3"), QStringLiteral("The Band With A Rather Long Name"),
        QStringLiteral("A title far too long for the window to show whole, so it is cut"), 3725));
    // The twin of the row above, with the same tags but no duration. The pixel comparison below
    // relies on this being the only difference.
    playlist->Add(track(QStringLiteral("same.mp3"), QStringLiteral("The Band With A Rather Long Name"),
        QStringLiteral("A title far too long for the window to show whole, so it is cut")));
    playlist->Add(track(QStringLiteral("Loud.MP3"), QStringLiteral("Artist")));
    // Row 3 becomes the current track, so the rows that are compared are both drawn in the normal
    // colour.
    playlist->SetCurrentTrack(3);
    window->SetPlaylist(playlist);
    EXPECT_EQ(window->GetPlaylist(), playlist);
    EXPECT_EQ(window->Count(), 4);
    EXPECT_EQ(window->CurrentTrackIndex(), 3);
    EXPECT_EQ(window->FileNameOf(1), kMusic + QStringLiteral("long.mp3"));
    // An artist without a title gives no tag text, so the file name is shown, here with its ending
    // in capitals still on it.
    EXPECT_EQ(window->CurrentTrackText(), QStringLiteral("Loud.MP3"));
    EXPECT_EQ(list().model()->rowCount(), 4);
    // The 62 seconds are written as 1:02 behind the name, and the lower-case ending is gone.
    EXPECT_EQ(list().model()->index(0, 0).data().toString(), QStringLiteral("intro (1:02)"));
    EXPECT_EQ(rowRect(1).height(), 13);
    // The rows follow each other without a gap, so a click between two rows always meets one of
    // them.
    EXPECT_EQ(rowRect(2).top(), rowRect(1).bottom() + 1);

    // The long title in a fixed font: with and without its duration, the title's ink ends before the duration's.
    list().setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    window->show();
    // Only row 0 is selected. Rows 1 and 2 keep the plain list background, which the search for
    // ink below depends on.
    select({ 0 });
    // One picture serves all checks that follow, so they see the same state of the list.
    const QImage shot = list().viewport()->grab().toImage();
    const QRect withDuration = rowRect(1);
    const QRect without = rowRect(2);
    // titleEnd becomes the last column with ink in the row without a duration, durationStart the
    // first column where the two rows differ. The second starts beyond the right edge, so a
    // duration that is never drawn fails the last check.
    int titleEnd = -1;
    int durationStart = withDuration.right() + 1;
    for (int x = 0; x <= withDuration.right(); ++x) {
        for (int y = 0; y < withDuration.height(); ++y) {
            // The same column and the same height within the row are read from both rows, so equal
            // titles cancel out. A title cut at different places in the two rows would count as a
            // difference too.
            const QRgb titleOnly = shot.pixel(x, without.top() + y);
            const QRgb both = shot.pixel(x, withDuration.top() + y);
            // Anything but the exact list colour counts as ink, the soft edges of the letters
            // included.
            if (titleOnly != window->ListColor.rgb())
                titleEnd = x;
            if (both != titleOnly)
                durationStart = std::min(durationStart, x);
        }
    }
    // Without this check, a row with hardly any title would pass the next one.
    EXPECT_GT(titleEnd, withDuration.width() / 2) << "the title fills its room";
    EXPECT_LT(titleEnd, durationStart) << "the title stays clear of the duration";
    EXPECT_LE(durationStart, withDuration.right() - 4);

    // The current track's row in its colour, the selected row on its background.
    const auto holds = [&shot](const QRect& Row, const QColor& Colour) {
        // Looks for one pixel of exactly this colour. QRect's bottom and right still belong to the
        // rectangle, hence the loops run up to and including them.
        for (int y = Row.top(); y <= Row.bottom(); ++y) {
            for (int x = Row.left(); x <= Row.right(); ++x) {
                if (shot.pixelColor(x, y) == Colour)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(holds(rowRect(3), Qt::red));
    // The counter-check: a row that is not current has no red in it, so the colour is not simply
    // used for all rows.
    EXPECT_FALSE(holds(rowRect(2), Qt::red));
    // Taken at the far right of the row, so the selection colour has to fill the whole width and
    // not just the part behind the text.
    EXPECT_EQ(shot.pixelColor(rowRect(0).right() - 1, rowRect(0).top()), window->SelectedColor);
    EXPECT_EQ(shot.pixelColor(5, rowRect(3).bottom() + 10), window->ListColor) << "below the rows";
    saveScreenshot(window->grab().toImage(), "playlist-rows");
}

TEST_F(PlaylistFormTest, RemovingKeepsTheCurrentTrackAndNeverRemovesIt)
{
    window->SetPlaylist(tracks(6));
    window->SelectTrack(3);
    window->show();
    list().setFocus();

    select({});
    // Clearing a selection that is already empty may send no change, so the state of the menu item
    // is brought up to date by hand.
    window->UpdateRemoveItem();
    EXPECT_FALSE(window->miRemove->isEnabled()) << "nothing selected";
    // One current track among the selected rows blocks the whole removal: the Delete key below
    // does not take row 1 either, and all six tracks stay.
    select({ 1, 3 });
    EXPECT_FALSE(window->miRemove->isEnabled()) << "the current track selected";
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(window->Count(), 6);

    // Rows before and after the current one go, last to first; the same track stays current.
    select({ 0, 2, 5 });
    EXPECT_TRUE(window->miRemove->isEnabled());
    QTest::keyClick(&list(), Qt::Key_Delete);
    // Removing 5, then 2, then 0 leaves tracks 1, 3 and 4. In rising order each removal would
    // shift the rows still to go.
    EXPECT_EQ(fileNames(*window->GetPlaylist()),
        (QStringList { QStringLiteral("1.mp3"), QStringLiteral("3.mp3"), QStringLiteral("4.mp3") }));
    // Track 3 is still the current one, though its index went from 3 to 1 as two rows before it
    // were removed.
    EXPECT_EQ(window->CurrentTrackText(), QStringLiteral("3"));
    EXPECT_EQ(list().model()->rowCount(), 3);

    // The right button makes the row under it the only selected one, and the popup offers what that row allows.
    select({ 0, 2 });
    // Row 1 is the current track now, so the click moves the selection from two rows that may go
    // to one that may not.
    QTest::mouseClick(list().viewport(), Qt::RightButton, {}, rowRect(1).center());
    EXPECT_EQ(list().selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list().selectionModel()->selectedRows().first().row(), 1);
    // A simulated click brings no context menu event with it, so the event is sent by hand, with
    // the screen position where the popup should open.
    QContextMenuEvent menu(
        QContextMenuEvent::Mouse, rowRect(1).center(), list().viewport()->mapToGlobal(rowRect(1).center()));
    QCoreApplication::sendEvent(list().viewport(), &menu);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return window->pmPlaylist->isVisible(); }));
    EXPECT_TRUE(window->miRemove->isVisible());
    EXPECT_FALSE(window->miRemove->isEnabled());
    saveScreenshot(window->pmPlaylist->grab().toImage(), "playlist-popup");
    // An open popup would take the next mouse click for itself.
    window->pmPlaylist->hide();

    QTest::mouseClick(list().viewport(), Qt::RightButton, {}, rowRect(2).center());
    window->miRemove->trigger();
    // Row 2 was track 4. It lies behind the current track, so this time the index stays at 1.
    EXPECT_EQ(fileNames(*window->GetPlaylist()), (QStringList { QStringLiteral("1.mp3"), QStringLiteral("3.mp3") }));
    EXPECT_EQ(window->CurrentTrackIndex(), 1);
}

TEST_F(PlaylistFormTest, EveryRowHasItsHintTheFirstOneIncluded)
{
    auto tagged = std::make_shared<TLxPlaylist>();
    // The tags hold an ampersand and angle brackets, which the hint has to show as they are and
    // not as markup.
    tagged->Add(
        track(QStringLiteral("a.mp3"), QStringLiteral("Simon & Garfunkel"), QStringLiteral("<b>Boxer</b>"), 215));
    tagged->Add(track(QStringLiteral("b.mp3")));
    window->SetPlaylist(tagged);
    window->show();
    // The hints are asked for by position, so the rows must be laid out on a window that is really
    // on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    for (const auto& [row, hint] :
        { std::pair { 0, QStringLiteral("Simon & Garfunkel - <b>Boxer</b>") }, std::pair { 1, QStringLiteral("b") } }) {
        const QPoint at = rowRect(row).center();
        // Sending the event directly saves the wait for the mouse to rest. It goes to the
        // viewport, because that is the widget under the mouse in a list view.
        QHelpEvent help(QEvent::ToolTip, at, list().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list().viewport(), &help);
        EXPECT_EQ(QToolTip::text(), hint) << row;
    }
    // Below the rows there is no hint.
    const QPoint below(5, rowRect(1).bottom() + 20);
    QHelpEvent help(QEvent::ToolTip, below, list().viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(list().viewport(), &help);
    // Qt takes an open hint away after a short delay, so its end is waited for.
    EXPECT_TRUE(testsupport::processEventsUntil([] { return QToolTip::text().isEmpty(); }));
}

TEST_F(PlaylistFormTest, DoubleClickPlaysTheRowAndKeysGoToThePlayer)
{
    window->SetPlaylist(tracks(3));
    player->show();
    window->show();
    list().setFocus();

    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, rowRect(2).center());
    EXPECT_EQ(window->CurrentTrackIndex(), 2);
    // Starting a track sets its played mark at once, before the stream has opened.
    EXPECT_TRUE(window->GetPlaylist()->IsPlayed(2));
    // The scripted audio is never told to answer the open, so the state stays at connecting for as
    // long as the test needs it.
    EXPECT_EQ(player->Controller().PlayState(), PlayerController::psConnecting);
    // The double click leads to exactly one token request, with the full path of the row's track.
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("SITE STREAM")),
        QStringList { QStringLiteral("SITE STREAM ") + kMusic + QStringLiteral("2.mp3") });

    // A double click below the rows plays nothing more.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, QPoint(5, rowRect(2).bottom() + 20));
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("SITE STREAM")).size(), 1);
    EXPECT_EQ(window->CurrentTrackIndex(), 2);

    EXPECT_FALSE(player->Controller().Shuffle());
    // A list view would use a letter to search its rows. This one has to reach the player instead,
    // though the list has the focus.
    QTest::keyClick(&list(), Qt::Key_S);
    EXPECT_TRUE(player->Controller().Shuffle());
    QTest::keyClick(&list(), Qt::Key_V);
    // V is the player's stop key, and it works even before the stream has opened.
    EXPECT_EQ(player->Controller().PlayState(), PlayerController::psStopped);
    // The arrows still move through the rows.
    list().setCurrentIndex(list().model()->index(0, 0));
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().currentIndex().row(), 1);
}

TEST_F(PlaylistFormTest, MovingTheWindowCarriesThePlayerAlong)
{
    player->move(100, 50);
    player->show();
    player->SetPlaylistVisible(true);
    // The player's move sets the starting point; from here on the window is the one that is moved.
    ASSERT_EQ(window->pos(), QPoint(100, 50 + player->height()));

    window->move(300, 400);
    // The window's top is the player's bottom: with a height of 222 the player has to go to y =
    // 178.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return player->pos() == QPoint(300, 400 - player->height()); }));

    // A hidden player stays where it is.
    player->hide();
    window->move(10, 400);
    // One pass through the events is enough here, because the check is that nothing moves and
    // there is no change to wait for.
    QCoreApplication::processEvents();
    EXPECT_EQ(player->pos(), QPoint(300, 400 - player->height()));
}

TEST_F(PlaylistFormTest, ThePlaylistFileIsLoadedFromAndStoredInTheAccount)
{
    // The tracks leave out different keys: the first has no played mark and neither has an artist,
    // so missing keys must be read as unset values.
    const QByteArray stored
        = "[playlist]\r\nCount=2\r\nCurrentTrack=1\r\n[item0]\r\nFilename=/users/alice/Music/a.mp3\r\n"
          "Title=A\r\nDuration=61\r\n[item1]\r\nFilename=/users/alice/Music/b.mp3\r\nHasBeenPlayed=1\r\n";
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".playlist")), stored));

    // An untouched window stores nothing, however often it is asked.
    EXPECT_TRUE(window->SaveToServer());
    // Nothing to store counts as success, so the call returns true without having sent an upload.
    EXPECT_EQ(stores(), QStringList());

    window->LoadFromServer();
    EXPECT_EQ(fileNames(*window->GetPlaylist()), (QStringList { QStringLiteral("a.mp3"), QStringLiteral("b.mp3") }));
    EXPECT_EQ(window->CurrentTrackIndex(), 1);
    EXPECT_TRUE(window->GetPlaylist()->IsPlayed(1));
    // A title alone is not enough for the tag text, so the row shows the file name a and not the
    // title A, followed by 61 seconds as 1:01.
    EXPECT_EQ(list().model()->index(0, 0).data().toString(), QStringLiteral("a (1:01)"));
    // The transfer may leave no copy in the session's folder. A name that begins with a dot is
    // hidden on Unix, so hidden files have to be listed too.
    EXPECT_FALSE(QDir(tempDir.path()).entryList(QDir::Files | QDir::Hidden).contains(QStringLiteral(".playlist")));

    // Loaded since the login: stored once, in the file's own form.
    window->GetPlaylist()->RemoveItem(0);
    // The track was removed from the list itself, without a word to the window. The save still
    // writes the list as it is now.
    EXPECT_TRUE(window->SaveToServer());
    EXPECT_EQ(stores(), QStringList { QStringLiteral("STOR /users/alice/.playlist") });
    TLxPlaylist back;
    // The file is read back from the emulator's disk into a fresh list, so the check covers what
    // really arrived.
    ASSERT_TRUE(back.LoadFromFile(served(QStringLiteral(".playlist"))));
    EXPECT_EQ(fileNames(back), QStringList { QStringLiteral("b.mp3") });
    // The current track was at 1, and the removal of the row before it moved it to 0.
    EXPECT_EQ(back.CurrentTrack, 0);
    EXPECT_TRUE(window->SaveToServer());
    EXPECT_EQ(stores().size(), 1);

    // A list handed over is stored.
    window->SetPlaylist(tracks(3));
    EXPECT_TRUE(window->SaveToServer());
    // Loading replaces what the list held before: the count is 3, not 4.
    ASSERT_TRUE(back.LoadFromFile(served(QStringLiteral(".playlist"))));
    EXPECT_EQ(back.Count(), 3);

    // Missing and broken files leave an empty list, which is not stored over what is there.
    for (const QByteArray& broken : { QByteArray(), QByteArray("[playlist]\r\nCount=2000000000\r\n"),
             QByteArray("\xff\xfe garbage \x00\x01", 14) }) {
        // The three cases are no file at all, a count far beyond the items present, and bytes that
        // are no playlist. The last one holds zero bytes, so its length is given.
        QFile::remove(served(QStringLiteral(".playlist")));
        // A null array stands for the missing file, which is therefore not written.
        if (!broken.isNull()) {
            ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".playlist")), broken));
        }
        // Two tracks are put in first, so the count of 0 below must come from the load.
        window->SetPlaylist(tracks(2));
        window->LoadFromServer();
        EXPECT_EQ(window->Count(), 0) << broken.toStdString();
        EXPECT_EQ(list().model()->rowCount(), 0);
        const int before = stores().size();
        // Still true and without an upload: the empty list after a failed load must not overwrite
        // the account's file.
        EXPECT_TRUE(window->SaveToServer());
        EXPECT_EQ(stores().size(), before) << broken.toStdString();
    }

    // A lost connection is not made again to store the list.
    window->SetPlaylist(tracks(2));
    // Only the connection is ended; the session still counts as logged in, which sets this case
    // apart from the next one.
    ASSERT_TRUE(core.ftp().Quit());
    // A new connection would have to send USER again, so an unchanged count proves that none was
    // made.
    const int logins = service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("USER")).size();
    EXPECT_FALSE(window->SaveToServer());
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).filter(QStringLiteral("USER")).size(), logins);

    // Not logged in: nothing is fetched or stored.
    window->SetPlaylist(tracks(2));
    core.session.SessionState = TLxSessionInfo::ssNotConnected;
    // Counting all of the account's commands shows that neither the save nor the load sent
    // anything, while the load still empties the list.
    const int commands = service.server().commandLines(QStringLiteral("alice")).size();
    EXPECT_TRUE(window->SaveToServer());
    window->LoadFromServer();
    EXPECT_EQ(window->Count(), 0);
    EXPECT_EQ(service.server().commandLines(QStringLiteral("alice")).size(), commands);
}

// A save the server refuses is shown, and the list stays unsaved: the player opening again keeps it (it is newer than
// the stored one), and the next save stores it, names exactly as the server sent them. A list of one login is never
// stored in another account.
TEST_F(PlaylistFormTest, AFailedSaveIsShownAndTriedAgain)
{
    const QByteArray before = "[playlist]\r\nCount=1\r\nCurrentTrack=0\r\n[item0]\r\nFilename=/users/alice/old.mp3\r\n";
    ASSERT_NO_FATAL_FAILURE(testsupport::writeFile(served(QStringLiteral(".playlist")), before));
    // The first name looks like UTF-8 text read as Latin-1, the second is ordinary. Both must come
    // back unchanged: a name that was tidied up would no longer match the file on the server.
    const QStringList names { QStringLiteral(u"BeyoncÃ©.mp3"), QStringLiteral(u"Café.mp3") };
    auto list = std::make_shared<TLxPlaylist>();
    for (const QString& name : names)
        list->Add(track(name));
    window->SetPlaylist(list);
    // The refusal holds for one STOR only, so the second attempt reaches the real server code.
    ASSERT_TRUE(service.server().setConfig(QJsonObject { { QStringLiteral("replies"),
        QJsonArray { QJsonObject { { QStringLiteral("command"), QStringLiteral("STOR") },
            { QStringLiteral("reply"), QStringLiteral("552 Quota exceeded") }, { QStringLiteral("times"), 1 } } } } }));

    EXPECT_FALSE(window->SaveToServer());
    EXPECT_EQ(window->lblStatus->text(), QStringLiteral("The playlist was not saved. Closing the player tries again."));
    // The refused upload has not touched the file stored earlier.
    EXPECT_EQ(testsupport::readFile(served(QStringLiteral(".playlist"))), before);
    window->show();
    ASSERT_NO_FATAL_FAILURE(saveScreenshot(window->grab().toImage(), "playlist-save-failed"));

    window->LoadFromServer();
    // The pointers are compared, so it must be the very same list and not an equal one read from
    // the server.
    EXPECT_EQ(window->GetPlaylist(), list);
    EXPECT_TRUE(window->SaveToServer());
    EXPECT_EQ(window->lblStatus->text(), QString());
    // The refused attempt and the one that worked.
    EXPECT_EQ(stores().size(), 2);
    TLxPlaylist back;
    ASSERT_TRUE(back.LoadFromFile(served(QStringLiteral(".playlist"))));
    EXPECT_EQ(fileNames(back), names);
    EXPECT_TRUE(window->SaveToServer());
    EXPECT_EQ(stores().size(), 2) << "stored: nothing more to store";

    // Failed in one account, then another logs in: the list stays out of that one's file.
    window->SetPlaylist(tracks(1));
    ASSERT_TRUE(core.ftp().Quit());
    // With the connection gone the save fails, which leaves an unsaved list that belongs to
    // alice's login.
    EXPECT_FALSE(window->SaveToServer());
    ASSERT_NO_FATAL_FAILURE(
        testsupport::logInDirectly(core, service, tempDir.path(), testsupport::TransferConnection::Closed));
    // Only the home folder changes, and that stands for the other account. The emulator still logs
    // the commands under alice, so stores() would show a wrong upload.
    core.session.HomeDir = QStringLiteral("/users/bob");
    // True, because for this account there is nothing to store.
    EXPECT_TRUE(window->SaveToServer());
    EXPECT_EQ(stores().size(), 2);
    // In the same account a list with a failed save survived the load; here it has to give way, or
    // one user's tracks would show up for another.
    window->LoadFromServer();
    EXPECT_EQ(window->Count(), 0) << "bob's list, not alice's";
    window->hide();
}

TEST_F(PlaylistFormTest, AnEnqueueWhilePlayingKeepsTheCurrentTrack)
{
    client::PlayerGlue glue(core, *player);
    core.session.RemoteDir = QStringLiteral("/users/alice/Music");
    // The last argument says whether to add to the list. With false the files become the new list,
    // and the first one starts to play.
    glue.PlayFiles({ QStringLiteral("0.mp3"), QStringLiteral("1.mp3") }, core.session.RemoteDir, false);
    EXPECT_TRUE(player->isVisible());
    // The first track's open must be under way before the second track overtakes it, or the two opens may reach
    // the audio layer in either order.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return audio->opens() == 1; }));
    window->SelectTrack(1);
    player->PlayCurrentTrack();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return audio->opens() == 2; }));
    // Opens are counted from 0, so this answers the second track's open. The first one never gets
    // an answer, as its track was left before it opened.
    ASSERT_NE(audio->succeed(1), 0u);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return player->Controller().PlayState() == PlayerController::psPlaying; }));
    // Held on to so that the check below can tell an extended list from a replaced one.
    const auto playing = window->GetPlaylist();

    // With true the files are added at the end. The text file is no track and is left out, so the
    // list grows by one.
    glue.PlayFiles({ QStringLiteral("2.mp3"), QStringLiteral("notes.txt") }, core.session.RemoteDir, true);

    EXPECT_EQ(window->GetPlaylist(), playing);
    EXPECT_EQ(fileNames(*playing),
        (QStringList { QStringLiteral("0.mp3"), QStringLiteral("1.mp3"), QStringLiteral("2.mp3") }));
    EXPECT_EQ(window->CurrentTrackIndex(), 1);
    // Track 0 was started before, so its mark stays; the new track comes in without one and is
    // still open to shuffle.
    EXPECT_TRUE(playing->IsPlayed(0));
    EXPECT_FALSE(playing->IsPlayed(2));
    // The view has to learn of the added row, not just the list behind it.
    EXPECT_EQ(list().model()->rowCount(), 3);
    EXPECT_EQ(player->Controller().PlayState(), PlayerController::psPlaying);
    // No third open: the running stream was not started again.
    EXPECT_EQ(audio->opens(), 2);
}

} // namespace
