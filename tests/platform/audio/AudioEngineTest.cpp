// The audio engine against the service emulator's stream server, played through the silent clocked output (and once
// through a test sound card behind the desktop output): every case runs in real time, so the tracks are short and
// every time check keeps a margin for a loaded machine (the engine's 1 s deadlines are checked as 3 s, positions
// within half a second).

#include "platform/audio/AudioEngine.h"
#include "tests/support/EventWait.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/TestSoundCard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

using platform::audio::AudioEngine;
using testsupport::FtpFixtureServer;
using testsupport::processEventsUntil;
using testsupport::TestSoundCard;
using namespace std::chrono_literals;

namespace {

using Event = AudioEngine::Event;
using Activity = AudioEngine::Activity;

const QString kFixtures = QStringLiteral(AUDIO_FIXTURES_DIR);
const QString kShort = QStringLiteral("tone-3s.mp3"); // 3 s of 64 kbit/s audio
const QString kLong = QStringLiteral("tone-10s.mp3"); // 10 s of the same
const QString kText = QStringLiteral("text-named.mp3");
// The tracks' bytes per second of audio, for faults placed by time.
constexpr int kBytesPerSecond = 8000;

// The engine's own deadlines are 1 s; checked with room for a loaded machine.
constexpr auto kEngineDeadline = 3s;
constexpr double kPositionSlack = 0.5;

struct Recorded
{
    quint64 handle;
    Event event;
    double atSeconds; // since the recorder started
};

class AudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.enableStreamServer();
        ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
        const QString music = m_server.homePath() + QStringLiteral("/Music");
        ASSERT_TRUE(QDir().mkpath(music));
        for (const QString& name : { kShort, kLong, kText })
            ASSERT_TRUE(QFile::copy(kFixtures + QLatin1Char('/') + name, music + QLatin1Char('/') + name));
        // GStreamer lists its plugins in a registry file, by default in the private cache folder each test process
        // gets; building it costs every process a second or two under the sanitizers. One file in the build tree
        // serves them all (GStreamer replaces it atomically).
        qputenv("GST_REGISTRY_1_0", GST_REGISTRY_FILE);
        ASSERT_TRUE(m_engine.init(AudioEngine::Output::Silent));
        m_clock.start();
        // Queued to this thread, the way the player moves events to its main thread.
        QObject::connect(&m_engine, &AudioEngine::streamEvent, &m_receiver, [this](quint64 handle, Event event) {
            m_events.push_back({ handle, event, seconds() });
        });
    }

    // Serves the tokens {token: file in Music} with the faults given.
    void serve(const QJsonObject& tokens, QJsonObject config = {})
    {
        QJsonObject paths;
        for (auto it = tokens.begin(); it != tokens.end(); ++it)
            paths.insert(it.key(), QStringLiteral("Music/") + it.value().toString());
        config.insert(QStringLiteral("stream_tokens"), paths);
        ASSERT_TRUE(m_server.setConfig(config)) << qPrintable(m_server.errorString());
    }

    QString url(const QString& token) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.streamPort()).arg(token);
    }

    double seconds() const { return double(m_clock.nsecsElapsed()) / 1e9; }

    bool waitForEvent(Event event, std::chrono::milliseconds deadline)
    {
        return processEventsUntil(
            [&] {
                return std::any_of(
                    m_events.begin(), m_events.end(), [&](const Recorded& r) { return r.event == event; });
            },
            deadline);
    }

    std::vector<Event> eventKinds() const
    {
        std::vector<Event> kinds;
        for (const Recorded& r : m_events)
            kinds.push_back(r.event);
        return kinds;
    }

    const Recorded* firstEvent(Event event) const
    {
        for (const Recorded& r : m_events) {
            if (r.event == event)
                return &r;
        }
        return nullptr;
    }

    // Lets the given time pass on this thread's event loop (for what can only be seen over time: a frozen position).
    static void letTimePass(std::chrono::milliseconds duration)
    {
        processEventsUntil([] { return false; }, duration);
    }

    FtpFixtureServer m_server { {}, testsupport::Emulator::Shared };
    AudioEngine m_engine;
    QObject m_receiver;
    QElapsedTimer m_clock;
    std::vector<Recorded> m_events;
};

