// The audio engine against the service emulator's stream server, played through the silent clocked output: every
// case runs in real time, so the tracks are short and every time check keeps a margin for a loaded machine (the
// engine's 1 s deadlines are checked as 3 s, positions within half a second).

#include "platform/audio/AudioEngine.h"
#include "tests/support/EventWait.h"
#include "tests/support/FtpFixtureServer.h"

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
#include <thread>
#include <vector>

using platform::audio::AudioEngine;
using testsupport::FtpFixtureServer;
using testsupport::processEventsUntil;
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
                return std::any_of(m_events.begin(), m_events.end(), [&](const Recorded& r) { return r.event == event; });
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

    FtpFixtureServer m_server;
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
    EXPECT_EQ(m_engine.activity(handle), Activity::Paused);
    const double pausedAt = m_engine.positionSeconds(handle);
    letTimePass(700ms);
    EXPECT_NEAR(m_engine.positionSeconds(handle), pausedAt, 0.05) << "a pause freezes the position";

    m_engine.play(handle);
    EXPECT_EQ(m_engine.activity(handle), Activity::Playing);
    ASSERT_TRUE(waitForEvent(Event::End, 10s));
    const double played = firstEvent(Event::End)->atSeconds - started - 0.7;
    EXPECT_NEAR(played, 3.0, kPositionSlack) << "the whole track, not more, not less";
    EXPECT_EQ(eventKinds(), std::vector<Event> { Event::End });
    EXPECT_EQ(m_events.front().handle, handle);
    EXPECT_EQ(m_engine.activity(handle), Activity::Stopped);
    m_engine.free(handle);
}

} // namespace
