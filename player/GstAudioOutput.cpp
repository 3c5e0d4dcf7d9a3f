/*
 * Forwards the player's audio calls to an AudioEngine and translates between the two sets of
 * types. Calls go straight down to the engine on the caller's thread, and engine events come back
 * up through a direct connection that maps each one and hands it to the stored sink. The device
 * picked at construction takes effect only in Init, and the sink has to be in place before the
 * first open.
 */
#include "player/AudioOutput.h"

#include "platform/audio/AudioEngine.h"

namespace player {

namespace {

using platform::audio::AudioEngine;

class GstAudioOutput final : public AudioOutput
{
public:
    explicit GstAudioOutput(AudioDevice Device)
        : FDevice(Device)
    {
        // The engine emits on its own thread; a direct connection hands the event on from there, and the sink
        // moves it to where it belongs.
        QObject::connect(
            &FEngine, &AudioEngine::streamEvent, &FEngine,
            [this](quint64 Stream, AudioEngine::Event What) {
                // An event that finds no sink set is dropped; calling an empty std::function would
                // throw std::bad_function_call.
                if (FSink)
                    FSink(Stream, toEvent(What));
            },
            Qt::DirectConnection);
    }

    bool Init() override
    {
        return FEngine.init(
            FDevice == AudioDevice::Silent ? AudioEngine::Output::Silent : AudioEngine::Output::Desktop);
    }
    void SetNetBuffer(int Ms) override { FEngine.setNetBuffer(Ms); }
    // Set once, before the first open: the engine's thread reads it without a lock.
    void SetEventSink(EventSink Sink) override { FSink = std::move(Sink); }

    Handle Open(const QString& Url, const StatusLine& Status, std::stop_token Stop) override
    {
        return FEngine.open(Url, Status, std::move(Stop));
    }
    void Play(Handle Stream) override { FEngine.play(Stream); }
    void Pause(Handle Stream) override { FEngine.pause(Stream); }
    void SetVolume(Handle Stream, int Volume) override { FEngine.setVolume(Stream, Volume); }
    void Stop(Handle Stream) override { FEngine.stop(Stream); }
    void Free(Handle Stream) override { FEngine.free(Stream); }
    // The cast relies on the engine numbering its activity values like the Activity constants of
    // AudioOutput: 1 playing, 2 stalled, 3 paused.
    int Activity(Handle Stream) const override { return static_cast<int>(FEngine.activity(Stream)); }
    double PositionSeconds(Handle Stream) const override { return FEngine.positionSeconds(Stream); }
    void StopAll() override { FEngine.stopAll(); }
    void Shutdown() override { FEngine.shutdown(); }

private:
    static Event toEvent(AudioEngine::Event What)
    {
        // Broken leaves the switch and shares the final return, which also gives a value outside
        // the enumerators a result.
        switch (What) {
        case AudioEngine::Event::End:
            return Event::End;
        case AudioEngine::Event::Stalled:
            return Event::Stalled;
        case AudioEngine::Event::Resumed:
            return Event::Resumed;
        case AudioEngine::Event::Broken:
            break;
        }
        return Event::Broken;
    }

    AudioDevice FDevice;
    AudioEngine FEngine;
    EventSink FSink;
};

} // namespace

std::unique_ptr<AudioOutput> MakeAudioOutput(AudioDevice Device)
{
    return std::make_unique<GstAudioOutput>(Device);
}

} // namespace player