// Collects status lines from the downloading thread.
class StatusLines
{
public:
    AudioEngine::StatusLine sink()
    {
        return [this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        };
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

TEST_F(AudioEngineTest, PlaysPausesResumesAndEndsInRealTime)
{
    serve({ { QStringLiteral("t1"), kShort } });
    StatusLines status;
    const AudioEngine::Handle handle = m_engine.open(url(QStringLiteral("t1")), status.sink());
    ASSERT_NE(handle, 0u);
    const qint64 size = QFileInfo(kFixtures + QLatin1Char('/') + kShort).size();
    EXPECT_EQ(status.lines(),
        QStringList({ QStringLiteral("HTTP 200"), QStringLiteral("Content-Type: audio/mpeg"),
            QStringLiteral("Content-Length: %1").arg(size) }));
    EXPECT_EQ(m_engine.activity(handle), Activity::Stopped) << "opened, not yet played";
    EXPECT_EQ(m_server.commandLines(), QStringList { QStringLiteral("GET /t1 HTTP/1.1") }) << "one request";

    m_engine.play(handle);
    const double started = seconds();
    EXPECT_EQ(m_engine.activity(handle), Activity::Playing);
    ASSERT_TRUE(processEventsUntil([&] { return m_engine.positionSeconds(handle) >= 1.0; }, 5s));
    EXPECT_NEAR(seconds() - started, 1.0, kPositionSlack) << "about one second per second";

    m_engine.pause(handle);
    const double pauseStarted = seconds();
    EXPECT_EQ(m_engine.activity(handle), Activity::Paused);
    const double pausedAt = m_engine.positionSeconds(handle);
    letTimePass(700ms);
    EXPECT_NEAR(m_engine.positionSeconds(handle), pausedAt, 0.05) << "a pause freezes the position";

    m_engine.play(handle);
    const double paused = seconds() - pauseStarted;
    EXPECT_EQ(m_engine.activity(handle), Activity::Playing);
    ASSERT_TRUE(waitForEvent(Event::End, 10s));
    const double played = firstEvent(Event::End)->atSeconds - started - paused;
    EXPECT_NEAR(played, 3.0, kPositionSlack) << "the whole track, not more, not less";
    EXPECT_EQ(eventKinds(), std::vector<Event> { Event::End });
    EXPECT_EQ(m_events.front().handle, handle);
    EXPECT_EQ(m_engine.activity(handle), Activity::Stopped);
    m_engine.free(handle);
}

// A sound card's sink left playing after the end writes silence into the card for as long as the pipeline runs.
TEST_F(AudioEngineTest, AnEndedStreamLetsItsSoundCardGo)
{
    ASSERT_TRUE(TestSoundCard::install());
    AudioEngine engine;
    ASSERT_TRUE(engine.init(AudioEngine::Output::Desktop));
    bool ended = false;
    QObject::connect(&engine, &AudioEngine::streamEvent, &m_receiver,
        [&ended](quint64, Event event) { ended = ended || event == Event::End; });
    serve({ { QStringLiteral("t1"), kShort } });
    const qint64 before = TestSoundCard::bytesWritten();
    const AudioEngine::Handle handle = engine.open(url(QStringLiteral("t1")));
    ASSERT_NE(handle, 0u);
    engine.play(handle);
    ASSERT_TRUE(processEventsUntil([&ended] { return ended; }, 10s));
    const qint64 atEnd = TestSoundCard::bytesWritten();
    EXPECT_GT(atEnd, before) << "the track went to the card";
    letTimePass(500ms);
    EXPECT_EQ(TestSoundCard::bytesWritten(), atEnd) << "nothing after the end, not even silence";
    EXPECT_EQ(engine.activity(handle), Activity::Stopped);
    engine.free(handle);
}

TEST_F(AudioEngineTest, FailedOpensReportTheStatus)
{
    struct Case
    {
        const char* name;
        QJsonObject config;
        QString token;
        QString status; // the status line the open reported
    };
    const std::vector<Case> cases {
        // the server refuses every stream
        { "status 404", { { QStringLiteral("stream_status"), QStringLiteral("404 Not Found") } }, QStringLiteral("a"),
            QStringLiteral("HTTP 404") },
        { "unknown token", {}, QStringLiteral("nosuchtoken"), QStringLiteral("HTTP 404") },
        // served fine, but no audio in it
        { "text file", {}, QStringLiteral("text"), QStringLiteral("HTTP 200") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve({ { QStringLiteral("a"), kShort }, { QStringLiteral("text"), kText } }, c.config);
        StatusLines status;
        EXPECT_EQ(m_engine.open(url(c.token), status.sink()), 0u);
        EXPECT_TRUE(status.lines().contains(c.status)) << qPrintable(status.lines().join(QLatin1Char('|')));
    }

    // A token serves one request: a second open of it fails, also after the first stream was freed.
    serve({ { QStringLiteral("once"), kShort } });
    const AudioEngine::Handle first = m_engine.open(url(QStringLiteral("once")));
    ASSERT_NE(first, 0u);
    m_engine.free(first);
    StatusLines status;
    EXPECT_EQ(m_engine.open(url(QStringLiteral("once")), status.sink()), 0u);
    EXPECT_TRUE(status.lines().contains(QStringLiteral("HTTP 404")));
    EXPECT_EQ(m_server.commandLines().count(QStringLiteral("GET /once HTTP/1.1")), 2) << "no retries";
}

TEST_F(AudioEngineTest, ConnectionDroppedBeforeTheAnnouncedLengthBreaksTheStream)
{
    // Half the 10 s track, sent at twice its rate: the drop comes after about 2.5 s, well after the open.
    const qint64 size = QFileInfo(kFixtures + QLatin1Char('/') + kLong).size();
    serve({ { QStringLiteral("t"), kLong } },
        { { QStringLiteral("stream_drop_after_bytes"), size / 2 },
            { QStringLiteral("stream_throttle_bps"), 2 * kBytesPerSecond } });
    m_engine.setNetBuffer(1000);
    const AudioEngine::Handle handle = m_engine.open(url(QStringLiteral("t")));
    ASSERT_NE(handle, 0u);
    m_engine.play(handle);
    ASSERT_TRUE(waitForEvent(Event::Broken, 15s));
    EXPECT_EQ(m_engine.activity(handle), Activity::Stopped);
    letTimePass(300ms);
    EXPECT_EQ(eventKinds(), std::vector<Event> { Event::Broken }) << "never reported as an end";
    m_engine.free(handle);
}

TEST_F(AudioEngineTest, DropWithoutALengthReadsAsTheEnd)
{
    const qint64 size = QFileInfo(kFixtures + QLatin1Char('/') + kShort).size();
    serve({ { QStringLiteral("t"), kShort } },
        { { QStringLiteral("stream_drop_after_bytes"), size / 2 }, { QStringLiteral("stream_no_length"), true } });
    const AudioEngine::Handle handle = m_engine.open(url(QStringLiteral("t")));
    ASSERT_NE(handle, 0u);
    m_engine.play(handle);
    const double started = seconds();
    ASSERT_TRUE(waitForEvent(Event::End, 10s));
    EXPECT_EQ(eventKinds(), std::vector<Event> { Event::End });
    EXPECT_NEAR(firstEvent(Event::End)->atSeconds - started, 1.5, kPositionSlack) << "the half that came, played";
    m_engine.free(handle);
}

TEST_F(AudioEngineTest, StallHoldsPlaybackSoNothingIsSkipped)
{
    // At twice the track's rate, its first 1.5 s; then 3 s without a byte, then the rest. The decoder needs about a
    // second of the track before its first sound, so the open is done at about 0.5 s, playback runs out of sound at
    // about 1.5 s of the track and waits there until the rest comes and fills the buffer again.
    serve({ { QStringLiteral("t"), kShort } },
        { { QStringLiteral("stream_throttle_bps"), 2 * kBytesPerSecond },
            { QStringLiteral("stream_stall"),
                QJsonObject {
                    { QStringLiteral("after_bytes"), 3 * kBytesPerSecond / 2 }, { QStringLiteral("ms"), 3000 } } } });
    m_engine.setNetBuffer(500);
    const AudioEngine::Handle handle = m_engine.open(url(QStringLiteral("t")));
    ASSERT_NE(handle, 0u);
    m_engine.play(handle);
    const double started = seconds();
    ASSERT_TRUE(waitForEvent(Event::Stalled, 5s));
    EXPECT_EQ(m_engine.activity(handle), Activity::Stalled);
    const double frozen = m_engine.positionSeconds(handle);
    ASSERT_TRUE(waitForEvent(Event::Resumed, 5s));
    EXPECT_NEAR(m_engine.positionSeconds(handle), frozen, 0.1) << "the position waits while stalled";
    ASSERT_TRUE(waitForEvent(Event::End, 10s));
    EXPECT_EQ(eventKinds(), (std::vector<Event> { Event::Stalled, Event::Resumed, Event::End }));
    const double held = firstEvent(Event::Resumed)->atSeconds - firstEvent(Event::Stalled)->atSeconds;
    EXPECT_GT(held, 1.0);
    EXPECT_NEAR(firstEvent(Event::End)->atSeconds - started, 3.0 + held, kPositionSlack)
        << "the whole track played, later by the time it was held";
    m_engine.free(handle);
}

// An open waiting for a server that answers late, cancelled in each of the three ways.
TEST_F(AudioEngineTest, PendingOpenIsCancelledWithinTheDeadline)
{
    enum class Way { StopAll, StopToken, Shutdown };
    for (const Way way : { Way::StopToken, Way::StopAll, Way::Shutdown }) {
        SCOPED_TRACE(int(way));
        const QString token = QStringLiteral("late%1").arg(int(way));
        serve({ { token, kShort } }, { { QStringLiteral("stream_delay_ms"), 20000 } });
        std::stop_source stop;
        auto opened = std::async(std::launch::async, [&] { return m_engine.open(url(token), {}, stop.get_token()); });
        const QString request = QStringLiteral("GET /%1 HTTP/1.1").arg(token);
        ASSERT_TRUE(processEventsUntil([&] { return m_server.commandLines().contains(request); }, 10s));

        QElapsedTimer cancelling;
        cancelling.start();
        switch (way) {
        case Way::StopToken:
            stop.request_stop();
            break;
        case Way::StopAll:
            m_engine.stopAll();
            break;
        case Way::Shutdown:
            m_engine.shutdown();
            EXPECT_LT(cancelling.elapsed(), 3000) << "shutdown returns at once";
            break;
        }
        ASSERT_EQ(opened.wait_for(kEngineDeadline), std::future_status::ready);
        EXPECT_EQ(opened.get(), 0u);
    }
    serve({ { QStringLiteral("after"), kShort } });
    EXPECT_EQ(m_engine.open(url(QStringLiteral("after"))), 0u) << "no opens after shutdown";
    EXPECT_FALSE(m_server.commandLines().contains(QStringLiteral("GET /after HTTP/1.1")));
}

TEST_F(AudioEngineTest, StopAllStopsEveryStreamAndLaterOpensRun)
{
    serve({ { QStringLiteral("a"), kLong }, { QStringLiteral("b"), kLong }, { QStringLiteral("c"), kLong },
        { QStringLiteral("d"), kShort } });
    m_engine.setNetBuffer(1000);
    // Three opens side by side, each on a thread of its own.
    std::vector<std::future<AudioEngine::Handle>> opens;
    for (const char* token : { "a", "b", "c" })
        opens.push_back(
            std::async(std::launch::async, [this, token] { return m_engine.open(url(QString::fromLatin1(token))); }));
    std::vector<AudioEngine::Handle> handles;
    for (auto& open : opens)
        handles.push_back(open.get());
    for (const AudioEngine::Handle handle : handles) {
        ASSERT_NE(handle, 0u);
        m_engine.play(handle);
    }
    EXPECT_EQ(std::set<AudioEngine::Handle>(handles.begin(), handles.end()).size(), 3u);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return std::all_of(
                handles.begin(), handles.end(), [&](auto h) { return m_engine.positionSeconds(h) > 0.3; });
        },
        5s));

