/*
 * Decides from plain values which list actions are enabled, what the sender column shows and how a
 * folder is treated. The functions keep no state between calls and touch no widget. The folder
 * functions compare the whole IMAP name with fixed names, case counting, so "inbox.sent" is an
 * ordinary folder.
 */
#include "mail/ListFrameRules.h"

namespace mail {

namespace {

const QString kInbox = QStringLiteral("INBOX");
const QString kSent = QStringLiteral("INBOX.Sent");
const QString kDrafts = QStringLiteral("INBOX.Drafts");
const QString kTrash = QStringLiteral("INBOX.Trash");

} // namespace

ListActionStates ListActionsEnabled(const ListFrameState& State)
{
    ListActionStates states;
    // The Node fields describe a single node, so with two nodes selected every action that needs
    // one is off.
    const bool oneNode = State.SelectedNodes == 1;
    const bool oneRow = State.SelectedRows == 1;
    const bool anyRow = State.SelectedRows > 0;
    states.GetHeadersForSelectedFolder = !State.DownloadingHeaders;
    states.ContactListDisplay = !State.StoringContacts;
    states.FolderExpandAll = State.TreeHasNodes;
    states.FolderCollapseAll = State.TreeHasNodes;
    states.FolderNewSubfolder = oneNode;
    states.FolderDelete = oneNode && !State.NodeIsSystemFolder && !State.NodeHasChildren;
    states.FolderRename = states.FolderDelete;
    states.FolderEmptyTrash = oneNode && State.NodeIsTrash;
    // Only the first selected row is judged: if it is deleted, the action is off whatever the
    // other rows hold.
    states.MessageMoveToTrash = anyRow && !State.FirstIsDeleted && !State.FirstIsBeingRead;
    states.MessageReply = oneRow;
    states.MessageReplyAll = oneRow;
    states.MessageForward = oneRow;
    states.MessageSave = oneRow;
    states.MessageSelectAll = State.Rows > 0;
    states.MessageSelectForAction = anyRow;
    states.MessageMarkAsRead = anyRow && !State.ReadStateHidden;
    states.MessageMarkAsUnread = states.MessageMarkAsRead;
    return states;
}

QString SenderColumnText(const QString& From)
{
    // Without "<" the whole text is kept. For "Sales, North" in double quotes followed by <x>, the
    // cut leaves the quoted part and a blank; the quotes are then found at 0 and 13, and mid(1,
    // 12) gives Sales, North.
    QString name = From.left(From.indexOf(QLatin1Char('<')) < 0 ? From.size() : From.indexOf(QLatin1Char('<')));
    const qsizetype quote = name.indexOf(QLatin1Char('"'));
    if (quote >= 0) {
        const qsizetype closing = name.indexOf(QLatin1Char('"'), quote + 1);
        // An opening quote that is never closed takes the rest of the name.
        name = closing < 0 ? name.mid(quote + 1) : name.mid(quote + 1, closing - quote - 1);
    }
    return name.trimmed();
}

int FolderImageIndex(const QString& ImapName)
{
    if (ImapName == kInbox)
        return 1;
    if (ImapName == kSent)
        return 2;
    if (ImapName == kDrafts)
        return 3;
    if (ImapName == kTrash)
        return 4;
    return 0;
}

bool FolderHidesReadState(const QString& ImapName)
{
    return ImapName == kTrash || ImapName == kSent || ImapName == kDrafts;
}

bool FolderShowsRecipients(const QString& ImapName)
{
    return ImapName == kSent || ImapName == kDrafts;
}

} // namespace mail
