/*
 * Downloads remote pictures on worker threads and offers each one to the viewer that asked. Create
 * queues Run on the shared boss; Run lets fetch block the worker in a local event loop, stores the
 * result under the mutex, then repeats the insert through SyncCall until the viewer takes it, is
 * gone or the worker is killed. An ImageJobQueueScope must be alive before Create is called.
 */
#include "mail/LxMCThreads.h"

#include "foundation/Boss.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

TBoss* imageJobQueue = nullptr;

struct Download
{
    // Empty whenever error is set: fetch drops a partly received body, so a cut download never
    // passes for a picture.
    QByteArray body;
    QString error;
};

// The GET of one picture on the calling worker's thread, in an event loop of its own; the manager lives only for
// this download, so nothing of it is shared between threads.
Download fetch(const QString& address, TWorker* worker)
{
    const QUrl url(address);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return { {}, QStringLiteral("not a web address: ") + address };

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(TStreamJob::MaxRedirects);
    // Declared after the manager so that it is destroyed first; the manager is the reply's parent
    // and would otherwise delete it a second time.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    Download result;
    // Why the job cut the download short, if it did.
    enum class Cut { No, Killed, TimedOut, TooLarge } cut = Cut::No;
    // The first reason wins. It is recorded before abort() because abort() emits finished, and
    // handlers may run again inside that call.
    const auto cutShort = [&](Cut why) {
        if (cut == Cut::No) {
            cut = why;
            reply->abort();
        }
    };
    // Called for the announced length, which stops a large picture before its body arrives, and
    // for the bytes really received, as the header may be absent or wrong. A body of exactly
    // 10485760 bytes still passes.
    const auto checkSize = [&](qint64 size) {
        if (size > TStreamJob::MaxPictureBytes)
            cutShort(Cut::TooLarge);
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
        result.body += reply->readAll();
        checkSize(result.body.size());
    });

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The time-out bounds the whole download: a server that trickles a byte now and then must not hold a worker.
    const QDeadlineTimer deadline(TStreamJob::TransferTimeoutMs);
    QTimer killCheck;
    QObject::connect(&killCheck, &QTimer::timeout, [&] {
        if (worker->IsKilled())
            cutShort(Cut::Killed);
        else if (deadline.hasExpired())
            cutShort(Cut::TimedOut);
    });
    killCheck.start(TStreamJob::KillCheckMs);
    // An abort inside a handler above finishes the reply before the loop would run.
    if (!reply->isFinished())
        loop.exec();

    // The cut is looked at before the reply's own error, because abort() leaves a general
    // "cancelled" error that would hide the real reason. Without any HTTP answer the status is 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (cut == Cut::Killed)
        result.error = QStringLiteral("stopped");
    else if (cut == Cut::TimedOut)
        result.error = QStringLiteral("no picture within %1 s").arg(TStreamJob::TransferTimeoutMs / 1000);
    else if (cut == Cut::TooLarge)
        result.error = QStringLiteral("larger than %1 bytes").arg(TStreamJob::MaxPictureBytes);
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    else if (status < 200 || status > 299)
        result.error = QStringLiteral("HTTP status %1").arg(status);
    if (result.error.isEmpty())
        result.body += reply->readAll();
    else
        result.body.clear();
    return result;
}

// Sleeps for ms on the worker's thread, but returns within one kill check once the worker is killed.
void pause(TWorker* worker, int ms)
{
    // With 100 ms and a kill check of 20 ms this sleeps about five times. The lower bound of 1
    // covers a deadline that runs out between the loop's test and the sleep.
    const QDeadlineTimer deadline(ms);
    while (!worker->IsKilled() && !deadline.hasExpired())
        QThread::msleep(std::min<qint64>(TStreamJob::KillCheckMs, std::max<qint64>(1, deadline.remainingTime())));
}

} // namespace

TBoss* ImageJobQueue()
{
    return imageJobQueue;
}

std::shared_ptr<TStreamJob> TStreamJob::Create(const QString& Address, QPointer<QObject> Viewer, TPictureInsert Insert)
{
    Q_ASSERT(imageJobQueue);
    auto job = std::make_shared<TStreamJob>(Key(), Address, std::move(Viewer), std::move(Insert));
    imageJobQueue->Start(0, QThread::NormalPriority, [job](TWorker* worker) { job->Run(worker); }, {});
    return job;
}

TStreamJob::TStreamJob(Key, const QString& Address, QPointer<QObject> Viewer, TPictureInsert Insert)
    : m_address(Address)
    , m_viewer(std::move(Viewer))
    , m_insert(std::move(Insert))
{
}

QByteArray TStreamJob::Picture() const
{
    const std::lock_guard lock(m_mutex);
    return m_picture;
}

QString TStreamJob::Error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void TStreamJob::Run(TWorker* Worker)
{
    // Done without the lock, so Picture() and Error() do not block for the length of the download.
    Download download = fetch(m_address, Worker);
    {
        const std::lock_guard lock(m_mutex);
        m_picture = std::move(download.body);
        m_error = std::move(download.error);
    }
    const QByteArray picture = Picture();
    bool viewerGone = false;
    while (!Worker->IsKilled()) {
        // The viewer is tested in the same call that uses it, so it cannot go away in between on
        // its own thread.
        Worker->SyncCall([&](TWorker*) {
            if (!m_viewer) {
                viewerGone = true;
                return;
            }
            m_inserted = m_insert(m_viewer.data(), m_address, picture);
        });
        if (m_inserted || viewerGone)
            break;
        pause(Worker, InsertRetryMs);
    }
    // Set last: whoever sees Ended() true finds the picture, the error and Inserted() final.
    m_ended = true;
}

namespace mail {

ImageJobQueueScope::ImageJobQueueScope()
{
    Q_ASSERT(!imageJobQueue);
    imageJobQueue = new TBoss;
}

ImageJobQueueScope::~ImageJobQueueScope()
{
    delete imageJobQueue;
    imageJobQueue = nullptr;
}

} // namespace mail