    m_engine.stopAll();
    for (const AudioEngine::Handle handle : handles) {
        EXPECT_EQ(m_engine.activity(handle), Activity::Stopped);
        m_engine.play(handle);
        EXPECT_EQ(m_engine.activity(handle), Activity::Stopped) << "a stopped stream does not start again";
    }
    const AudioEngine::Handle later = m_engine.open(url(QStringLiteral("d")));
    ASSERT_NE(later, 0u);
    m_engine.play(later);
    EXPECT_EQ(m_engine.activity(later), Activity::Playing);
    letTimePass(300ms);
    EXPECT_TRUE(m_events.empty()) << "stopped streams report nothing";
}

TEST_F(AudioEngineTest, StaleHandlesDoNothing)
{
    serve({ { QStringLiteral("a"), kShort }, { QStringLiteral("b"), kShort } });
    const AudioEngine::Handle first = m_engine.open(url(QStringLiteral("a")));
    ASSERT_NE(first, 0u);
    m_engine.play(first);
    m_engine.free(first);
    m_engine.free(first);
    for (const AudioEngine::Handle stale : { AudioEngine::Handle(0), first }) {
        m_engine.play(stale);
        m_engine.pause(stale);
        m_engine.setVolume(stale, 50);
        m_engine.stop(stale);
        m_engine.free(stale);
        EXPECT_EQ(m_engine.activity(stale), Activity::Stopped);
        EXPECT_EQ(m_engine.positionSeconds(stale), 0.0);
    }
    const AudioEngine::Handle second = m_engine.open(url(QStringLiteral("b")));
    EXPECT_GT(second, first) << "handles are never reused";
    m_engine.free(second);
    letTimePass(300ms);
    EXPECT_TRUE(m_events.empty()) << "a freed stream reports nothing";
}

TEST_F(AudioEngineTest, UserProxyDoesNotCaptureTheLocalStream)
{
    quint16 closedPort = 0;
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        closedPort = listener.serverPort();
    }
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(closedPort);
    for (const char* name : { "http_proxy", "HTTP_PROXY", "all_proxy" })
        qputenv(name, proxy);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    serve({ { QStringLiteral("t"), kShort } });
    const AudioEngine::Handle handle = m_engine.open(url(QStringLiteral("t")));
    ASSERT_NE(handle, 0u);
    m_engine.play(handle);
    EXPECT_TRUE(processEventsUntil([&] { return m_engine.positionSeconds(handle) > 0.3; }, 5s));
    m_engine.free(handle);
}

} // namespace
