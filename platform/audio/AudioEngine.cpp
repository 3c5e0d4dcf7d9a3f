#include "platform/audio/AudioEngine.h"

#include <QLoggingCategory>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace platform::audio {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "orvan.platform.audio")

// GStreamer's HTTP source fails after this many seconds without data.
constexpr guint sourceTimeoutSeconds = 15;
constexpr int defaultNetBufferMs = 5000;

enum class Phase {
    Opening,
    Ready, // opened; playing, paused or stalled as the flags say
    Ended,
    Broken,
    Stopped,
    Gone, // failed, cancelled or freed: nothing touches the pipeline any more
};

// The result of starting GStreamer, which happens once per process.
const QString& gstreamerInitError()
{
    static const QString error = [] {
        GError* failure = nullptr;
        if (gst_init_check(nullptr, nullptr, &failure))
            return QString();
        QString text = failure ? QString::fromUtf8(failure->message) : QStringLiteral("unknown error");
        g_clear_error(&failure);
        return text;
    }();
    return error;
}

bool hasElement(const char* name)
{
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

const char* sinkElement(AudioEngine::Output output)
{
    return output == AudioEngine::Output::Silent ? "fakesink" : "autoaudiosink";
}

// The output of one stream: a buffer of decoded audio that holds the network buffer's playing time, then the sink.
// The buffer reports how full it is, which decides when an open is done and when playback stalls and resumes.
GstElement* makeOutput(const char* sinkName, AudioEngine::Output output, int bufferMs, GstElement** netBuffer)
{
    GstElement* queue = gst_element_factory_make("queue2", nullptr);
    GstElement* sink = gst_element_factory_make(sinkName, nullptr);
    if (!queue || !sink) {
        if (queue)
            gst_object_unref(gst_object_ref_sink(queue));
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        return nullptr;
    }
    g_object_set(queue, "use-buffering", TRUE, "use-rate-estimate", FALSE, "max-size-time",
        guint64(std::max(bufferMs, 1)) * GST_MSECOND, "max-size-bytes", 0u, "max-size-buffers", 0u, nullptr);
    if (output == AudioEngine::Output::Silent)
        g_object_set(sink, "sync", TRUE, nullptr);
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), queue, sink, nullptr);
    gst_element_link(queue, sink);
    GstPad* pad = gst_element_get_static_pad(queue, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    *netBuffer = queue;
    return bin;
}

