#pragma once

#include "mail/IdentityWork.h"
#include "mail/LxMCThreads.h"
#include "mail/ReadCore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class TLxMailClientUser;
class TLxMessage;

namespace mail {

// The work of one reading window on the mail server: the download of the message it shows, on a worker of its own,
// with its progress; the seen flag; the abort of a download; the delete; and the pictures that the body asks for.
// The window draws what the run tells it and never speaks to the server itself.
//
// The run counts itself among the readers of the message it shows and lets go when it shows another or is freed.
// Main thread; only the fetch runs on the worker, into a message of its own that the run takes over when it is done.
// The server's answers to the seen flag, the delete and the new login after an abort are waited for with events
// running, so the window's own handlers may run meanwhile: the state says what they may do.
class ReadRun : public QObject
{
    Q_OBJECT

public:
    enum class State {
        // No message shown yet.
        Empty,
        // The worker fetches the message; the window may close, which aborts it.
        Downloading,
        // The message arrived and is being shown and marked seen: the window stays.
        Showing,
        // The session is aborted, the worker waited for, and the session logs in again: the window stays.
        Aborting,
        // The message is shown, or could not be downloaded; nothing runs.
        Ready,
        // The message is copied into the trash and deleted: the window stays.
        Deleting,
        // The window closes: nothing starts any more.
        Closed,
    };

    ReadRun();
    // Aborts a running download; lets go of the message.
    ~ReadRun() override;
    ReadRun(const ReadRun&) = delete;
    ReadRun& operator=(const ReadRun&) = delete;

    // The mail user whose IMAP session the run uses; not owned. Without one a download fails at once.
    void SetUser(TLxMailClientUser* User) { m_user = User; }

    State state() const { return m_state; }
    // A message is being downloaded, shown or its download aborted.
    bool Busy() const;
    // No message, or one shown (or failed): another may be shown.
    bool Idle() const { return m_state == State::Empty || m_state == State::Ready; }
    // Whether the window may close now: while the worker fetches, and once the message is shown.
    bool MayClose() const { return m_state == State::Downloading || m_state == State::Ready; }

    TLxMessage* Message() const { return m_message; }
    // The message belongs to a list that no header download is filling; only then are its neighbours looked at.
    bool Listed() const;
    // The parts of the message shown, sorted for reading; empty until it is shown.
    const ReadParts& Parts() const { return m_parts; }

    // The message's bytes received so far, and that as a part of its size in percent (rounded up, at most 100).
    qint64 BytesReceived() const { return m_bytesReceived; }
    int Percent() const;

    // Shows Message (nothing while not Idle): counts it first (the old one may be freed when this run was its last
    // reader), forgets the parts and the permission for remote pictures, and downloads it; a message downloaded
    // before is not fetched again. Arrived and Finished tell the outcome, at once when there is no user.
    void Show(TLxMessage* Message);
    // While Downloading: aborts the session's command, waits for the worker (whose end then shows nothing), and
    // logs the session in again with the folder it had selected. Emits AbortStarted and Aborted around it.
    void Abort();

    // Idle with a message shown, listed, read by this run alone, with a user.
    bool CanDelete() const;
    // Into the trash (unless the trash is the folder shown), then flagged deleted and expunged; the message leaves
    // its list. A copy that fails deletes nothing. False when nothing was deleted (or CanDelete was not given).
    bool Delete();

    // The window closes: the picture workers stop (those of every reading window, as they share one queue), a
    // download is aborted, and nothing starts any more.
    void Close();

    // Remote pictures are shown once the user allowed it for the message shown.
    bool ShowImages() const { return m_showImages; }
    void SetShowImages(bool Show) { m_showImages = Show; }
    // The body's question for a picture at Address. A remote picture, once allowed, becomes a job on the picture
    // workers that hands it to Viewer through Insert later (RemoteJob); without the picture workers it is Nothing.
    PictureRoute RequestPicture(const QString& Address, QPointer<QObject> Viewer, TPictureInsert Insert);

signals:
    // More of the message came in: BytesReceived and Percent have grown.
    void Progress();
    // The message is here and its parts are walked; it is marked seen after this returns.
    void Arrived();
    // The download is over: Shown when the message arrived (and was marked seen), else it could not be downloaded.
    void Finished(bool Shown);
    void AbortStarted();
    void Aborted();

private:
    void download();
    // The worker's end, on the main thread: Fetched holds the whole message when Ok and it was not downloaded
    // before.
    void downloadDone(std::shared_ptr<TLxMessage> Fetched, bool Ok);
    void abortDownload();
    // The end of the Running step: Ready, unless the window closed meanwhile.
    void finish(State Running);
    void received(qint64 Bytes);
    void setProgressHandler(bool Set);
    void letGo();

    State m_state = State::Empty;
    TLxMailClientUser* m_user = nullptr;
    TLxMessage* m_message = nullptr;
    ReadParts m_parts;
    bool m_showImages = false;
    qint64 m_bytesReceived = 0;
    OwnWorker m_worker;
};

} // namespace mail
