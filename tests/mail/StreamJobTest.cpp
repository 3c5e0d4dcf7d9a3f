// The remote picture jobs against the picture server: what arrives in the viewer, what is refused, and how jobs end.

#include "foundation/Boss.h"
#include "mail/LxMCThreads.h"
#include "tests/support/EventWait.h"
#include "tests/support/PictureServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::processEventsUntil;

// Bounds the waits for a job that should end promptly; a hung download would take the 30 s time-out or longer.
constexpr auto jobDeadline = 10s;

// What a viewer is asked to insert, in order.
struct Insertion
{
    QString address;
    QByteArray picture;
};

class StreamJobTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<testsupport::PictureServer>();
        serverStarted = server->start();
    }

    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { ASSERT_TRUE(serverStarted) << server->errorString().toStdString(); }

    // An insert that records what it is given and answers what accept says.
    TPictureInsert recordingInsert(std::function<bool()> accept = [] { return true; })
    {
        return [this, accept](QObject* viewer, const QString& address, const QByteArray& picture) {
            EXPECT_EQ(viewer, m_viewer.get());
            m_insertions.push_back({ address, picture });
            return accept();
        };
    }

    int requestsFor(const QString& path) const
    {
        return static_cast<int>(server->requestLines().count(QStringLiteral("GET %1 HTTP/1.1").arg(path)));
    }

    static inline std::unique_ptr<testsupport::PictureServer> server;
    static inline bool serverStarted = false;

    const mail::ImageJobQueueScope m_queue;
    std::unique_ptr<QObject> m_viewer = std::make_unique<QObject>();
    std::vector<Insertion> m_insertions;
};

bool isPicture(const QByteArray& bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8));
}

TEST_F(StreamJobTest, PictureArrivesThroughTheInsert)
{
    const QString address = server->url(QStringLiteral("/picture-arrives.png"));
    const auto job = TStreamJob::Create(address, m_viewer.get(), recordingInsert());

    ASSERT_TRUE(processEventsUntil([&] { return job->Ended(); }, jobDeadline));
    EXPECT_TRUE(job->Inserted());
    EXPECT_EQ(job->Error(), QString());
    ASSERT_EQ(m_insertions.size(), 1u);
    EXPECT_EQ(m_insertions[0].address, address);
    EXPECT_TRUE(isPicture(m_insertions[0].picture));
    EXPECT_EQ(m_insertions[0].picture, job->Picture());
    EXPECT_GE(requestsFor(QStringLiteral("/picture-arrives.png")), 1);
    EXPECT_EQ(ImageJobQueue()->Count(), 0);
}

// Every job inserts exactly once, a failed one with an empty picture so that the viewer stops waiting for it.
TEST_F(StreamJobTest, RedirectsAndFailuresTable)
{
    struct Case
    {
        const char* why;
        QString address;
        bool picture;
    };
    const std::vector<Case> cases {
        { "the frame hands on addresses as the mail spells them",
            server->url(QStringLiteral("/picture-upper.png"))
                .replace(QLatin1String("http://"), QLatin1String("HTTP://")),
            true },
        { "five redirects are followed", server->url(QStringLiteral("/redirect/5")), true },
        { "a sixth is one too many", server->url(QStringLiteral("/redirect/6")), false },
        { "a loop ends at the redirect limit", server->url(QStringLiteral("/loop")), false },
        { "a redirect may not leave the web for a local file", server->url(QStringLiteral("/to-file")), false },
        { "a 404 page is no picture", server->url(QStringLiteral("/missing.png")), false },
        { "a body announced larger than 10 MB is refused", server->url(QStringLiteral("/oversized")), false },
        { "a body found larger than 10 MB is refused", server->url(QStringLiteral("/oversized-unsized")), false },
        { "local files are never read", QStringLiteral("file:///etc/hosts"), false },
        { "nor anything else Qt could open", QStringLiteral("data:image/png;base64,iVBORw0KGgo="), false },
    };
    std::vector<std::shared_ptr<TStreamJob>> jobs;
    for (const Case& c : cases)
        jobs.push_back(TStreamJob::Create(c.address, m_viewer.get(), recordingInsert()));

    ASSERT_TRUE(processEventsUntil(
        [&] { return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->Ended(); }); },
        jobDeadline));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        EXPECT_TRUE(jobs[i]->Inserted());
        EXPECT_EQ(isPicture(jobs[i]->Picture()), cases[i].picture);
        EXPECT_EQ(jobs[i]->Picture().isEmpty(), !cases[i].picture);
        EXPECT_EQ(jobs[i]->Error().isEmpty(), cases[i].picture) << jobs[i]->Error().toStdString();
        const auto inserted = std::count_if(m_insertions.begin(), m_insertions.end(),
            [&](const Insertion& insertion) { return insertion.address == cases[i].address; });
        EXPECT_EQ(inserted, 1);
    }
    // The first request and one per redirect followed; Qt may send a request again once when its connection was
    // closed under it, so a loaded machine can see a few more, never an endless run.
    EXPECT_GE(requestsFor(QStringLiteral("/loop")), TStreamJob::MaxRedirects + 1);
    EXPECT_LE(requestsFor(QStringLiteral("/loop")), 2 * (TStreamJob::MaxRedirects + 1));
}