bool hasProperty(GstElement* element, const char* name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// playbin's hook for the HTTP source it made. The service's addresses are on 127.0.0.1: a user's http_proxy must not
// capture them ("direct://" bypasses every proxy), and a token serves a single request, so a retry can only fail.
void setUpSource(GstElement*, GstElement* source, gpointer)
{
    if (hasProperty(source, "proxy"))
        g_object_set(source, "proxy", "direct://", nullptr);
    if (hasProperty(source, "retries"))
        g_object_set(source, "retries", 0, nullptr);
    if (hasProperty(source, "timeout"))
        g_object_set(source, "timeout", sourceTimeoutSeconds, nullptr);
}

QString valueText(const GValue* value)
{
    if (G_VALUE_HOLDS_STRING(value))
        return QString::fromUtf8(g_value_get_string(value));
    gchar* text = gst_value_serialize(value);
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// The lines of the source's "http-headers" message: the status, then one line per header (a repeated header once per
// value).
QStringList statusLines(const GstStructure* message)
{
    QStringList lines;
    guint status = 0;
    if (gst_structure_get_uint(message, "http-status-code", &status))
        lines.append(QStringLiteral("HTTP %1").arg(status));
    const GValue* headersValue = gst_structure_get_value(message, "response-headers");
    if (!headersValue || !GST_VALUE_HOLDS_STRUCTURE(headersValue))
        return lines;
    const GstStructure* headers = gst_value_get_structure(headersValue);
    for (int i = 0; i < gst_structure_n_fields(headers); ++i) {
        const char* name = gst_structure_nth_field_name(headers, guint(i));
        const GValue* value = gst_structure_get_value(headers, name);
        const QString prefix = QString::fromUtf8(name) + QStringLiteral(": ");
        if (GST_VALUE_HOLDS_ARRAY(value)) {
            for (guint j = 0; j < gst_value_array_get_size(value); ++j)
                lines.append(prefix + valueText(gst_value_array_get_value(value, j)));
        } else {
            lines.append(prefix + valueText(value));
        }
    }
    return lines;
}

} // namespace

namespace {

// One stream: its pipeline and what the engine knows of it.
struct Stream
{
    Stream(std::weak_ptr<AudioEngineCore> owner, AudioEngine::StatusLine onStatusLine)
        : engine(std::move(owner))
        , statusLine(std::move(onStatusLine))
    {
    }
    ~Stream()
    {
        if (watch)
            g_source_unref(watch);
        if (!pipeline)
            return;
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    const std::weak_ptr<AudioEngineCore> engine;
    // Called on the downloading thread, without a lock: set before the pipeline starts, never changed.
    const AudioEngine::StatusLine statusLine;
    GstElement* pipeline = nullptr;
    GstElement* netBuffer = nullptr; // owned by the pipeline
    GSource* watch = nullptr;

    // Guards the fields below and serializes the pipeline's state changes. Never taken on a streaming thread, so
    // holding it across a state change cannot deadlock with one.
    std::mutex mutex;
    std::condition_variable changed;
    AudioEngine::Handle handle = 0;
    Phase phase = Phase::Opening;
    bool prerolled = false;
    int bufferPercent = 0;
    bool failed = false;
    bool cancelled = false;
    bool wantPlaying = false;
    bool userPaused = false;
    bool stalled = false;
};

} // namespace

// What the engine shares with its thread, its streams and pending opens, which may outlive the engine object.
struct AudioEngineCore : std::enable_shared_from_this<AudioEngineCore>
{
    using Handle = AudioEngine::Handle;
    using Event = AudioEngine::Event;
    using Output = AudioEngine::Output;

    explicit AudioEngineCore(AudioEngine* engine)
        : q(engine)
    {
    }
    ~AudioEngineCore()
    {
        if (loop)
            g_main_loop_unref(loop);
        if (context)
            g_main_context_unref(context);
    }

    std::shared_ptr<Stream> find(Handle handle) const
    {
        std::lock_guard lock(mutex);
        const auto found = streams.find(handle);
        return found == streams.end() ? nullptr : found->second;
    }

    void startThread()
    {
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        // The thread keeps its own references: after a shutdown from inside an event it may outlive the engine.
        thread = std::thread([context = g_main_context_ref(context), loop = g_main_loop_ref(loop)] {
            g_main_context_push_thread_default(context);
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
            g_main_loop_unref(loop);
            g_main_context_unref(context);
        });
    }

    // Emits the event on the engine's thread, also when called from another one.
    void post(Handle handle, Event event)
    {
        struct Posted
        {
            std::weak_ptr<AudioEngineCore> engine;
            Handle handle;
            Event event;
        };
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                const auto* posted = static_cast<Posted*>(data);
                if (const std::shared_ptr<AudioEngineCore> engine = posted->engine.lock())
                    emit engine->q->streamEvent(posted->handle, posted->event);
                return G_SOURCE_REMOVE;
            },
            new Posted { weak_from_this(), handle, event }, [](gpointer data) { delete static_cast<Posted*>(data); });
        g_source_attach(idle, context);
        g_source_unref(idle);
    }

    AudioEngine* const q;
    mutable std::mutex mutex;
    std::map<Handle, std::shared_ptr<Stream>> streams;
    std::set<std::shared_ptr<Stream>> opening;
    Handle lastHandle = 0;
    bool initialized = false;
    bool shutDown = false;
    Output output = Output::Desktop;
    std::atomic<int> netBufferMs { defaultNetBufferMs };

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
};

