#pragma once

#include "foundation/ui/LxForm.h"
#include "player/AudioOutput.h"
#include "player/PlayerControl.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QSlider;
class QSystemTrayIcon;
class QTimer;
class TLxLabel;
class TfrmPlaylist;
class TSkinModule;

namespace foundation {
class ActionList;
class SkinFrame;
class SkinObjects;
} // namespace foundation

namespace session {
class Session;
}

namespace player {
class PlayerController;
}

// The client's MP3 player: a small frameless window, always on top, skinned by the player skin set through its
// named skin objects (the transport buttons, the mute and shuffle switches, the position and volume track bars,
// the areas for the track text, the time and the repeat button). It plays the tracks of the playlist window's
// playlist as streams of the local proxy (PlayerController decides everything; the window shows it), docks the
// playlist window below itself, and hides into the notification area where there is one. The main window makes
// one at start-up and drives it through PlayerControl. Main thread only.
class TfrmPlayer : public foundation::TLxFormOf<QWidget>, public player::PlayerControl
{
public:
    // Skins: the program's skin (the player set and its file); Audio: the audio layer (the desktop's output when
    // none is given).
    TfrmPlayer(session::Session& Core, const TSkinModule& Skins, std::unique_ptr<player::AudioOutput> Audio = {},
        QWidget* Owner = nullptr);
    ~TfrmPlayer() override;

    // The playlist window below the player, made after it; null until then, and once it is gone.
    void SetPlaylistWindow(TfrmPlaylist* Window);
    TfrmPlaylist* PlaylistWindow() const;

    // PlayerControl
    bool IsVisible() const override { return isVisible(); }
    bool IsInNotificationArea() const override { return IsInTray(); }
    std::shared_ptr<TLxPlaylist> GetPlaylist() override;
    void SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist, bool PlayNow) override;
    void PlayCurrentTrack() override;
    void LoadFromServer() override;
    void Show() override;

    void PlayTrack(int Index);
    // True while the player is hidden into the notification area.
    bool IsInTray() const;
    // Shows the playlist window docked below the player, or hides it.
    void SetPlaylistVisible(bool Value);
    bool PlaylistVisible() const { return FPlaylistVisible; }
    // The player's keys (the playlist window forwards its key presses here); true when the key was the player's.
    bool HandleKey(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    void SetPlayState(quint8 State);
    void Play(const QString& Path);
    void StopStream();

    player::PlayerController& Controller() const { return *FController; }
    // The skin check: the loaded player style sheet measured, the set reloaded when it is empty.
    void CheckSkin();

    QString Title;
    foundation::SkinObjects* DSF = nullptr;
    TLxLabel* lblTrackInfo = nullptr;
    TLxLabel* lblTime = nullptr;
    QPushButton* btnRepeat = nullptr;
    foundation::ActionList* alPlayer = nullptr;
    QAction* acPrev = nullptr;
    QAction* acPlay = nullptr;
    QAction* acPause = nullptr;
    QAction* acStop = nullptr;
    QAction* acNext = nullptr;
    QAction* acToggleMute = nullptr;
    QAction* acVolumeInc = nullptr;
    QAction* acVolumeDec = nullptr;
    QAction* acTogglePlaylist = nullptr;
    QAction* acToggleShuffle = nullptr;
    QAction* acToggleRepeat = nullptr;
    QAction* acChangeVolume = nullptr;
    QAction* acMinimize = nullptr;
    QAction* AcTest = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* pmTray = nullptr;
    QAction* miShow = nullptr;
    QAction* miClose = nullptr;
    QTimer* tmGraphicsBugFix = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    class PlaylistAccess;

    QAction* addAction(const char* Name, const QString& Text, void (TfrmPlayer::*Handler)());
    QPushButton* addSkinButton(const QString& Name);
    void buildLayout();
    void showDisplay();
    void setButtonDown(const QString& Name, bool Down);
    void DSFMouseDownEvent(const QString& IDName);
    void acTogglePlaylistExecute();
    void acMinimizeExecute();
    void restoreFromTray();
    void dockPlaylist();
    void runAction(const QString& Name);

    const TSkinModule& FSkins;
    std::unique_ptr<player::AudioOutput> FAudio;
    std::unique_ptr<PlaylistAccess> FPlaylist;
    std::unique_ptr<player::PlayerController> FController;
    foundation::SkinFrame* FFrame = nullptr;
    QSlider* FPositionBar = nullptr;
    QSlider* FVolumeBar = nullptr;
    bool FPlaylistVisible = false;
    bool FVolumeDragging = false;
};
