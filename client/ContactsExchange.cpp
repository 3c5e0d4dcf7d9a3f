/*
 * Moves the address book between FContacts and the server with SITE commands on the session's main
 * connection. Loading is a chain: the reply to GETCONTACTS names a file in the home folder, which
 * is downloaded, deleted on the server, read into the book and removed locally. Saving walks the
 * book by index and sends one command for each contact whose state asks for it. Both directions
 * let queued events run in between, so the book can change while a save is under way.
 */
#include "client/ContactsExchange.h"

#include "foundation/DialogService.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "mail/ContactWire.h"
#include "mail/LxContacts.h"
#include "platform/net/EventPump.h"
#include "session/LocalFiles.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"
#include "session/SingleTransfers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

namespace client {

namespace {

// Also the one code of ADDCONTACT that counts as stored.
constexpr int kReplyOk = 200;
// "GETCONTACTS": the account has no contacts.
constexpr int kNoContacts = 201;
// "GETCONTACTS": the server could not read the book.
constexpr int kContactsFailed = 202;

// The reply's text after its first blank.
QString replyValue(const QString& Reply)
{
    // For "200 contacts.ini" the blank is at index 3, so the value is "contacts.ini"; a reply
    // without a blank gives an empty value.
    const qsizetype blank = Reply.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : Reply.mid(blank + 1);
}

// The server names a file of the home folder; anything else would make the download write outside the temporary
// folder.
bool isPlainFileName(const QString& Name)
{
    return !session::IsUnsafeListedName(Name) && !Name.contains(QLatin1Char('\\'));
}

// Takes the whole 2xx range, for commands whose reply text is not needed. ADDCONTACT is held to
// exactly 200 instead, because its reply must also carry the new id.
bool replyTaken(int Code)
{
    return Code >= 200 && Code < 300;
}

} // namespace

ContactsExchange::ContactsExchange(session::Session& Core, TLxContacts& Contacts)
    : FCore(Core)
    , FContacts(Contacts)
{
}

int ContactsExchange::Site(const QString& Name, const QString& Args, QString& Reply)
{
    return SendSiteCommand(FCore, FCore.ftp(), Name, Args, Reply);
}

void ContactsExchange::LoadContacts()
{
    QString reply;
    switch (Site(QStringLiteral("GETCONTACTS"), QString(), reply)) {
    case kReplyOk: {
        const QString name = replyValue(reply);
        if (!isPlainFileName(name)) {
            DebugTrace(QStringLiteral("LoadContacts: the contacts file name is not readable: ") + reply);
            return;
        }
        platform::net::processQueuedEvents();
        const QString remote = FCore.session.HomeDir + QLatin1Char('/') + name;
        const QString local = FCore.files.TempFileName(name);
        // An empty local name skips the download and counts as a failed one; the server's copy is
        // deleted below in either case.
        const bool fetched = !local.isEmpty() && FCore.Single().ProtectedDownload(remote, local, true);
        platform::net::processQueuedEvents();
        DeleteRemoteFile(FCore, remote, true);
        platform::net::processQueuedEvents();
        if (fetched) {
            FContacts.LoadFromIniFile(local);
            DebugTrace(QStringLiteral("Contacts retrieved."));
        } else {
            DebugTrace(QStringLiteral("LoadContacts: the contacts file was not downloaded"));
        }
        if (!local.isEmpty()) {
            QFile::remove(local);
            // rmdir removes only an empty folder, so the file has to go first, and a folder that
            // holds anything else stays.
            QDir().rmdir(QFileInfo(local).path());
        }
        break;
    }
    case kNoContacts:
        FContacts.Clear();
        DebugTrace(QStringLiteral("No contacts found."));
        break;
    case kContactsFailed:
        FContacts.Clear();
        break;
    default:
        break;
    }
}

void ContactsExchange::SaveContacts()
{
    QStringList failed;
    for (int index = 0; index < FContacts.Count(); ++index) {
        platform::net::processQueuedEvents();
        // The events that just ran may have shortened the book, so the index is checked again
        // before it is used.
        if (index >= FContacts.Count())
            break;
        const TLxContactRef contact = FContacts.Items(index);
        const QString id = QStringLiteral("cid=") + QString::number(contact->Id);
        QString reply;
        // Stays true for a synced contact, which sends nothing and must not be listed as failed.
        bool stored = true;
        switch (contact->State) {
        case csNew:
            stored = Site(QStringLiteral("ADDCONTACT"), mail::contactFields(*contact), reply) == kReplyOk;
            if (stored) {
                bool ok = false;
                const qint32 newId = replyValue(reply).toInt(&ok);
                // After the reply "200 57" the contact carries id 57, which later DELCONTACT and
                // UPDCONTACT commands send as "cid=57". Text that is no number gives -1.
                contact->Id = ok ? newId : -1;
                FContacts.UpdateContact(index, contact);
            }
            break;
        case csDeleted:
            stored = replyTaken(Site(QStringLiteral("DELCONTACT"), id, reply));
            break;
        case csChanged:
            stored = replyTaken(
                Site(QStringLiteral("UPDCONTACT"), id + QStringLiteral("\\&") + mail::contactFields(*contact), reply));
            break;
        case csSynced:
            break;
        }
        if (!stored) {
            DebugTrace(QStringLiteral("SaveContacts: not stored: ") + reply);
            failed.append(contact->DisplayName().isEmpty() ? contact->EMail : contact->DisplayName());
        }
        // Holds for a refused contact too: the next save does not send it again unless its state
        // changes in the meantime.
        contact->State = csSynced;
    }
    if (!failed.isEmpty())
        FCore.Window().Dialogs().messageDialog(nullptr, _("These contacts could not be stored: %s"), MsgDlgType::Error,
            { MsgDlgBtn::OK }, failed.join(QStringLiteral(", ")), QString());
}

} // namespace client
