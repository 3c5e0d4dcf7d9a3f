#pragma once

#include "player/AudioOutput.h"
#include "player/LxPlaylist.h"
#include "player/LxStreamQueue.h"
#include "player/PlaylistOrder.h"

#include <QObject>
#include <QString>

#include <list>
#include <memory>
#include <thread>

class QTimer;

namespace session {
class Session;
}

namespace player {

struct EventGate;

// The playlist as the player uses it (the playlist window in the program).
class PlayerPlaylist
{
public:
    virtual ~PlayerPlaylist() = default;

    virtual int Count() const = 0;
    virtual int CurrentTrackIndex() const = 0;
    virtual QString FileNameOf(int Index) const = 0;
    virtual QString CurrentTrackText() const = 0;
    virtual int CurrentDuration() const = 0;
    // Makes Index the current track.
    virtual void SelectTrack(int Index) = 0;
    // The track after or before the current one under the player's repeat mode and shuffle; -1 for none.
    virtual int NextTrackIndex(int RepeatMode, bool Shuffle) = 0;
    virtual int PrevTrackIndex(int RepeatMode, bool Shuffle) = 0;
};

// A playlist held by the player itself (no playlist window): the tracks of List under the playlist rules, drawing
// with Random.
class OwnPlaylist : public PlayerPlaylist
{
public:
    explicit OwnPlaylist(const session::Session& Core, RandomIndex Random = SystemRandomIndex());

    int Count() const override { return List->Count(); }
    int CurrentTrackIndex() const override { return List->CurrentTrack; }
    QString FileNameOf(int Index) const override;
    QString CurrentTrackText() const override;
    int CurrentDuration() const override;
    void SelectTrack(int Index) override;
    int NextTrackIndex(int RepeatMode, bool Shuffle) override;
    int PrevTrackIndex(int RepeatMode, bool Shuffle) override;

    // Never null.
    std::shared_ptr<TLxPlaylist> List;

private:
    const session::Session& FCore;
    RandomIndex FRandom;
};

// What the player window shows, as the controller decided it.
struct PlayerDisplay
{
    QString LabelText; // lblTrackInfo: "&" doubled, since the label draws accelerator characters
    QString TrackHint; // lblTrackInfo's hint and the tray icon's tooltip: the text as it is
    QString TimeText; // "mm:ss"; empty when not playing
    bool TimeVisible = false;
    int Position = 0; // the position bar, 0 to 100
    bool TransportEnabled = true; // prev, play, pause, stop and next
    bool PlayDown = false;
    bool PauseDown = false;
    bool StopDown = false;
    bool MuteOn = false;
    int VolumeBar = 0; // -1 while muted
    bool ShuffleOn = false;
    QString RepeatButton = QStringLiteral("repeatoffbutton"); // the repeat button's skin object name
};

// The player without its window: the play state, the stream requests and their threads, volume, mute, repeat,
// shuffle, the transport actions, the keys and the texts the window shows. It asks the server for a stream token
// per track, opens the stream address at the session's stream port on a thread of its own (only the blocking open
// runs there; the main thread decides what the result becomes), and reacts to the audio layer's events on the main
// thread. Main thread, except where a member says otherwise.
class PlayerController : public QObject
{
    Q_OBJECT

public:
    enum : quint8 {
        psPlaying = 0,
        psPaused = 1,
        psStopped = 2,
        psConnecting = 3,
    };

    // Core gives the stream port and the services for the stream token; the playlist and the audio layer outlive the
    // controller. NetBuffer: the audio layer's network buffer in ms (NetBufferOf the configured value).
    PlayerController(
        session::Session& Core, AudioOutput& Audio, PlayerPlaylist& Playlist, int NetBuffer, QObject* Parent = nullptr);
    // Shutdown().
    ~PlayerController() override;

    void PlayCurrentTrack();
    // Plays the track Index of the playlist; nothing for an index outside it.
    void PlayTrack(int Index);
    // Stops what plays and streams Path: a token from the server, then the stream at the session's stream port.
    // Without a stream port (the proxy gave none) the player says so and asks the server nothing.
    void Play(const QString& Path);
    // Stops and frees the current stream and ends its token on the server.
    void StopStream();
    void SetPlayState(quint8 State);

    void acPlay();
    void acPause();
    void acStop();
    void acNext();
    void acPrev();
    void acToggleMute();
    void acVolumeInc();
    void acVolumeDec();
    void acToggleShuffle();
    void acToggleRepeat();
    // The volume track bar's value.
    void acChangeVolume(int Value);

    void SetVolume(int Value);
    void SetMute(bool Value, bool WithMessage);
    // A player::RepeatMode.
    void SetRepeat(quint8 Mode);
    void SetShuffle(bool Value);

    // The window was shown or hidden.
    void WindowShown();
    void WindowHidden();
    // The window closes: the stream stops and its token ends.
    void Close();
    // Stops every stream, cancels the pending opens and joins every stream thread; the controller then plays
    // nothing more. Also done by the destructor.
    void Shutdown();

    // The configured network buffer (ms, as text): its number, 5000 when it is none.
    static int NetBufferOf(const QString& Text);
    // The action name ("acPrev", ...) of a key the player handles (the window's keys and those the playlist
    // window forwards); empty for others.
    static QString KeyAction(int Key, Qt::KeyboardModifiers Modifiers);

    // The position display: time and bar from the current stream.
    void UpdatePosition();

    quint8 PlayState() const { return FPlayState; }
    AudioOutput::Handle Channel() const { return FChannel; }
    int Volume() const { return FVolume; }
    bool Muted() const { return FMuted; }
    quint8 RepeatMode() const { return FRepeatMode; }
    bool Shuffle() const { return FShuffle; }
    QString Token() const { return FToken; }
    QString TrackText() const { return FTrackText; }
    int NetBuffer() const { return FNetBuffer; }
    const PlayerDisplay& Display() const { return FDisplay; }
    // Stream threads not yet joined.
    int StreamThreads() const { return static_cast<int>(FThreads.size()); }

signals:
    // Display() changed.
    void DisplayChanged();

private:
    struct StreamThread;

    void startStreamThread(const QString& Url, int Id);
    void openFinished(StreamThread* Thread);
    void streamEvent(AudioOutput::Handle Stream, AudioOutput::Event What);
    void endOfStream();
    void streamFailed(const QString& Url);
    void applyVolume();
    void setTrackText(const QString& Text);
    void setStatusText(const QString& Text);
    void flashText(const QString& Text);
    void setPositionDisplay(bool On);
    void updateSwitches();
    void changed();

    session::Session& FCore;
    AudioOutput& FAudio;
    PlayerPlaylist& FPlaylist;

    AudioOutput::Handle FChannel = 0;
    quint8 FPlayState = psStopped;
    bool FMuted = false;
    int FVolume = -1;
    quint8 FRepeatMode = player::rmOff;
    bool FShuffle = false;
    QString FTrackText;
    int FNetBuffer = 5000;
    TLxStreamQueue FQueue;
    int FStreamId = 0;
    QString FToken;
    bool FShutDown = false;
    bool FAudioStarted = false;

    QTimer* tmPosition;
    QTimer* tmStatusFlash;
    PlayerDisplay FDisplay;
    std::list<std::unique_ptr<StreamThread>> FThreads;
    // The audio layer's threads and the stream threads reach the controller only through it.
    std::shared_ptr<EventGate> FGate;
    QString FChannelUrl;
    // Counts the plays, so that one overtaken while it asked for its token gives way.
    quint64 FPlaySerial = 0;
};

} // namespace player
