#pragma once

#include <QString>

namespace mail {

// What the message-list frame's actions depend on, as the frame sees it at one update.
struct ListFrameState
{
    bool DownloadingHeaders = false;
    bool StoringContacts = false;
    // The selected folder draws every row in the normal font and has no read state to change.
    bool ReadStateHidden = false;
    bool TreeHasNodes = false;
    int SelectedNodes = 0;
    // Of the selected node (meaningful when SelectedNodes is 1).
    bool NodeIsSystemFolder = false;
    bool NodeHasChildren = false;
    bool NodeIsTrash = false;
    int Rows = 0;
    int SelectedRows = 0;
    // Of the first selected row's message.
    bool FirstIsDeleted = false;
    bool FirstIsBeingRead = false;
};

// Whether each action of the frame is enabled. Actions not named here (Get Mail, Settings) are always enabled.
struct ListActionStates
{
    bool FolderViewPopulate = true;
    bool GetSubscribedFolders = true;
    bool MessageNew = true;
    bool GetHeadersForSelectedFolder = false;
    bool ContactListDisplay = false;
    bool FolderExpandAll = false;
    bool FolderCollapseAll = false;
    bool FolderNewSubfolder = false;
    bool FolderDelete = false;
    bool FolderRename = false;
    // Also whether its menu item and the separator before it are visible.
    bool FolderEmptyTrash = false;
    bool MessageMoveToTrash = false;
    bool MessageReply = false;
    bool MessageReplyAll = false;
    bool MessageForward = false;
    bool MessageSave = false;
    bool MessageSelectAll = false;
    bool MessageSelectForAction = false;
    bool MessageMarkAsRead = false;
    bool MessageMarkAsUnread = false;

    bool operator==(const ListActionStates&) const = default;
};

ListActionStates ListActionsEnabled(const ListFrameState& State);

// The sender column of a received message: the From header up to its first "<"; when that holds a double quote,
// the text between the first and the next double quote; trimmed. A bare "<address>" gives an empty text.
QString SenderColumnText(const QString& From);

// The folder icons of the tree: 1 Inbox, 2 Sent, 3 Drafts, 4 Trash, 0 any other folder (by IMAP name).
int FolderImageIndex(const QString& ImapName);

// The selected folder shows no read state (Trash, Sent, Drafts); Sent and Drafts show recipients instead of the
// sender.
bool FolderHidesReadState(const QString& ImapName);
bool FolderShowsRecipients(const QString& ImapName);

} // namespace mail
