#include "mail/ReadRun.h"

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/MessageActions.h"

#include "foundation/Boss.h"

#include <algorithm>

namespace mail {

ReadRun::ReadRun()
    : m_worker(QThread::NormalPriority)
{
}

ReadRun::~ReadRun()
{
    Abort();
    letGo();
}

void ReadRun::finish(State Running)
{
    // A close while the server was waited for stands.
    if (m_state == Running)
        m_state = State::Ready;
}

bool ReadRun::Busy() const
{
    return m_state == State::Downloading || m_state == State::Showing || m_state == State::Aborting;
}

bool ReadRun::Listed() const
{
    return m_message && m_message->Owner() && !m_message->Owner()->Updating;
}

int ReadRun::Percent() const
{
    if (!m_message || m_message->Size == 0)
        return 0;
    const qint64 size = m_message->Size;
    return int(std::min<qint64>(100, (m_bytesReceived * 100 + size - 1) / size));
}

void ReadRun::Show(TLxMessage* Message)
{
    if (!Message || !Idle())
        return;
    Message->SetReaderCount(Message->ReaderCount() + 1);
    letGo();
    m_message = Message;
    m_parts = {};
    m_showImages = false;
    m_bytesReceived = 0;
    download();
}

void ReadRun::letGo()
{
    if (m_message)
        m_message->SetReaderCount(m_message->ReaderCount() - 1);
    m_message = nullptr;
}

void ReadRun::download()
{
    m_state = State::Downloading;
    if (!m_user) {
        downloadDone(nullptr, false);
        return;
    }
    setProgressHandler(true);
    TLxIMAPIdentity* identity = &m_user->Identity();
    // The worker fetches into a message of its own: the list may read the shown message at any time.
    const bool downloaded = m_message->Downloaded;
    auto fetched = std::make_shared<TLxMessage>();
    fetched->UID = m_message->UID;
    auto ok = std::make_shared<bool>(downloaded);
    m_worker.start([identity, fetched, ok] { *ok = *ok || identity->FetchMessage(*fetched); },
        [this, fetched, ok, downloaded] { downloadDone(downloaded ? nullptr : fetched, *ok); });
}

void ReadRun::setProgressHandler(bool Set)
{
    if (!m_user)
        return;
    if (!Set) {
        m_user->Identity().SetProgressHandler(nullptr);
        return;
    }
    PostReceivedBytes(m_user->Identity(), this, [this](qint64 Bytes) { received(Bytes); });
}

void ReadRun::received(qint64 Bytes)
{
    if (!Busy() || !m_message || m_message->Size == 0)
        return;
    m_bytesReceived += Bytes;
    emit Progress();
}

void ReadRun::downloadDone(std::shared_ptr<TLxMessage> Fetched, bool Ok)
{
    // An aborted download (or a window that closes) shows nothing.
    if (m_state != State::Downloading)
        return;
    m_state = State::Showing;
    setProgressHandler(false);
    if (Fetched && Ok && !m_message->Downloaded) {
        static_cast<platform::mime::MimeMessage&>(*m_message)
            = std::move(static_cast<platform::mime::MimeMessage&>(*Fetched));
        m_message->Downloaded = true;
    }
    const bool shown = Ok && m_message;
    if (shown) {
        m_parts = WalkParts(*m_message);
        emit Arrived();
        m_message->SetFlags(m_message->Flags() | mfSeen);
        m_user->Identity().StoreFlags(*m_message);
    }
    finish(State::Showing);
    emit Finished(shown);
}

void ReadRun::Abort()
{
    if (m_state == State::Downloading)
        abortDownload();
}

void ReadRun::abortDownload()
{
    TLxIMAPIdentity& identity = m_user->Identity();
    const QString remembered = identity.SelectedFolder();
    m_state = State::Aborting;
    identity.AbortCommand();
    emit AbortStarted();
    // The new login must not share the IMAP client with the worker still inside its failing FETCH.
    m_worker.wait();
    setProgressHandler(false);
    if (identity.Login() && !remembered.isEmpty())
        identity.SelectFolder(remembered);
    finish(State::Aborting);
    emit Aborted();
}

bool ReadRun::CanDelete() const
{
    return m_state == State::Ready && Listed() && m_message->ReaderCount() == 1 && m_user;
}

bool ReadRun::Delete()
{
    if (!CanDelete())
        return false;
    m_state = State::Deleting;
    // The list's own delete, on its one message: the window stays until it has ended, so the message is still
    // counted by this run and outlives its list.
    MessageActions actions(m_user->Identity());
    actions.startDelete({ m_message }, false);
    actions.wait();
    finish(State::Deleting);
    return !m_message->Owner();
}

void ReadRun::Close()
{
    // The window may not close again from here, also while the picture workers are waited for; a download that
    // ends meanwhile shows nothing.
    const State before = std::exchange(m_state, State::Closed);
    if (TBoss* queue = ImageJobQueue(); queue && queue->Count() > 0)
        queue->SuspendAndStopAll(true);
    if (before == State::Downloading)
        abortDownload();
    m_state = State::Closed;
}

PictureRoute ReadRun::RequestPicture(const QString& Address, QPointer<QObject> Viewer, TPictureInsert Insert)
{
    PictureRoute route = RoutePicture(Address, m_parts.ImageParts, m_showImages);
    if (route.kind == PictureRoute::Kind::RemoteJob) {
        if (!ImageJobQueue())
            return {};
        TStreamJob::Create(Address, std::move(Viewer), std::move(Insert));
    }
    return route;
}

} // namespace mail
