#pragma once

#include "mail/IdentityWork.h"

#include <QStringList>

#include <atomic>

class TLxMessageList;

namespace mail {

// The mail list's work on the folders of one IMAP identity: the subscribed folders listed, a folder made, renamed
// or deleted, and the headers of a folder downloaded into the identity's message list on a worker, which ESC
// aborts. Failures are told by the results, the download's reason as its last status text.
//
// Main thread (see IdentityWork). For its life it takes the identity's connection events and the message list's
// change event, passing them on as signals; its end gives them back empty. A download still running at its end is
// aborted and waited for, its headersDownloaded included.
class FolderActions : public IdentityWork
{
    Q_OBJECT

public:
    enum class State {
        Idle,
        DownloadingHeaders,
        // The download's connection was closed; the session logs in again and selects the folder it had.
        AbortingDownload,
    };

    explicit FolderActions(TLxIMAPIdentity& Identity, QObject* Parent = nullptr);
    ~FolderActions() override;

    State state() const { return m_state; }

    bool isLoggedIn() const;
    // The IMAP name of the folder the session has selected.
    QString selectedFolder() const;
    // The headers of the selected folder; read on the main thread only while no download runs.
    TLxMessageList& messages() const;
    // Whether the main window's new-mail check found mail since the last call.
    bool takeNewMail();

    // The subscribed folders' IMAP names, "INBOX" first (also when it was not subscribed); the list as it was
    // when the server's could not be read.
    bool listFolders();
    QStringList folders() const;
    // The folders sorted by name, case ignored, as the tree shows them (the identity keeps that order).
    QStringList sortFolders();
    bool hasFolder(const QString& ImapName) const;
    // Made and subscribed; false when either failed.
    bool createFolder(const QString& ImapName);
    bool renameFolder(const QString& OldName, const QString& NewName);
    // The selected folder's deleted messages are expunged and it is closed before the folder goes.
    bool deleteFolder(const QString& ImapName);

    // Starts the download of Folder's headers; false, doing nothing, unless Idle. Status texts come as
    // statusChanged, the end as headersDownloaded.
    bool startHeaderDownload(const QString& Folder);
    // Ends a running download at once (its headersDownloaded(false) comes before this returns), then logs in again
    // and selects the folder the session had.
    void abortHeaderDownload();
    // The same without the new login, for an end: the session stays closed.
    void stop();

signals:
    // The download has ended; the message list holds what it read.
    void headersDownloaded(bool Ok);
    void connectionLost();
    void connectionRecovered();
    void messagesChanged();

private:
    void headersDone(bool ok);

    std::atomic<State> m_state { State::Idle };
};

} // namespace mail