namespace {

void cancel(Stream& stream)
{
    std::lock_guard lock(stream.mutex);
    stream.cancelled = true;
    stream.changed.notify_all();
}

// Brings the pipeline down for good (its threads end before this returns) and detaches it from the engine's thread.
void tearDown(Stream& stream)
{
    {
        std::lock_guard lock(stream.mutex);
        stream.phase = Phase::Gone;
    }
    if (stream.watch)
        g_source_destroy(stream.watch);
    if (stream.pipeline)
        gst_element_set_state(stream.pipeline, GST_STATE_NULL);
}

GstBusSyncReply onSyncMessage(GstBus*, GstMessage* message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return GST_BUS_PASS;
    const GstStructure* structure = gst_message_get_structure(message);
    if (!structure || !gst_structure_has_name(structure, "http-headers"))
        return GST_BUS_PASS;
    const auto* stream = static_cast<const Stream*>(data);
    if (stream->statusLine) {
        for (const QString& line : statusLines(structure))
            stream->statusLine(line);
    }
    return GST_BUS_DROP;
}

void traceError(GstMessage* message, const char* when)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    qCWarning(lcAudio).noquote() << when << (error ? QString::fromUtf8(error->message) : QString())
                                 << QString::fromUtf8(debug);
    g_clear_error(&error);
    g_free(debug);
}

