#pragma once

#include "mail/IdentityWork.h"

#include <QList>

#include <atomic>
#include <memory>

class TLxMessage;

namespace mail {

// The mail list's work on messages of the selected folder of one IMAP identity. Deleting (into the trash, or
// flagged and expunged alone), moving and copying into another folder, and emptying the trash run on a worker, one
// at a time, with a status text per message; marking read or unread and saving run at once.
//
// Moved and copied messages take \Draft from their source on the server, so the source's flag is changed before
// the copy: set for the drafts folder, cleared for any other. A copy, or a move that did not happen, sets the
// source back, on the server too.
//
// The worker works on stand-ins of the messages (UID and flags): the messages themselves are touched only on the
// main thread, at the end, when those the server now holds as deleted leave their list (freed unless a reading
// window shows them; the trash emptied clears the list). The caller keeps the messages in their list until then.
//
// Main thread (see IdentityWork). Its end stops the running work.
class MessageActions : public IdentityWork
{
    Q_OBJECT

public:
    enum class State {
        Idle,
        Deleting,
        Moving,
        Copying,
        EmptyingTrash,
        // Asked to end: no further message is started.
        Stopping,
    };

    explicit MessageActions(TLxIMAPIdentity& Identity, QObject* Parent = nullptr);
    ~MessageActions() override;

    State state() const { return m_state; }

    // Each start does nothing and returns false unless Idle (EmptyTrash also unless the trash is the selected
    // folder); otherwise the end comes as finished.
    // Into the trash, or without it when WithoutTrash or when the trash is the selected folder.
    bool startDelete(const QList<TLxMessage*>& Messages, bool WithoutTrash);
    // Into Target (an IMAP name); TargetText names it in the status texts.
    bool startMove(const QList<TLxMessage*>& Messages, const QString& Target, const QString& TargetText, bool Copy);
    // Every message of the selected folder, which must be the trash.
    bool startEmptyTrash();

    // Sets or clears \Seen on each message, here and on the server.
    void markMessages(const QList<TLxMessage*>& Messages, bool Read);
    // Lets the running work finish the message under way, expunge and end (finished comes before this returns).
    void stop();
    // Returns once the running work has ended, every message done (finished comes before this returns); events are
    // processed meanwhile.
    void wait() { waitForWork(); }

    // The whole message, downloaded, into FileName; a file that could not be written whole is not left behind.
    bool saveMessage(TLxMessage& Message, const QString& FileName);

signals:
    // The work has ended. CopyFailed: a message could not be copied (it stays where it was).
    void finished(bool CopyFailed);

private:
    struct Run;

    bool start(State Kind, std::shared_ptr<Run> Work);
    void work(Run& run);
    void done(Run& run);
    bool stopping() const { return m_state == State::Stopping; }

    std::atomic<State> m_state { State::Idle };
};

} // namespace mail
