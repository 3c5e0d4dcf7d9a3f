// The message-list frame's rules that need no window: which actions are enabled in which state, the sender column,
// and what the folder names decide.
#include "mail/ListFrameRules.h"

#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

namespace {

using mail::ListActionStates;
using mail::ListFrameState;

// One folder selected, no rows: what most rows of the table start from.
ListFrameState folderSelected()
{
    // The remaining fields keep their defaults, which describe a user folder without children,
    // with nothing being downloaded.
    ListFrameState state;
    state.TreeHasNodes = true;
    state.SelectedNodes = 1;
    return state;
}

// Delete and rename are left out because they depend on the kind of folder. The argument is a
// copy, so each case can switch single actions on or off in the result.
ListActionStates baseline(ListActionStates states)
{
    states.ContactListDisplay = true;
    states.GetHeadersForSelectedFolder = true;
    states.FolderExpandAll = true;
    states.FolderCollapseAll = true;
    states.FolderNewSubfolder = true;
    return states;
}

// The whole set of states is compared, so an action that a case does not name is expected to be
// off. A new action therefore needs its place in the baseline or in the cases that enable it.
TEST(ListFrameRules, ActionEnableTable)
{
    struct Case
    {
        const char* name;
        ListFrameState state;
        ListActionStates expected;
    };
    std::vector<Case> cases;

    // Without nodes, expanding and collapsing are off, but the header download and the contact
    // list do not depend on the tree.
    cases.push_back({ "empty frame", ListFrameState {}, [] {
                         ListActionStates s;
                         s.GetHeadersForSelectedFolder = true;
                         s.ContactListDisplay = true;
                         return s;
                     }() });

    // Delete and rename need both conditions, no system folder and no children; the next two cases
    // break one each.
    cases.push_back({ "user folder without children", folderSelected(), [] {
                         ListActionStates s = baseline({});
                         s.FolderDelete = true;
                         s.FolderRename = true;
                         return s;
                     }() });

    cases.push_back({ "system folder",
        [] {
            ListFrameState st = folderSelected();
            st.NodeIsSystemFolder = true;
            return st;
        }(),
        baseline({}) });

    cases.push_back({ "folder with children",
        [] {
            ListFrameState st = folderSelected();
            st.NodeHasChildren = true;
            return st;
        }(),
        baseline({}) });

    // Being the trash adds one action and lifts nothing: it is still a system folder, so delete
    // and rename stay off.
    cases.push_back({ "trash selected",
        [] {
            ListFrameState st = folderSelected();
            st.NodeIsSystemFolder = true;
            st.NodeIsTrash = true;
            return st;
        }(),
        [] {
            ListActionStates s = baseline({});
            s.FolderEmptyTrash = true;
            return s;
        }() });

    // New subfolder, delete and rename need exactly one node, so the second one turns them off.
    cases.push_back({ "two nodes selected",
        [] {
            ListFrameState st = folderSelected();
            st.SelectedNodes = 2;
            return st;
        }(),
        [] {
            ListActionStates s = baseline({});
            s.FolderNewSubfolder = false;
            return s;
        }() });

    // A system folder is used so that delete and rename stay off and the cases differ in their
    // message actions alone.
    const auto rows = [](int selected) {
        ListFrameState st = folderSelected();
        st.NodeIsSystemFolder = true;
        st.Rows = 5;
        st.SelectedRows = selected;
        return st;
    };
    // Reply, reply to all, forward and save work on exactly one message; the others take one or
    // more.
    const auto rowActions = [](bool one) {
        ListActionStates s = baseline({});
        s.MessageSelectAll = true;
        s.MessageSelectForAction = true;
        s.MessageMoveToTrash = true;
        s.MessageMarkAsRead = true;
        s.MessageMarkAsUnread = true;
        s.MessageReply = one;
        s.MessageReplyAll = one;
        s.MessageForward = one;
        s.MessageSave = one;
        return s;
    };
    // Selecting all depends on there being rows, not on a selection.
    cases.push_back({ "rows, none selected", rows(0), [] {
                         ListActionStates s = baseline({});
                         s.MessageSelectAll = true;
                         return s;
                     }() });
    cases.push_back({ "one row selected", rows(1), rowActions(true) });
    cases.push_back({ "two rows selected", rows(2), rowActions(false) });
    cases.push_back({ "read state hidden",
        [&] {
            ListFrameState st = rows(1);
            st.ReadStateHidden = true;
            return st;
        }(),
        [&] {
            ListActionStates s = rowActions(true);
            s.MessageMarkAsRead = false;
            s.MessageMarkAsUnread = false;
            return s;
        }() });
    // The first selected row decides for the whole selection, so one deleted message turns the
    // move off for both rows.
    cases.push_back({ "first selected already deleted",
        [&] {
            ListFrameState st = rows(2);
            st.FirstIsDeleted = true;
            return st;
        }(),
        [&] {
            ListActionStates s = rowActions(false);
            s.MessageMoveToTrash = false;
            return s;
        }() });
    cases.push_back({ "first selected open in a reading window",
        [&] {
            ListFrameState st = rows(1);
            st.FirstIsBeingRead = true;
            return st;
        }(),
        [&] {
            ListActionStates s = rowActions(true);
            s.MessageMoveToTrash = false;
            return s;
        }() });
    // The two activities are independent and each turns off just its own action. Delete and rename
    // stay on during the download.
    cases.push_back({ "downloading and storing contacts",
        [] {
            ListFrameState st = folderSelected();
            st.DownloadingHeaders = true;
            st.StoringContacts = true;
            return st;
        }(),
        [] {
            ListActionStates s = baseline({});
            s.GetHeadersForSelectedFolder = false;
            s.ContactListDisplay = false;
            s.FolderDelete = true;
            s.FolderRename = true;
            return s;
        }() });

    // EXPECT lets the loop go on after a failure, so one run names each case that differs.
    for (const Case& c : cases)
        EXPECT_TRUE(mail::ListActionsEnabled(c.state) == c.expected) << c.name;
}

TEST(ListFrameRules, SenderColumn)
{
    // Blanks are trimmed outside and inside the quotes, and a comma within them does not split the
    // name. An unclosed quote ends at the angle bracket. An address in brackets without a name
    // gives an empty text, while a bare address is shown as it is.
    const std::pair<const char*, const char*> cases[] = {
        { "\"Bob Smith\" <bob@example.org>", "Bob Smith" },
        { "  \" Bob \"  <bob@example.org>", "Bob" },
        { "Bob Smith <bob@example.org>", "Bob Smith" },
        { "<bob@example.org>", "" },
        { "bob@example.org", "bob@example.org" },
        { "\"Smith, Bob\" <bob@example.org>", "Smith, Bob" },
        { "\"unclosed <bob@example.org>", "unclosed" },
        { "", "" },
    };
    for (const auto& [from, expected] : cases)
        EXPECT_EQ(mail::SenderColumnText(QString::fromUtf8(from)), QString::fromUtf8(expected)) << from;
}

TEST(ListFrameRules, SystemFoldersDecideImagesAndColumns)
{
    struct Case
    {
        const char* name;
        int image;
        bool hidesReadState;
        bool showsRecipients;
    };
    // Names are matched whole and by case: INBOX.Sent.Old and inbox.trash count as ordinary
    // folders with image 0. Trash hides the read state like Sent and Drafts but still shows
    // senders, so the two column rules cannot be merged into one.
    const Case cases[] = {
        { "INBOX", 1, false, false },
        { "INBOX.Sent", 2, true, true },
        { "INBOX.Drafts", 3, true, true },
        { "INBOX.Trash", 4, true, false },
        { "INBOX.Archive", 0, false, false },
        { "INBOX.Sent.Old", 0, false, false },
        { "inbox.trash", 0, false, false },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(mail::FolderImageIndex(name), c.image) << c.name;
        EXPECT_EQ(mail::FolderHidesReadState(name), c.hidesReadState) << c.name;
        EXPECT_EQ(mail::FolderShowsRecipients(name), c.showsRecipients) << c.name;
    }
}

} // namespace