// On the engine's thread: what the pipeline reports.
gboolean onMessage(GstBus*, GstMessage* message, gpointer data)
{
    Stream& stream = **static_cast<std::shared_ptr<Stream>*>(data);
    std::unique_lock lock(stream.mutex);
    std::optional<AudioEngine::Event> event;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        stream.prerolled = true;
        stream.changed.notify_all();
        break;
    case GST_MESSAGE_BUFFERING: {
        // Only the buffer in front of the output counts: playbin's own buffer before the decoder holds undecoded bytes,
        // whose playing time it can only guess from the rate they arrive at.
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(stream.netBuffer))
            break;
        gint percent = 0;
        gst_message_parse_buffering(message, &percent);
        stream.bufferPercent = percent;
        stream.changed.notify_all();
        if (stream.phase != Phase::Ready)
            break;
        // Playback waits for a full buffer, so that a slow network delays the sound instead of skipping it.
        if (percent < 100 && stream.wantPlaying && !stream.stalled) {
            stream.stalled = true;
            gst_element_set_state(stream.pipeline, GST_STATE_PAUSED);
            event = AudioEngine::Event::Stalled;
        } else if (percent >= 100 && stream.stalled) {
            stream.stalled = false;
            if (stream.wantPlaying)
                gst_element_set_state(stream.pipeline, GST_STATE_PLAYING);
            event = AudioEngine::Event::Resumed;
        }
        break;
    }
    case GST_MESSAGE_EOS:
        if (stream.phase == Phase::Ready) {
            stream.phase = Phase::Ended;
            // A sound card's sink goes on writing silence after the last sample for as long as its pipeline plays,
            // holding the device and, on one that takes data as fast as it comes, a processor: an ended stream lets
            // its output go.
            gst_element_set_state(stream.pipeline, GST_STATE_NULL);
            event = AudioEngine::Event::End;
        }
        break;
    case GST_MESSAGE_ERROR:
        if (stream.phase == Phase::Opening && !stream.failed) {
            traceError(message, "cannot open the stream:");
            stream.failed = true;
            stream.changed.notify_all();
        } else if (stream.phase == Phase::Ready) {
            traceError(message, "the stream broke:");
            stream.phase = Phase::Broken;
            gst_element_set_state(stream.pipeline, GST_STATE_NULL);
            event = AudioEngine::Event::Broken;
        }
        break;
    default:
        break;
    }
    const AudioEngine::Handle handle = stream.handle;
    lock.unlock();
    if (event) {
        if (const auto engine = stream.engine.lock())
            emit engine->q->streamEvent(handle, *event);
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

AudioEngine::AudioEngine(QObject* parent)
    : QObject(parent)
    , d(std::make_shared<AudioEngineCore>(this))
{
}

AudioEngine::~AudioEngine()
{
    shutdown();
}

bool AudioEngine::init(Output output)
{
    if (const QString& error = gstreamerInitError(); !error.isEmpty()) {
        qCWarning(lcAudio).noquote() << "GStreamer did not start:" << error;
        return false;
    }
    QStringList missing;
    for (const char* name : { "playbin", "souphttpsrc", "queue2", sinkElement(output) }) {
        if (!hasElement(name))
            missing.append(QString::fromLatin1(name));
    }
    std::lock_guard lock(d->mutex);
    if (d->shutDown)
        return false;
    d->output = output;
    d->initialized = missing.isEmpty();
    if (!d->initialized) {
        qCWarning(lcAudio).noquote() << "GStreamer lacks the elements" << missing.join(QStringLiteral(", "));
        return false;
    }
    if (!d->thread.joinable())
        d->startThread();
    return true;
}

void AudioEngine::setNetBuffer(int ms)
{
    d->netBufferMs = ms;
}

AudioEngine::Handle AudioEngine::open(const QString& url, const StatusLine& statusLine, std::stop_token stop)
{
    // The engine object may be destroyed while an open waits on another thread; what the open needs stays alive.
    const std::shared_ptr<AudioEngineCore> core = d;
    auto stream = std::make_shared<Stream>(core, statusLine);
    Output output;
    {
        std::lock_guard lock(core->mutex);
        if (!core->initialized || core->shutDown) {
            qCWarning(lcAudio).noquote() << "cannot open" << url << "without a working audio output";
            return 0;
        }
        output = core->output;
        core->opening.insert(stream);
    }

    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = makeOutput(sinkElement(output), output, core->netBufferMs, &stream->netBuffer);
    if (!pipeline || !sink) {
        qCWarning(lcAudio).noquote() << "cannot make the pipeline for" << url;
        if (sink)
            gst_object_unref(gst_object_ref_sink(sink));
        if (pipeline)
            gst_object_unref(gst_object_ref_sink(pipeline));
        std::lock_guard lock(core->mutex);
        core->opening.erase(stream);
        return 0;
    }
    stream->pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    const QByteArray uri = url.toUtf8();
    g_object_set(pipeline, "uri", uri.constData(), "audio-sink", sink, nullptr);
    gst_util_set_object_arg(G_OBJECT(pipeline), "flags", "audio+soft-volume");
    g_signal_connect(pipeline, "source-setup", G_CALLBACK(setUpSource), nullptr);

    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onSyncMessage, stream.get(), nullptr);
    stream->watch = gst_bus_create_watch(bus);
    gst_object_unref(bus);
    g_source_set_callback(stream->watch, G_SOURCE_FUNC(onMessage), new std::shared_ptr<Stream>(stream),
        [](gpointer data) { delete static_cast<std::shared_ptr<Stream>*>(data); });
    g_source_attach(stream->watch, core->context);

    const std::stop_callback onStop(stop, [&stream] { cancel(*stream); });
    bool ready = gst_element_set_state(pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    if (ready) {
        std::unique_lock lock(stream->mutex);
        stream->changed.wait(lock, [&stream] {
            return stream->failed || stream->cancelled || (stream->prerolled && stream->bufferPercent >= 100);
        });
        ready = !stream->failed && !stream->cancelled;
    }

    Handle handle = 0;
    {
        std::lock_guard lock(core->mutex);
        core->opening.erase(stream);
        std::lock_guard streamLock(stream->mutex);
        if (ready && !stream->cancelled && !core->shutDown) {
            handle = ++core->lastHandle;
            stream->handle = handle;
            stream->phase = Phase::Ready;
            core->streams.emplace(handle, stream);
        }
    }
    if (handle == 0) {
        if (stream->cancelled)
            qCInfo(lcAudio).noquote() << "the open of" << url << "was cancelled";
        tearDown(*stream);
    }
    return handle;
}

void AudioEngine::play(Handle handle)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return;
    std::lock_guard lock(stream->mutex);
    if (stream->phase != Phase::Ready || stream->wantPlaying)
        return;
    stream->wantPlaying = true;
    stream->userPaused = false;
    if (stream->stalled)
        return;
    if (stream->bufferPercent < 100) {
        stream->stalled = true;
        d->post(handle, Event::Stalled);
        return;
    }
    gst_element_set_state(stream->pipeline, GST_STATE_PLAYING);
}

