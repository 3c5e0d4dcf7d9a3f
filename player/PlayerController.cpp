/*
 * Drives playback of a playlist: picks the track, asks the session for a stream token, opens the
 * stream from a local port on a thread of its own and keeps the display data for the window. Play
 * registers each request in FQueue and starts a StreamThread; the thread posts its result through
 * the EventGate, and openFinished on the main thread decides whether to play or drop it. Stream
 * events take the same gate to streamEvent, which moves on when a track ends. Shutdown closes the
 * gate before it joins the threads, and the destructor runs it too.
 */
#include "player/PlayerController.h"

#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "session/Session.h"
#include "session/SessionServices.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace player {

namespace {

constexpr int kPositionIntervalMs = 1000;
constexpr int kFlashMs = 1000;
constexpr int kDefaultNetBuffer = 5000;
constexpr int kVolumeStep = 2;

// A token goes into the stream address as its path: one with a blank or a control character is no token the
// proxy could serve, and would make a different address.
bool isUsableToken(const QString& Token)
{
    if (Token.isEmpty())
        return false;
    return std::none_of(
        Token.cbegin(), Token.cend(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; });
}

QString escapeAccelerators(QString Text)
{
    // Labels read a single & as the mark of a shortcut letter, so R&B has to become R&&B to show
    // as R&B.
    return Text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

OwnPlaylist::OwnPlaylist(const session::Session& Core, RandomIndex Random)
    : List(std::make_shared<TLxPlaylist>())
    , FCore(Core)
    , FRandom(std::move(Random))
{
}

QString OwnPlaylist::FileNameOf(int Index) const
{
    return List->GetItem(Index).FileName;
}

QString OwnPlaylist::CurrentTrackText() const
{
    return List->CurrentTrackText(FCore);
}

int OwnPlaylist::CurrentDuration() const
{
    return List->CurrentDuration();
}

void OwnPlaylist::SelectTrack(int Index)
{
    if (List->Count() > 0)
        List->SetCurrentTrack(Index);
}

int OwnPlaylist::NextTrackIndex(int RepeatMode, bool Shuffle)
{
    // The player:: prefix picks the free function; the bare name would find this member.
    return player::NextTrackIndex(*List, RepeatMode, Shuffle, FRandom);
}

int OwnPlaylist::PrevTrackIndex(int, bool Shuffle)
{
    return player::PrevTrackIndex(*List, Shuffle);
}

// The audio layer's threads and the stream threads hand their results to the main thread through the gate, which
// the controller closes before it goes.
struct EventGate
{
    std::mutex Lock;
    PlayerController* Target = nullptr;

    // Call(PlayerController*) runs on the main thread, unless the controller is gone or shut down by then.
    template <class F> void post(F Call)
    {
        // The lock is held until the call is queued, so Shutdown cannot clear Target between the
        // check and the post. Qt drops calls still queued when the target object is destroyed.
        std::lock_guard guard(Lock);
        if (PlayerController* target = Target)
            QMetaObject::invokeMethod(
                target, [target, Call] { Call(target); }, Qt::QueuedConnection);
    }
};

struct PlayerController::StreamThread
{
    int Id = 0;
    QString Url;
    std::atomic<AudioOutput::Handle> Result { 0 };
    // Last member, so it is destroyed first: jthread's destructor joins the thread while the
    // fields it writes still exist.
    std::jthread Thread;
};

PlayerController::PlayerController(
    session::Session& Core, AudioOutput& Audio, PlayerPlaylist& Playlist, int NetBuffer, QObject* Parent)
    : QObject(Parent)
    , FCore(Core)
    , FAudio(Audio)
    , FPlaylist(Playlist)
    , tmPosition(new QTimer(this))
    , tmStatusFlash(new QTimer(this))
    , FGate(std::make_shared<EventGate>())
{
    FGate->Target = this;
    tmPosition->setObjectName(QStringLiteral("tmPosition"));
    tmPosition->setInterval(kPositionIntervalMs);
    connect(tmPosition, &QTimer::timeout, this, &PlayerController::UpdatePosition);
    tmStatusFlash->setObjectName(QStringLiteral("tmStatusFlash"));
    tmStatusFlash->setInterval(kFlashMs);
    tmStatusFlash->setSingleShot(true);
    connect(tmStatusFlash, &QTimer::timeout, this, [this] {
        FDisplay.LabelText = escapeAccelerators(FTrackText);
        changed();
    });

    // The calls below fill FDisplay through the normal setters. The switches flash their texts, so
    // the label first reads "Mute off", and the flash timer then puts back "Stopped." if nothing
    // else has happened.
    setPositionDisplay(false);
    SetPlayState(psStopped);
    // -1 means no volume chosen yet; WindowShown turns it into 50.
    FVolume = -1;
    SetShuffle(false);
    SetRepeat(player::rmOff);

    FNetBuffer = NetBuffer;

    SetMute(false, true);

    // The sink holds the gate weakly, so an event that comes after the controller is gone finds
    // nothing to lock and is dropped.
    std::weak_ptr<EventGate> gate = FGate;
    FAudio.SetEventSink([gate](AudioOutput::Handle Stream, AudioOutput::Event What) {
        if (const auto open = gate.lock())
            open->post([Stream, What](PlayerController* Target) { Target->streamEvent(Stream, What); });
    });
}

PlayerController::~PlayerController()
{
    Shutdown();
}

void PlayerController::PlayCurrentTrack()
{
    PlayTrack(FPlaylist.CurrentTrackIndex());
}

void PlayerController::PlayTrack(int Index)
{
    if (Index < 0 || Index >= FPlaylist.Count())
        return;
    FPlaylist.SelectTrack(Index);
    Play(FPlaylist.FileNameOf(Index));
}

void PlayerController::Play(const QString& Path)
{
    if (FShutDown)
        return;
    DebugTrace(QStringLiteral("Play ") + Path);
    if (FPlayState == psPlaying || FPlayState == psPaused)
        StopStream();
    DebugTrace(QStringLiteral("Connecting to new track"));
    SetPlayState(psConnecting);
    // Requests still opening are overtaken now, so that none of them starts while the token is asked for, or
    // after that failed.
    FQueue.StopAll();
    FAudio.StopAll();

    // Marks this call as the newest: if it takes 1 and a play during GetStreamToken takes 2, the
    // first one finds 1 != 2 afterwards, ends its own token and leaves the state alone.
    const quint64 serial = ++FPlaySerial;
    // Without the proxy's stream port there is nowhere to ask: any other port belongs to another service.
    const int port = FCore.session.StreamPort;
    if (port <= 0 || port > 65535) {
        DebugTrace(QStringLiteral("No stream port"));
        FToken.clear();
        SetPlayState(psStopped);
        setStatusText(_("Can't play: the server offers no stream."));
        return;
    }
    // The audio layer starts with the first track: a client that never plays does not pay for it.
    if (!FAudioStarted) {
        // Set before Init, so a failed start is not tried again; the opens then fail and end in
        // streamFailed.
        FAudioStarted = true;
        if (!FAudio.Init())
            DebugTrace(QStringLiteral("Can't initialize device"));
        FAudio.SetNetBuffer(FNetBuffer);
    }
    QString token;
    const bool got = FCore.Services().GetStreamToken(Path, token);
    if (serial != FPlaySerial || FShutDown) {
        // Another play came while the server was asked (its wait runs events); that one goes on.
        FCore.Services().KillPlaylist(token);
        return;
    }
    if (!got || !isUsableToken(token)) {
        if (got)
            DebugTrace(QStringLiteral("Unusable stream token"));
        FToken.clear();
        SetPlayState(psStopped);
        return;
    }
    FToken = token;

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    // setPath takes the token as plain text, so a ? or # in it is percent-encoded in the address
    // and stays part of the path.
    url.setPath(QLatin1Char('/') + token);
    const QString address = url.toString(QUrl::FullyEncoded);

    // The request is in the queue before its thread starts, because openFinished drops a stream
    // whose id it cannot find.
    FStreamId = FQueue.Add(address, Path);
    FQueue.SetState(FStreamId, TLxStreamData::StateConnecting);
    FQueue.PrintTable();
    startStreamThread(address, FStreamId);
}

void PlayerController::startStreamThread(const QString& Url, int Id)
{
    auto thread = std::make_unique<StreamThread>();
    thread->Id = Id;
    thread->Url = Url;
    // The thread works through this raw pointer; it stays valid because the entry leaves FThreads
    // only after a join.
    StreamThread* self = thread.get();
    std::weak_ptr<EventGate> gate = FGate;
    AudioOutput& audio = FAudio;
    // The thread gets its own copies of the address and the id; it only opens, and the main thread decides.
    self->Thread = std::jthread([self, gate, &audio, Url](std::stop_token Stop) {
        const AudioOutput::Handle handle = audio.Open(
            Url, [](const QString& Line) { DebugTrace(QStringLiteral("StatusProc: ") + Line); }, Stop);
        self->Result = handle;
        if (const auto open = gate.lock())
            open->post([self](PlayerController* Target) { Target->openFinished(self); });
    });
    FThreads.push_back(std::move(thread));
}

void PlayerController::openFinished(StreamThread* Thread)
{
    // The pointer is only compared until it is found: a call queued before Shutdown can run after
    // FThreads was cleared, when it points to freed memory.
    const auto found = std::find_if(FThreads.begin(), FThreads.end(),
        [Thread](const std::unique_ptr<StreamThread>& candidate) { return candidate.get() == Thread; });
    if (found == FThreads.end())
        return;
    // The thread posted this as its last step.
    (*found)->Thread.join();
    const int id = (*found)->Id;
    const QString url = (*found)->Url;
    const AudioOutput::Handle handle = (*found)->Result;
    FThreads.erase(found);

    // An overtaken stream may have opened successfully, so its handle is freed here; for 0 that
    // does nothing.
    if (!FQueue.Find(id) || FQueue.IsStopped(id)) {
        FAudio.Free(handle);
        DebugTrace(Format(QStringLiteral("stopped %d"), { id }));
        FQueue.Remove(id);
        return;
    }
    if (handle == 0) {
        FQueue.Remove(id);
        streamFailed(url);
        return;
    }
    // The channel of a track that ended or was stopped by acStop is still held, as neither frees
    // it, and goes now.
    FAudio.Free(FChannel);
    FChannel = handle;
    FChannelUrl = url;
    applyVolume();
    FAudio.Play(FChannel);
    SetPlayState(psPlaying);
    FQueue.SetState(id, TLxStreamData::StateStarted);
    FQueue.Remove(id);
}

void PlayerController::streamFailed(const QString& Url)
{
    // The token was used by the failed request; there is nothing left to end on the server.
    FToken.clear();
    SetPlayState(psStopped);
    setStatusText(_("Not playing."));
    DebugTrace(QStringLiteral("Can't play stream ") + Url);
}

void PlayerController::streamEvent(AudioOutput::Handle Stream, AudioOutput::Event What)
{
    // FChannel is 0 while no stream is held, so a 0 has to be refused on its own; the other test
    // drops late events of earlier streams.
    if (Stream == 0 || Stream != FChannel)
        return;
    switch (What) {
    case AudioOutput::Event::End:
        DebugTrace(QStringLiteral("EndSync (End of stream)"));
        FToken.clear();
        SetPlayState(psStopped);
        // An index below 0 ends in PlayTrack without effect, and the player stays stopped as set
        // above.
        PlayTrack(FPlaylist.NextTrackIndex(FRepeatMode, FShuffle));
        break;
    case AudioOutput::Event::Broken:
        DebugTrace(QStringLiteral("Stream broke off"));
        streamFailed(FChannelUrl);
        break;
    case AudioOutput::Event::Stalled:
        DebugTrace(QStringLiteral("StallSync: stalled"));
        // acStop keeps FChannel, so a stall can still be reported for a stopped stream and must
        // not replace the "Stopped." text.
        if (FPlayState != psStopped)
            setStatusText(_("[Buffering] ") + FPlaylist.CurrentTrackText());
        break;
    case AudioOutput::Event::Resumed:
        DebugTrace(QStringLiteral("StallSync: resumed"));
        setTrackText(FPlaylist.CurrentTrackText());
        break;
    }
}

void PlayerController::StopStream()
{
    DebugTrace(QStringLiteral("StopStream()"));
    FAudio.Stop(FChannel);
    FAudio.Free(FChannel);
    FChannel = 0;
    // Handle and token are cleared before the server call, so code running during it finds neither
    // and cannot end them twice.
    const QString token = FToken;
    FToken.clear();
    FCore.Services().KillPlaylist(token);
}

void PlayerController::SetPlayState(quint8 State)
{
    FPlayState = State;
    switch (State) {
    case psPlaying:
        setTrackText(FPlaylist.CurrentTrackText());
        setPositionDisplay(true);
        FDisplay.TransportEnabled = true;
        break;
    case psPaused:
        break;
    case psStopped:
        setStatusText(_("Stopped."));
        setPositionDisplay(false);
        break;
    case psConnecting:
        setStatusText(_("[Connecting]") + QLatin1Char(' ') + FPlaylist.CurrentTrackText());
        setPositionDisplay(false);
        FDisplay.TransportEnabled = false;
        break;
    default:
        break;
    }
    FDisplay.PlayDown = State == psPlaying || State == psConnecting;
    FDisplay.PauseDown = State == psPaused;
    FDisplay.StopDown = State == psStopped;
    UpdatePosition();
}

void PlayerController::UpdatePosition()
{
    const int activity = FAudio.Activity(FChannel);
    // A stalled stream counts as neither, so its time is cleared until an update after it resumes.
    if (activity != AudioOutput::ActivityPlaying && activity != AudioOutput::ActivityPaused) {
        FDisplay.TimeText.clear();
        FDisplay.Position = 0;
    } else {
        const double seconds = std::max(0.0, FAudio.PositionSeconds(FChannel));
        const qint64 r = std::llround(seconds);
        // Minutes are not split into hours: 3725 seconds give 3725 / 60 = 62 and 3725 % 60 = 5,
        // shown as 62:05.
        FDisplay.TimeText = Format(QStringLiteral("%.2d:%.2d"), { r / 60, r % 60 });
        const int duration = FPlaylist.CurrentDuration();
        // An unknown duration (0 or -1) keeps the bar at 0. Otherwise it is a percentage, 50 of
        // 200 seconds giving 25, held at 100 when the stream runs longer than its tag says.
        FDisplay.Position
            = duration < 1 ? 0 : static_cast<int>(std::clamp<qint64>(std::llround(seconds / duration * 100), 0, 100));
    }
    changed();
}

void PlayerController::setPositionDisplay(bool On)
{
    if (On)
        tmPosition->start();
    else
        tmPosition->stop();
    FDisplay.TimeVisible = On;
}

void PlayerController::setTrackText(const QString& Text)
{
    FTrackText = Text;
    FDisplay.LabelText = escapeAccelerators(Text);
    FDisplay.TrackHint = Text;
    changed();
}

void PlayerController::setStatusText(const QString& Text)
{
    setTrackText(Text);
}

void PlayerController::flashText(const QString& Text)
{
    // FTrackText stays untouched, which is what the flash timer puts back after a second. A flash
    // during another restarts that second.
    FDisplay.LabelText = escapeAccelerators(Text);
    tmStatusFlash->start();
    changed();
}

void PlayerController::acPlay()
{
    switch (FPlayState) {
    case psPlaying:
        acPause();
        break;
    case psPaused:
        SetPlayState(psPlaying);
        FAudio.Play(FChannel);
        break;
    default:
        // Stopped and connecting both start the current track anew; Play then overtakes a request
        // still opening.
        PlayCurrentTrack();
        break;
    }
}

void PlayerController::acPause()
{
    switch (FPlayState) {
    case psPaused:
        SetPlayState(psPlaying);
        FAudio.Play(FChannel);
        break;
    case psStopped:
        break;
    default:
        SetPlayState(psPaused);
        FAudio.Pause(FChannel);
        break;
    }
}

void PlayerController::acStop()
{
    FAudio.StopAll();
    FQueue.StopAll();
    FQueue.TakeFinished();
    FQueue.PrintTable();
    SetPlayState(psStopped);
}

void PlayerController::acNext()
{
    const int index = FPlaylist.NextTrackIndex(FRepeatMode, FShuffle);
    // Without a next track the player stops, while acPrev without a previous one changes nothing.
    if (index < 0)
        acStop();
    else
        PlayTrack(index);
}

void PlayerController::acPrev()
{
    const int index = FPlaylist.PrevTrackIndex(FRepeatMode, FShuffle);
    if (index >= 0)
        PlayTrack(index);
}

void PlayerController::acToggleMute()
{
    SetMute(!FMuted, true);
}

void PlayerController::acVolumeInc()
{
    SetVolume(std::min(FVolume + kVolumeStep, 100));
}

void PlayerController::acVolumeDec()
{
    SetVolume(std::max(FVolume - kVolumeStep, 0));
}

void PlayerController::acToggleShuffle()
{
    SetShuffle(!FShuffle);
}

void PlayerController::acToggleRepeat()
{
    SetRepeat(static_cast<quint8>((FRepeatMode + 1) % 3));
}

void PlayerController::acChangeVolume(int Value)
{
    SetVolume(Value);
}

void PlayerController::SetVolume(int Value)
{
    FVolume = std::clamp(Value, -1, 100);
    // Moving the volume ends a mute, without the flash text. FVolume is set first, so SetMute
    // already applies the new value.
    if (FMuted)
        SetMute(false, false);
    updateSwitches();
    applyVolume();
    changed();
}

void PlayerController::SetMute(bool Value, bool WithMessage)
{
    FMuted = Value;
    updateSwitches();
    applyVolume();
    if (WithMessage)
        flashText(FMuted ? _("Mute on") : _("Mute off"));
    changed();
}

void PlayerController::applyVolume()
{
    // Muting sends 0 but leaves FVolume alone, so unmuting brings the old level back; -1 (not
    // chosen yet) also sends 0.
    FAudio.SetVolume(FChannel, FMuted ? 0 : std::max(FVolume, 0));
}

void PlayerController::SetRepeat(quint8 Mode)
{
    static const char* const names[] = { "repeatoffbutton", "repeatallbutton", "repeattrackbutton" };
    // The mode indexes both arrays, so one above rmTrack becomes off before it is used.
    FRepeatMode = Mode > player::rmTrack ? quint8(player::rmOff) : Mode;
    const QString texts[] = { _("Repeat off"), _("Repeat all"), _("Repeat track") };
    FDisplay.RepeatButton = QString::fromLatin1(names[FRepeatMode]);
    flashText(texts[FRepeatMode]);
}

void PlayerController::SetShuffle(bool Value)
{
    FShuffle = Value;
    updateSwitches();
    flashText(FShuffle ? _("Shuffle on") : _("Shuffle off"));
}

void PlayerController::updateSwitches()
{
    FDisplay.MuteOn = FMuted;
    FDisplay.VolumeBar = FMuted ? -1 : FVolume;
    FDisplay.ShuffleOn = FShuffle;
}

void PlayerController::WindowShown()
{
    if (FVolume == -1)
        SetVolume(50);
}

void PlayerController::WindowHidden()
{
    FCore.session.PlayerVolume = std::max(FVolume, 0);
}

void PlayerController::Close()
{
    StopStream();
    acStop();
}

void PlayerController::Shutdown()
{
    if (FShutDown)
        return;
    // Set first, so that a Play still waiting for its token gives up when the wait returns.
    FShutDown = true;
    {
        // The lock is released before the joins below, because a thread ending now needs it to
        // look at the gate.
        std::lock_guard guard(FGate->Lock);
        FGate->Target = nullptr;
    }
    FQueue.StopAll();
    FAudio.StopAll();
    // All threads are asked to stop before the first join, so their waits overlap.
    for (const auto& thread : FThreads)
        thread->Thread.request_stop();
    for (const auto& thread : FThreads) {
        thread->Thread.join();
        // With the gate closed openFinished no longer takes these handles, so they are freed here.
        FAudio.Free(thread->Result);
    }
    FThreads.clear();
    FAudio.Free(FChannel);
    FChannel = 0;
    tmPosition->stop();
    tmStatusFlash->stop();
}

int PlayerController::NetBufferOf(const QString& Text)
{
    // Blanks around the number are allowed, so " 3000 " gives 3000; text that is no int gives
    // 5000.
    bool ok = false;
    const int buffer = Text.trimmed().toInt(&ok);
    return ok ? buffer : kDefaultNetBuffer;
}

QString PlayerController::KeyAction(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Shortcuts with Ctrl or Alt belong to the window's actions.
    if (Modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    // The digits count only from the keypad, where 4 and 6 point left and right; in the main row
    // they give an empty name.
    const bool keypad = Modifiers & Qt::KeypadModifier;
    switch (Key) {
    case Qt::Key_Space:
    case Qt::Key_E:
    case Qt::Key_P:
        return QStringLiteral("acTogglePlaylist");
    case Qt::Key_Z:
        return QStringLiteral("acPrev");
    case Qt::Key_4:
        return keypad ? QStringLiteral("acPrev") : QString();
    case Qt::Key_X:
        return QStringLiteral("acPlay");
    case Qt::Key_C:
        return QStringLiteral("acPause");
    case Qt::Key_V:
        return QStringLiteral("acStop");
    case Qt::Key_B:
        return QStringLiteral("acNext");
    case Qt::Key_6:
        return keypad ? QStringLiteral("acNext") : QString();
    case Qt::Key_M:
        return QStringLiteral("acToggleMute");
    case Qt::Key_R:
        return QStringLiteral("acToggleRepeat");
    case Qt::Key_S:
        return QStringLiteral("acToggleShuffle");
    default:
        return {};
    }
}

void PlayerController::changed()
{
    emit DisplayChanged();
}

} // namespace player
