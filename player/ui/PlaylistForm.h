#pragma once

#include "foundation/ui/LxForm.h"
#include "player/PlaylistOrder.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class TfrmPlayer;
class TLxPlaylist;
struct TSkinData;

namespace foundation {
class SkinObjects;
}

namespace session {
class Session;
}

namespace player {
class PlaylistRows;
}

// A colour of the user-interface values as stored: a number 0x00BBGGRR, or a negative number naming a system
// colour by its low byte (window, window text, highlight, ...), taken from Palette.
QColor StoredColor(int Value, const QPalette& Palette);

// The window below the player that shows the playlist the player plays: a double click plays a row, Delete removes
// the selected rows, keys go to the player. It picks the next track by the player's repeat and shuffle, and keeps the
// playlist in the account as ".playlist". Made once at start-up without owner, after the player, whose size it
// copies. Main thread.
class TfrmPlaylist : public foundation::TLxFormOf<QWidget>
{
public:
    // A value of the user-interface data by name, Default when it has none (GetGuiInteger).
    using GuiInteger = std::function<int(const QString& Name, int Default)>;

    // Skin: the playlist skin set; a set that did not load leaves the window plain. Colours: the window's
    // "playlist." values.
    TfrmPlaylist(session::Session& Core, const TSkinData& Skin, const GuiInteger& Colours);
    ~TfrmPlaylist() override;

    // The player this window sits under: its size sets the window's width (also its widest) and twice its height
    // (its lowest: once), its moves carry this window along, and it gets the rows double-clicked and the keys.
    void SetPlayer(TfrmPlayer* Player);

    // Makes Playlist the one shown (an empty one for null), asks the server for the tags of its tracks and shows it.
    void SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist);
    std::shared_ptr<TLxPlaylist> GetPlaylist() const { return FPlaylist; }
    int Count() const;
    int CurrentTrackIndex() const;
    QString FileNameOf(int Index) const;
    QString CurrentTrackText() const;
    int CurrentDuration() const;
    // Makes Index the current track (marked played) and shows it; nothing for an empty list.
    void SelectTrack(int Index);

    // The playlist rules (PlaylistOrder) on the shown playlist, drawing with this window's random source.
    int NextTrackIndex(int Repeat, bool Shuffle);
    int PrevTrackIndex(int Repeat, bool Shuffle) const;
    int RandomTrackIndex(int Repeat);
    // Replaces the random source (a fixed sequence in tests).
    void SetRandomIndex(player::RandomIndex Random) { FRandom = std::move(Random); }

    // Empties the playlist, then, when logged in, reads ".playlist" from the home folder; a missing or unreadable
    // file leaves the list empty. A list of this account whose save failed is kept instead: it is newer than the
    // stored one.
    void LoadFromServer();
    // When logged in and the playlist was loaded, handed over or changed since the last save: stores it as
    // ".playlist" in the home folder of the account it was made in (a list of an earlier login is never stored
    // in another account). An untouched list never replaces the stored one, and a lost main connection is not
    // made again for it. True when nothing had to be stored or the server took it. A failed save is shown in
    // lblStatus and the list stays unsaved, so that the next save tries again.
    bool SaveToServer();
    // Shows the playlist's rows again, keeping the selected row.
    void RefreshList();

    // The popup's remove item enabled as the selection allows: some row selected, none of them the current track.
    void UpdateRemoveItem();
    // Removes the selected rows, last to first, unless the current track is among them.
    void miRemoveClick();

    QListView* lbPlaylist = nullptr;
    // Empty, or why the playlist is not stored in the account.
    QLabel* lblStatus = nullptr;
    QMenu* pmPlaylist = nullptr;
    QAction* miRemove = nullptr;
    foundation::SkinObjects* DSF = nullptr;

    // Colours read at creation: the list's, a row's text, the current track's text, a selected row's background.
    QColor ListColor;
    QColor NormalColor;
    QColor CurrentColor;
    QColor SelectedColor;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;

private:
    void playIndex(int Index);
    void followPlayer();
    // The bottom-right resize from the press at From (global), by the desktop where it can.
    void startResize(const QPoint& From);

    session::Session& FCore;
    // Weak: the main window frees the player first.
    QPointer<TfrmPlayer> FPlayer;
    std::shared_ptr<TLxPlaylist> FPlaylist;
    player::PlaylistRows* FRows = nullptr;
    player::RandomIndex FRandom;

    // The shown playlist against the one stored in the account.
    enum class StoreState {
        Stored, // nothing to store
        Unsaved, // loaded, handed over or changed since the last save
        SaveFailed, // the last save failed; the next one tries again
    };
    // A changed list becomes Unsaved unless its save already failed.
    void markChanged();
    // Starts a new list's store state: Unsaved in the current account, or Stored; clears the status.
    void startStoreState(StoreState State);
    // The server and home folder of the login on show: where ".playlist" goes.
    QString account() const;
    StoreState FStoreState = StoreState::Stored;
    // The account (see account()) that an unsaved list belongs to.
    QString FStoreAccount;
    // A bottom-right resize that follows the mouse, where the desktop does not size the window itself.
    QPushButton* FResizeButton = nullptr;
    bool FResizing = false;
    QPoint FResizeFrom;
    QSize FResizeSize;
};