void AudioEngine::pause(Handle handle)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return;
    std::lock_guard lock(stream->mutex);
    if (stream->phase != Phase::Ready || !stream->wantPlaying)
        return;
    stream->wantPlaying = false;
    stream->userPaused = true;
    if (!stream->stalled)
        gst_element_set_state(stream->pipeline, GST_STATE_PAUSED);
}

void AudioEngine::setVolume(Handle handle, int volume)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return;
    std::lock_guard lock(stream->mutex);
    if (stream->phase != Phase::Gone)
        g_object_set(stream->pipeline, "volume", double(std::clamp(volume, 0, 100)) / 100.0, nullptr);
}

void AudioEngine::stop(Handle handle)
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return;
    std::lock_guard lock(stream->mutex);
    if (stream->phase == Phase::Gone || stream->phase == Phase::Stopped)
        return;
    stream->phase = Phase::Stopped;
    gst_element_set_state(stream->pipeline, GST_STATE_NULL);
}

void AudioEngine::free(Handle handle)
{
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard lock(d->mutex);
        const auto found = d->streams.find(handle);
        if (found == d->streams.end())
            return;
        stream = std::move(found->second);
        d->streams.erase(found);
    }
    tearDown(*stream);
}

AudioEngine::Activity AudioEngine::activity(Handle handle) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return Activity::Stopped;
    std::lock_guard lock(stream->mutex);
    if (stream->phase != Phase::Ready)
        return Activity::Stopped;
    if (stream->userPaused)
        return Activity::Paused;
    if (stream->stalled)
        return Activity::Stalled;
    return stream->wantPlaying ? Activity::Playing : Activity::Stopped;
}

double AudioEngine::positionSeconds(Handle handle) const
{
    const std::shared_ptr<Stream> stream = d->find(handle);
    if (!stream)
        return 0;
    std::lock_guard lock(stream->mutex);
    gint64 position = 0;
    if (stream->phase != Phase::Ready)
        return 0;
    if (!gst_element_query_position(stream->pipeline, GST_FORMAT_TIME, &position) || position < 0)
        return 0;
    return double(position) / double(GST_SECOND);
}

void AudioEngine::stopAll()
{
    std::vector<Handle> handles;
    {
        std::lock_guard lock(d->mutex);
        for (const std::shared_ptr<Stream>& stream : d->opening)
            cancel(*stream);
        for (const auto& [handle, stream] : d->streams)
            handles.push_back(handle);
    }
    for (const Handle handle : handles)
        stop(handle);
}

void AudioEngine::shutdown()
{
    std::map<Handle, std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(d->mutex);
        if (d->shutDown)
            return;
        d->shutDown = true;
        d->initialized = false;
        for (const std::shared_ptr<Stream>& stream : d->opening)
            cancel(*stream);
        streams.swap(d->streams);
    }
    for (const auto& [handle, stream] : streams)
        tearDown(*stream);
    if (!d->thread.joinable())
        return;
    g_main_loop_quit(d->loop);
    // A receiver of an event that shuts the engine down runs on the engine's thread, which cannot wait for itself.
    if (d->thread.get_id() == std::this_thread::get_id())
        d->thread.detach();
    else
        d->thread.join();
}

} // namespace platform::audio
