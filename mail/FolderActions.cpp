/*
 * Passes folder commands on to the one IMAP identity and runs header downloads on the base class's
 * worker. A download's course is held in m_state: startHeaderDownload takes it from Idle to
 * DownloadingHeaders, and headersDone or abortHeaderDownload brings it back. The remaining
 * commands call the identity directly on the caller's thread without looking at that state.
 */
#include "mail/FolderActions.h"

#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessageList.h"

#include "foundation/Translate.h"

#include <algorithm>

namespace mail {

FolderActions::FolderActions(TLxIMAPIdentity& Identity, QObject* Parent)
    : IdentityWork(Identity, Parent)
{
    // These handlers capture this while the identity lives longer, so the destructor has to empty
    // them.
    Identity.FOnImapNotConnected = [this](TLxIMAPIdentity*) { emit connectionLost(); };
    Identity.FOnImapReconnected = [this](TLxIMAPIdentity*) { emit connectionRecovered(); };
    Identity.Messages().OnChange = [this](TLxMessageList*) { emit messagesChanged(); };
}

FolderActions::~FolderActions()
{
    // Must come first: the worker still uses the identity, and its completion emits a signal of
    // this class.
    stop();
    identity().FOnImapNotConnected = nullptr;
    identity().FOnImapReconnected = nullptr;
    identity().OnStatus = nullptr;
    identity().Messages().OnChange = nullptr;
}

bool FolderActions::isLoggedIn() const
{
    return identity().IsLoggedIn();
}

QString FolderActions::selectedFolder() const
{
    return identity().SelectedFolder();
}

TLxMessageList& FolderActions::messages() const
{
    return identity().Messages();
}

bool FolderActions::takeNewMail()
{
    // Reading and clearing are one step, so mail flagged between them is not lost.
    return identity().NewMail.exchange(false);
}

bool FolderActions::listFolders()
{
    if (!identity().ListFolders())
        return false;
    const QString inbox = QStringLiteral("INBOX");
    // Leaves exactly one "INBOX", in front: Work, INBOX, Sent becomes INBOX, Work, Sent.
    identity().Folders.removeAll(inbox);
    identity().Folders.insert(0, inbox);
    return true;
}

QStringList FolderActions::folders() const
{
    return identity().Folders;
}

QStringList FolderActions::sortFolders()
{
    QStringList& names = identity().Folders;
    // INBOX gets no special place here: "Archive" sorts before it.
    std::sort(names.begin(), names.end(),
        [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return names;
}

bool FolderActions::hasFolder(const QString& ImapName) const
{
    return identity().Folders.contains(ImapName);
}

bool FolderActions::createFolder(const QString& ImapName)
{
    // A folder that could not be created is not subscribed.
    return identity().CreateFolder(ImapName) && identity().SubscribeFolder(ImapName);
}

bool FolderActions::renameFolder(const QString& OldName, const QString& NewName)
{
    return identity().RenameFolder(OldName, NewName);
}

bool FolderActions::deleteFolder(const QString& ImapName)
{
    identity().Expunge();
    identity().CloseFolder();
    return identity().DeleteFolder(ImapName);
}

bool FolderActions::startHeaderDownload(const QString& Folder)
{
    State idle = State::Idle;
    // The exchange succeeds only from Idle, so a second start is refused while a download runs or
    // is being aborted.
    if (!m_state.compare_exchange_strong(idle, State::DownloadingHeaders))
        return false;
    // Shared by both lambdas: the worker writes it and the completion reads it afterwards, when
    // this method has long returned.
    auto downloaded = std::make_shared<bool>(false);
    startWork(
        [this, Folder, downloaded] {
            *downloaded = identity().DownloadHeaders(Folder, [this](const QString& Text) { tellStatus(Text); });
        },
        [this, downloaded] { headersDone(*downloaded); });
    return true;
}

void FolderActions::headersDone(bool ok)
{
    // An abort ends its state itself, once the session is back.
    if (m_state == State::DownloadingHeaders)
        m_state = State::Idle;
    // After a normal end the state is already Idle here, so a slot may start the next download;
    // during an abort that start is refused.
    emit headersDownloaded(ok);
}

void FolderActions::stop()
{
    // Breaks off the blocking transfer, which the wait below would otherwise sit out to its end.
    if (m_state == State::DownloadingHeaders)
        identity().AbortCommand();
    waitForWork();
}

void FolderActions::abortHeaderDownload()
{
    State downloading = State::DownloadingHeaders;
    // waitForWork processes events, so a second abort can arrive during the first; the exchange
    // turns it away.
    if (!m_state.compare_exchange_strong(downloading, State::AbortingDownload))
        return;
    const QString remembered = identity().SelectedFolder();
    identity().AbortCommand();
    tellStatus(_("Aborting download..."));
    // The new login must not share the IMAP client with the worker still inside its failing FETCH.
    waitForWork();
    if (identity().Login() && !remembered.isEmpty())
        identity().SelectFolder(remembered);
    // Set even when the login failed, so that later downloads are not refused for good.
    m_state = State::Idle;
    tellStatus(_("Download aborted."));
}

} // namespace mail
