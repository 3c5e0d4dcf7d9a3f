#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace platform::audio {

struct AudioEngineCore;

// Plays MP3 streams from HTTP addresses (the service's streams through the local proxy), one GStreamer pipeline per
// stream.
//
// Contract: init() once before the first open; every call may come from any thread, and opens may run side by side
// on several threads. open() blocks until the stream has prerolled and its buffer is full, and fails on an HTTP
// error, content that is no audio, or 15 s without data; stopAll(), shutdown() or the stop token given to open()
// cancel a pending open, which then fails. A failed open returns 0. Handles of opened streams count up from 1 and are
// never reused; every call with 0 or a handle that was freed does nothing (and reports 0).
//
// After a successful open, streamEvent() is emitted on the engine's own thread (connect with a receiver on another
// thread to have it queued there): End when the stream has played to its end (its output is then let go: nothing
// more reaches the sound device); Stalled when the buffer ran low while
// playing, which holds playback until the buffer is full again, then Resumed, so nothing is skipped; Broken for an
// error after the start, such as a connection closed before the announced length (never reported as an End). An
// event can still arrive for a stream freed meanwhile: receivers compare the handle. Error texts go to the log
// category "orvan.platform.audio" only.
class AudioEngine : public QObject
{
    Q_OBJECT

public:
    using Handle = quint64;
    // Receives the HTTP status ("HTTP 200") and then each response header ("Content-Type: audio/mpeg") of an open,
    // on the thread that downloads the stream.
    using StatusLine = std::function<void(const QString& line)>;

    enum class Output {
        Desktop, // the desktop's sound output
        Silent, // a clocked output that plays in real time and discards the sound (tests, benchmarks)
    };
    Q_ENUM(Output)

    enum class Event { End, Stalled, Resumed, Broken };
    Q_ENUM(Event)

    enum class Activity {
        Stopped = 0, // also: never played, ended, broken, stopped, unknown handle
        Playing = 1,
        Stalled = 2,
        Paused = 3,
    };
    Q_ENUM(Activity)

    explicit AudioEngine(QObject* parent = nullptr);
    // Shuts down (see shutdown()).
    ~AudioEngine() override;

    // Starts GStreamer and checks that every element the streams need is there; false (traced) when one is
    // missing, and every open then fails.
    bool init(Output output);
    // The network buffer, in ms of audio, for the opens that follow.
    void setNetBuffer(int ms);

    Handle open(const QString& url, const StatusLine& statusLine = {}, std::stop_token stop = {});

    void play(Handle handle);
    void pause(Handle handle);
    // 0 to 100; values outside are clamped.
    void setVolume(Handle handle, int volume);
    // Stops playback for good; the handle stays valid until free().
    void stop(Handle handle);
    void free(Handle handle);

    Activity activity(Handle handle) const;
    // The playing position; 0 for a stream that has not started or no longer plays (ended, broken, stopped).
    double positionSeconds(Handle handle) const;

    // Stops every stream (their handles stay valid) and cancels the opens pending now; later opens run normally.
    void stopAll();
    // Stops and frees every stream, cancels pending opens and ends the engine's thread, within about a second;
    // every later open fails.
    void shutdown();

signals:
    void streamEvent(quint64 handle, platform::audio::AudioEngine::Event event);

private:
    std::shared_ptr<AudioEngineCore> d;
};

} // namespace platform::audio