// Over https a picture comes under the same rules, and only from a server whose certificate is trusted: the test's
// certificate is refused until the test trusts it, and no request reaches the server before.
TEST_F(StreamJobTest, HttpsUnderTheSameRulesOnlyWithATrustedCertificate)
{
    testsupport::PictureServer secure(testsupport::PictureServer::Scheme::Https);
    ASSERT_TRUE(secure.start()) << secure.errorString().toStdString();
    const auto fetch = [&](const QString& Path) {
        const auto job = TStreamJob::Create(secure.url(Path), m_viewer.get(), recordingInsert());
        EXPECT_TRUE(processEventsUntil([&] { return job->Ended(); }, jobDeadline)) << Path.toStdString();
        EXPECT_TRUE(job->Inserted()) << Path.toStdString();
        return job;
    };

    const auto untrusted = fetch(QStringLiteral("/picture.png"));
    EXPECT_TRUE(untrusted->Picture().isEmpty());
    EXPECT_FALSE(untrusted->Error().isEmpty());
    EXPECT_TRUE(secure.requestLines().isEmpty()) << secure.requestLines().join(QLatin1Char('\n')).toStdString();

    const testsupport::TrustedPictureServerCertificate trust;
    const auto picture = fetch(QStringLiteral("/picture.png"));
    EXPECT_TRUE(isPicture(picture->Picture())) << picture->Error().toStdString();
    EXPECT_TRUE(isPicture(fetch(QStringLiteral("/redirect/5"))->Picture()));
    for (const char* refused : { "/redirect/6", "/to-file", "/oversized", "/missing.png" }) {
        const auto job = fetch(QLatin1String(refused));
        EXPECT_TRUE(job->Picture().isEmpty()) << refused;
        EXPECT_FALSE(job->Error().isEmpty()) << refused;
    }
}

// The slow body would take hours; killing the worker aborts it at the next check, without an insert.
TEST_F(StreamJobTest, KilledDuringTheBodyEndsAtOnce)
{
    const int slowBefore = requestsFor(QStringLiteral("/slow"));
    const auto job = TStreamJob::Create(server->url(QStringLiteral("/slow")), m_viewer.get(), recordingInsert());
    ASSERT_TRUE(processEventsUntil([&] { return requestsFor(QStringLiteral("/slow")) > slowBefore; }, jobDeadline));

    ImageJobQueue()->SuspendAndStopAll(true);
    EXPECT_EQ(ImageJobQueue()->Count(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return job->Ended(); }, 2s));
    EXPECT_FALSE(job->Inserted());
    EXPECT_TRUE(job->Picture().isEmpty());
    EXPECT_TRUE(m_insertions.empty());
}

// A busy viewer is asked again every 100 ms until it takes the picture.
TEST_F(StreamJobTest, RefusedInsertIsRetriedUntilTaken)
{
    QElapsedTimer sinceFirstOffer;
    const auto job
        = TStreamJob::Create(server->url(QStringLiteral("/picture-busy.png")), m_viewer.get(), recordingInsert([&] {
              if (m_insertions.size() == 1)
                  sinceFirstOffer.start();
              return m_insertions.size() == 4;
          }));

    ASSERT_TRUE(processEventsUntil([&] { return job->Ended(); }, jobDeadline));
    EXPECT_TRUE(job->Inserted());
    ASSERT_EQ(m_insertions.size(), 4u);
    EXPECT_GE(sinceFirstOffer.elapsed(), 3 * TStreamJob::InsertRetryMs - 10);
    for (const Insertion& insertion : m_insertions)
        EXPECT_TRUE(isPicture(insertion.picture));
}

// A window that closes while its viewer is busy: the job stops offering and ends, never touching the viewer again.
TEST_F(StreamJobTest, RetryEndsWhenTheViewerIsGone)
{
    const auto job = TStreamJob::Create(
        server->url(QStringLiteral("/picture-gone.png")), m_viewer.get(), recordingInsert([] { return false; }));
    ASSERT_TRUE(processEventsUntil([&] { return m_insertions.size() == 2; }, jobDeadline));

    m_viewer.reset();
    ASSERT_TRUE(processEventsUntil([&] { return job->Ended(); }, jobDeadline));
    EXPECT_FALSE(job->Inserted());
    EXPECT_EQ(m_insertions.size(), 2u);
    EXPECT_EQ(ImageJobQueue()->Count(), 0);
}

// Closing a reading window stops the jobs of every window: slow downloads and jobs waiting on a busy viewer alike.
TEST_F(StreamJobTest, StoppingTheQueueLeavesNoJob)
{
    std::vector<std::shared_ptr<TStreamJob>> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.push_back(TStreamJob::Create(server->url(QStringLiteral("/slow")), m_viewer.get(), recordingInsert()));
    jobs.push_back(TStreamJob::Create(
        server->url(QStringLiteral("/picture-stuck.png")), m_viewer.get(), recordingInsert([] { return false; })));
    ASSERT_TRUE(processEventsUntil([&] { return !m_insertions.empty(); }, jobDeadline));

    ImageJobQueue()->SuspendAndStopAll(true);
    EXPECT_EQ(ImageJobQueue()->Count(), 0);
    ASSERT_TRUE(processEventsUntil(
        [&] { return std::all_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->Ended(); }); }, 2s));
    EXPECT_EQ(m_insertions.size(), 1u);
}

// Jobs the caller dropped at once, as the reading window does, are freed with their workers, running or not.
TEST_F(StreamJobTest, DroppedJobsAreFreedByTheirWorkers)
{
    std::weak_ptr<TStreamJob> done
        = TStreamJob::Create(server->url(QStringLiteral("/picture-dropped.png")), m_viewer.get(), recordingInsert());
    std::weak_ptr<TStreamJob> running
        = TStreamJob::Create(server->url(QStringLiteral("/slow")), m_viewer.get(), recordingInsert());

    ASSERT_TRUE(processEventsUntil([&] { return done.expired(); }, jobDeadline));
    EXPECT_EQ(m_insertions.size(), 1u);
    ImageJobQueue()->SuspendAndStopAll(true);
    EXPECT_TRUE(processEventsUntil([&] { return running.expired(); }, 2s));
}

} // namespace
