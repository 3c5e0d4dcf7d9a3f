/*
 * Implements a GStreamer audio sink whose device is a sleep. cardPrepare() derives the byte rate
 * from the negotiated format, cardWrite() adds each block to a process-wide counter and sleeps for
 * as long as the block would play, and install() registers the type so that GStreamer can create
 * it.
 */
#include "tests/support/TestSoundCard.h"

#include <gst/audio/gstaudiosink.h>
#include <gst/gst.h>

#include <atomic>

namespace {

// Atomic because the sink's thread adds to it while a test reads it. It is not reset, so a test
// has to compare two readings.
std::atomic<qint64> written { 0 };

struct OrvanTestSoundCard
{
    GstAudioSink parent;
    guint bytesPerSecond;
};

struct OrvanTestSoundCardClass
{
    GstAudioSinkClass parent;
};

G_DEFINE_TYPE(OrvanTestSoundCard, orvan_test_sound_card, GST_TYPE_AUDIO_SINK)

gboolean cardOpen(GstAudioSink*)
{
    return TRUE;
}

gboolean cardPrepare(GstAudioSink* sink, GstAudioRingBufferSpec* spec)
{
    // Stereo S16LE at 48000 Hz has 4 bytes a frame, which gives 192000 bytes a second.
    reinterpret_cast<OrvanTestSoundCard*>(sink)->bytesPerSecond
        = guint(GST_AUDIO_INFO_BPF(&spec->info)) * guint(GST_AUDIO_INFO_RATE(&spec->info));
    return TRUE;
}

gboolean cardUnprepare(GstAudioSink*)
{
    return TRUE;
}

gboolean cardClose(GstAudioSink*)
{
    return TRUE;
}

// Takes the data as a device does: as fast as it plays.
gint cardWrite(GstAudioSink* sink, gpointer, guint length)
{
    written += length;
    const guint rate = reinterpret_cast<OrvanTestSoundCard*>(sink)->bytesPerSecond;
    // At 192000 bytes a second, 19200 bytes sleep 100000 microseconds. The product needs 64 bits,
    // as 19200 times 1000000 does not fit in 32.
    if (rate > 0)
        g_usleep(gulong(quint64(length) * G_USEC_PER_SEC / rate));
    return gint(length);
}

guint cardDelay(GstAudioSink*)
{
    // Nothing is left queued, since cardWrite() returns after the block's playing time.
    return 0;
}

void cardReset(GstAudioSink*) { }

void orvan_test_sound_card_class_init(OrvanTestSoundCardClass* type)
{
    GstAudioSinkClass* audio = GST_AUDIO_SINK_CLASS(type);
    audio->open = cardOpen;
    audio->prepare = cardPrepare;
    audio->unprepare = cardUnprepare;
    audio->close = cardClose;
    audio->write = cardWrite;
    audio->delay = cardDelay;
    audio->reset = cardReset;
    GstElementClass* element = GST_ELEMENT_CLASS(type);
    gst_element_class_set_static_metadata(
        element, "Orvan test sound card", "Sink/Audio", "Plays in real time and counts the bytes", "Orvan");
    static GstStaticPadTemplate pads = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
        GST_STATIC_CAPS("audio/x-raw, format = (string) S16LE, layout = (string) interleaved, "
                        "rate = (int) [ 1, 192000 ], channels = (int) [ 1, 2 ]"));
    gst_element_class_add_static_pad_template(element, &pads);
}

void orvan_test_sound_card_init(OrvanTestSoundCard* card)
{
    card->bytesPerSecond = 0;
}

} // namespace

namespace testsupport {

bool TestSoundCard::install()
{
    // The first outcome is kept, so after a failure later calls return false without another try.
    static const bool installed = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr))
            return false;
        return bool(gst_element_register(
            nullptr, "orvantestsoundcard", GST_RANK_PRIMARY + 100, orvan_test_sound_card_get_type()));
    }();
    return installed;
}

qint64 TestSoundCard::bytesWritten()
{
    return written;
}

} // namespace testsupport
