#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TBoss;
class TWorker;

// The process-wide workers on which reading windows download the pictures of their messages; null before the
// program has made it and after it is gone. Main thread.
TBoss* ImageJobQueue();

// Hands a downloaded picture to the viewer that asked for it. Runs on the main thread, and only while the viewer
// still exists. Answers whether the viewer took the picture: false while it is busy (laying out) and cannot take
// it yet, in which case the job asks again 100 ms later. An empty picture stands for one that could not be had.
using TPictureInsert = std::function<bool(QObject* Viewer, const QString& Address, const QByteArray& Picture)>;

// One remote picture of a message: downloaded on ImageJobQueue, then inserted into the viewer that asked.
//
// Create runs on the main thread while ImageJobQueue exists. The job's worker holds the job until it ends, so the
// caller may drop the returned pointer (the reading window does) or keep it to look at the job (tests). The viewer
// is only observed: once it is gone the job stops offering the picture and ends.
//
// The download is an HTTP GET with Qt Network on the worker's own thread: at most MaxRedirects redirects, none to
// a less safe scheme (http to https is followed, to file: or anything else fails), the whole download within
// TransferTimeoutMs, at most MaxPictureBytes. A failure, a reply other than 2xx or a larger body gives an empty
// picture, which is inserted all the same so that the viewer stops waiting for it. Only http and https addresses
// are fetched. A killed worker (TBoss::KillAll, SuspendAndStopAll) aborts the download at its next check, every
// KillCheckMs, and ends without inserting.
class TStreamJob
{
public:
    static constexpr int MaxRedirects = 5;
    static constexpr qint64 MaxPictureBytes = 10 * 1024 * 1024;
    static constexpr int TransferTimeoutMs = 30000;
    static constexpr int KillCheckMs = 20;
    static constexpr int InsertRetryMs = 100;

    static std::shared_ptr<TStreamJob> Create(const QString& Address, QPointer<QObject> Viewer, TPictureInsert Insert);

    TStreamJob(const TStreamJob&) = delete;
    TStreamJob& operator=(const TStreamJob&) = delete;

    QString Address() const { return m_address; }

    // Any thread. The work has returned: the picture was inserted, the viewer went away, or the worker was killed.
    bool Ended() const { return m_ended.load(); }
    // Any thread. The viewer took the picture.
    bool Inserted() const { return m_inserted.load(); }
    // Once Ended: the downloaded bytes (empty when the download failed) and why it failed (empty when it did not).
    QByteArray Picture() const;
    QString Error() const;

private:
    // Lets only Create make jobs, while std::make_shared can still reach the constructor.
    class Key
    {
        friend class TStreamJob;
        Key() = default;
    };

public:
    TStreamJob(Key, const QString& Address, QPointer<QObject> Viewer, TPictureInsert Insert);

private:
    void Run(TWorker* Worker);

    const QString m_address;
    const QPointer<QObject> m_viewer;
    const TPictureInsert m_insert;

    mutable std::mutex m_mutex; // guards the picture and the error, written on the worker's thread
    QByteArray m_picture;
    QString m_error;

    std::atomic<bool> m_inserted { false };
    std::atomic<bool> m_ended { false };
};

namespace mail {

// Makes the picture workers for its life: the program's main holds one, after the application object. Its end
// kills the workers still running and waits for their threads to return.
class ImageJobQueueScope
{
public:
    ImageJobQueueScope();
    ~ImageJobQueueScope();
    ImageJobQueueScope(const ImageJobQueueScope&) = delete;
    ImageJobQueueScope& operator=(const ImageJobQueueScope&) = delete;
};

} // namespace mail
