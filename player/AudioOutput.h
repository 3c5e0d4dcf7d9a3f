#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace player {

// The audio calls the player makes: open an HTTP audio stream (blocking, on the player's stream threads), play,
// pause, volume, stop and free it, and its events. The program plays through GStreamer (MakeAudioOutput); tests of
// the player's decisions put a scripted fake in its place. Every member may be called from any thread.
class AudioOutput
{
public:
    using Handle = quint64;
    // Receives the HTTP status and each response header of an open, on the thread that downloads the stream.
    using StatusLine = std::function<void(const QString& Line)>;

    enum class Event { End, Stalled, Resumed, Broken };
    // Called on a thread of the audio layer's own; an event may still come for a stream freed meanwhile.
    using EventSink = std::function<void(Handle Stream, Event What)>;

    // What Activity answers (others: stopped, ended, unknown handle).
    static constexpr int ActivityPlaying = 1;
    static constexpr int ActivityStalled = 2;
    static constexpr int ActivityPaused = 3;

    virtual ~AudioOutput() = default;

    // Before the first open: false (traced by the caller) when no output can be made; every open then fails.
    virtual bool Init() = 0;
    virtual void SetNetBuffer(int Ms) = 0;
    virtual void SetEventSink(EventSink Sink) = 0;

    // Blocks until the stream plays from a full buffer; 0 on failure or when Stop or StopAll cancelled it.
    virtual Handle Open(const QString& Url, const StatusLine& Status, std::stop_token Stop) = 0;
    virtual void Play(Handle Stream) = 0;
    virtual void Pause(Handle Stream) = 0;
    virtual void SetVolume(Handle Stream, int Volume) = 0; // 0 to 100
    virtual void Stop(Handle Stream) = 0;
    // 0 or a freed handle does nothing.
    virtual void Free(Handle Stream) = 0;
    virtual int Activity(Handle Stream) const = 0;
    virtual double PositionSeconds(Handle Stream) const = 0;
    // Stops every stream's playback (their handles stay valid) and cancels the opens pending now.
    virtual void StopAll() = 0;
    // Stops and frees everything and cancels pending opens; later opens fail.
    virtual void Shutdown() = 0;
};

enum class AudioDevice {
    Desktop, // the desktop's sound output
    Silent, // a clocked output that plays in real time and discards the sound (tests, benchmarks)
};

// The GStreamer audio layer behind the player's calls.
std::unique_ptr<AudioOutput> MakeAudioOutput(AudioDevice Device);

} // namespace player
