/*
 * Runs the folder tree, the header list, the toolbar and the status line for one mail user at a
 * time. SetMailClientUser creates a FolderActions for header downloads and a MessageActions for
 * work on messages; both report back through signals, and the handlers here refresh the list and
 * end the waiting state. Long steps come in pairs that must stay balanced: a download starts in
 * AcGetHeadersForSelectedFolderExecute and ends in HeaderDownloadDone, while deleting and moving
 * start with LockUI and end in MessageWorkDone. Locked, DownloadingHeaders, GettingMail and
 * FolderChangeGuard are the flags that handlers test before starting another step.
 */
#include "mail/ui/LxMCListFrame.h"

#include "mail/FolderActions.h"
#include "mail/LxContacts.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMailClientUser.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"
#include "mail/MessageActions.h"
#include "mail/ui/ContactsForm.h"
#include "mail/ui/HeaderListModel.h"
#include "mail/ui/LxMCSettingsDlg.h"
#include "mail/ui/PathTreeView.h"

#include "foundation/LxDebugUtils.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QThread>
#include <QTreeView>

#include <algorithm>

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

TLxFrameList::TLxFrameList(QWidget* Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("fmList"));
    CreateActions();
    CreateComponents();
    ActionListUpdate();
}

TLxFrameList::~TLxFrameList()
{
    // Done in the destructor body, while the members that the completion handlers use still exist.
    ReleaseMailClientUser();
}

// Does nothing without a user, so SetMailClientUser and the destructor can both call it
// unconditionally.
void TLxFrameList::ReleaseMailClientUser()
{
    if (!FMailClientUser)
        return;
    // The work's ends, and with them their completions, come while the frame still has the user.
    FMessageActions->stop();
    FFolderActions->stop();
    FMessageActions.reset();
    FFolderActions.reset();
    LvHeaderViewData->SetList(nullptr);
    FMailClientUser = nullptr;
}

int TLxFrameList::messageBox(
    const QString& Text, MsgDlgType Type, foundation::MsgDlgButtons Buttons, const QString& Arg1, const QString& Arg2)
{
    return DialogService::instance()->messageDialog(this, Text, Type, Buttons, Arg1, Arg2);
}

void TLxFrameList::errorBox(const QString& Text, const QString& Arg1, const QString& Arg2)
{
    messageBox(Text, MsgDlgType::Error, { MsgDlgBtn::OK }, Arg1, Arg2);
}

// Any answer but Yes counts as no.
bool TLxFrameList::confirmed(const QString& Text)
{
    return messageBox(Text, MsgDlgType::Confirmation, { MsgDlgBtn::Yes, MsgDlgBtn::No }) == foundation::mrYes;
}

// Null only releases the present user. The same user again changes nothing, so work under way goes
// on.
void TLxFrameList::SetMailClientUser(TLxMailClientUser* User)
{
    if (User == FMailClientUser)
        return;
    ReleaseMailClientUser();
    if (!User)
        return;
    FMailClientUser = User;
    FFolderActions = std::make_unique<mail::FolderActions>(User->Identity());
    FMessageActions = std::make_unique<mail::MessageActions>(User->Identity());
    mail::FolderActions* folders = FFolderActions.get();
    connect(folders, &mail::FolderActions::statusChanged, this, &TLxFrameList::ShowStatus);
    connect(folders, &mail::FolderActions::headersDownloaded, this, &TLxFrameList::HeaderDownloadDone);
    connect(folders, &mail::FolderActions::connectionLost, this, &TLxFrameList::OnImapConnectionLost);
    connect(folders, &mail::FolderActions::connectionRecovered, this, &TLxFrameList::OnImapConnectionRecovered);
    connect(folders, &mail::FolderActions::messagesChanged, this, &TLxFrameList::MessagesChanged);
    connect(FMessageActions.get(), &mail::MessageActions::statusChanged, this, &TLxFrameList::ShowStatus);
    connect(FMessageActions.get(), &mail::MessageActions::finished, this, &TLxFrameList::MessageWorkDone);
    LvHeaderViewData->SetList(&folders->messages());
    QHeaderView* header = LvHeaderView->header();
    for (int column = 1; column < 4; ++column)
        header->resizeSection(column, User->ColWidths[std::size_t(column)]);
    // With a splitter 900 wide and a LeftPanelWidth of 250 the panes ask for 250 and 650; a stored
    // width beyond the splitter still leaves the other pane 1. The splitter may correct these
    // sizes, so SplitterMoved then stores the width the left panel really has.
    Splitter->setSizes({ User->LeftPanelWidth, std::max(1, Splitter->width() - User->LeftPanelWidth) });
    SplitterMoved();
}

// A call from another thread is posted to the frame's own thread with a copy of the text. The
// frame is the context object, so the posted call is dropped if the frame is gone by then.
void TLxFrameList::ShowStatus(const QString& Text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, Text] { ShowStatus(Text); }, Qt::QueuedConnection);
        return;
    }
    spStatusText->setText(Text);
    // Painted at once, because the caller may keep the main thread busy before the event loop gets
    // to paint.
    spStatusText->repaint();
}

QString TLxFrameList::StatusText() const
{
    return spStatusText->text();
}

// Counts the frame's own cursors on the application's stack, so a surplus false does not take off
// one set elsewhere. AbortHeaderDownload raises the count from 1 to 2, HeaderDownloadDone lowers
// it to 1, and the abort's last call to 0.
void TLxFrameList::setBusyCursor(bool Busy)
{
    if (Busy) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++FBusyCursors;
    } else if (FBusyCursors > 0) {
        QGuiApplication::restoreOverrideCursor();
        --FBusyCursors;
    }
}

QList<TLxMessage*> TLxFrameList::SelectedMessages() const
{
    QList<int> rows;
    for (const QModelIndex& index : LvHeaderView->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no row order. Sorted, the messages follow the list, and
    // SelectedMessage returns the topmost one.
    std::sort(rows.begin(), rows.end());
    QList<TLxMessage*> messages;
    for (const int row : rows)
        if (TLxMessage* message = LvHeaderViewData->MessageAt(row))
            messages.append(message);
    return messages;
}

TLxMessage* TLxFrameList::SelectedMessage() const
{
    const QList<TLxMessage*> messages = SelectedMessages();
    return messages.isEmpty() ? nullptr : messages.first();
}

void TLxFrameList::AcGetMailExecute()
{
    if (Locked || !FMailClientUser || !FFolderActions->isLoggedIn() || DownloadingHeaders || GettingMail)
        return;
    // While this is set, TvFolderViewChange ignores selection changes made during the refresh, and
    // the download is started once, below.
    GettingMail = true;
    // Taken before the folders are fetched again, to find the node afterwards. If no folder was
    // selected, or its node is not found, the first top-level node is used.
    const QString selected = FFolderActions->selectedFolder();
    const QString remembered = ImapToDisplayName(selected);
    if (FMailClientUser->OnGetMail)
        FMailClientUser->OnGetMail(nullptr);
    AcGetSubscribedFoldersExecute();
    if (TvFolderView->topLevelItemCount() > 0) {
        QTreeWidgetItem* node = selected.isEmpty() ? nullptr : TvFolderView->FindNode(remembered, true);
        SelectNode(node ? node : TvFolderView->topLevelItem(0));
        AcGetHeadersForSelectedFolderExecute();
    }
    // The download may still be running; from here on DownloadingHeaders does the guarding.
    GettingMail = false;
    ActionList->UpdateActions();
}

// Starts the download; HeaderDownloadDone later undoes the flag, the disabled left panel and the
// busy cursor set here. Without a user or a current folder, or with a download under way, it
// returns before touching any of them.
void TLxFrameList::AcGetHeadersForSelectedFolderExecute()
{
    if (!FMailClientUser || DownloadingHeaders || !TvFolderView->currentItem())
        return;
    DownloadingHeaders = true;
    const QString name = NodeImapName(TvFolderView->currentItem());
    ShowRecipients = mail::FolderShowsRecipients(name);
    LvHeaderViewData->SetShowRecipients(ShowRecipients);
    ShowStatus(_("Downloading mail headers..."));
    // The view shows no rows while the message list behind it is being filled; HeaderDownloadDone
    // sets the real count.
    LvHeaderViewData->SetItemCount(0);
    SelectedFolderPath = TvFolderView->Path();
    ReadStateHidden = mail::FolderHidesReadState(name);
    PnlLeft->setEnabled(false);
    setBusyCursor(true);
    ActionList->UpdateActions();
    // Refused only while an aborted download's session comes back: this one then ends at once.
    if (!FFolderActions->startHeaderDownload(name))
        HeaderDownloadDone(false);
}

// Ends a download, also one that failed or was refused. The count comes from the message list in
// each case, so headers that did arrive are shown. Only success writes Ready; otherwise the last
// status text stays.
void TLxFrameList::HeaderDownloadDone(bool Downloaded)
{
    LvHeaderViewData->SetReadStateHidden(ReadStateHidden);
    LvHeaderViewData->SetItemCount(FFolderActions->messages().Count());
    setBusyCursor(false);
    if (Downloaded)
        ShowStatus(_("Ready"));
    PnlLeft->setEnabled(true);
    DownloadingHeaders = false;
    FolderChangeGuard = false;
    ActionList->UpdateActions();
}

// When a download gets under way, the guard is held until HeaderDownloadDone. When the request
// returns without starting one, nothing would release the guard later, so it is released here.
void TLxFrameList::TvFolderViewChange()
{
    if (FolderChangeGuard || DownloadingHeaders || GettingMail || !FMailClientUser || !FFolderActions->isLoggedIn())
        return;
    FolderChangeGuard = true;
    AcGetHeadersForSelectedFolderExecute();
    if (!DownloadingHeaders)
        FolderChangeGuard = false;
}

void TLxFrameList::AbortHeaderDownload()
{
    if (!DownloadingHeaders || !FMailClientUser)
        return;
    setBusyCursor(true);
    // The wait inside runs HeaderDownloadDone, which ends the download's state as after any download.
    FFolderActions->abortHeaderDownload();
    setBusyCursor(false);
    ActionList->UpdateActions();
}

// The frame stays disabled and its actions suspended until OnImapConnectionRecovered undoes both.
void TLxFrameList::OnImapConnectionLost()
{
    ShowStatus(_("Connection to mail server lost."));
    if (FGlobalReconnectEventTrigger) {
        DebugTrace(QStringLiteral("OnImapConnectionLost: Calling FGlobalReconnectEventTrigger"));
        FGlobalReconnectEventTrigger(this);
    } else {
        DebugTrace(QStringLiteral("OnImapConnectionLost: FGlobalReconnectEventTrigger not set!"));
    }
    SuspendActions(true);
    setEnabled(false);
}

// Slots run in the order they were connected: MessageWorkDone, connected in SetMailClientUser,
// unlocks the frame before the handler added here starts the download. That handler disconnects
// after one signal, so later message work does not trigger another download.
void TLxFrameList::OnImapConnectionRecovered()
{
    ShowStatus(_("Connection to mail server recovered."));
    SuspendActions(false);
    setEnabled(true);
    // Messages under way keep their list until their work has ended; the download waits for that.
    if (Locked)
        connect(
            FMessageActions.get(), &mail::MessageActions::finished, this,
            [this] { AcGetHeadersForSelectedFolderExecute(); }, Qt::SingleShotConnection);
    else
        AcGetHeadersForSelectedFolderExecute();
}

// During a download the row count is left to HeaderDownloadDone. Otherwise, with 12 rows shown and
// 12 messages the rows are only refreshed; with 11 messages the count is set anew.
void TLxFrameList::MessagesChanged()
{
    if (!FMailClientUser || DownloadingHeaders)
        return;
    const int count = FFolderActions->messages().Count();
    if (LvHeaderViewData->ItemCount() == count)
        LvHeaderViewData->Refresh();
    else
        LvHeaderViewData->SetItemCount(count);
}

void TLxFrameList::SplitterMoved()
{
    if (FMailClientUser)
        FMailClientUser->LeftPanelWidth = PnlLeft->width();
}

void TLxFrameList::LvHeaderViewColumnClick(int Column)
{
    // Indexed by the column, so the order must follow the header's columns and the range check
    // below must match the four entries: column 2 sorts by skDate.
    static constexpr quint8 keys[]
        = { TLxMessageList::skSubject, TLxMessageList::skFrom, TLxMessageList::skDate, TLxMessageList::skSize };
    if (Locked || !FMailClientUser || DownloadingHeaders || Column < 0 || Column > 3)
        return;
    FFolderActions->messages().Sort(keys[Column]);
}

// A draft opens for writing in mode 1, except in the trash, where it opens for reading like other
// messages. With several messages selected nothing opens.
void TLxFrameList::AcMessageSelectForActionExecute()
{
    const QList<TLxMessage*> messages = SelectedMessages();
    if (Locked || messages.size() != 1)
        return;
    TLxMessage* message = messages.first();
    if ((message->Flags() & mfDraft) && !IsTrashFolder(FFolderActions->selectedFolder()))
        message->OpenForWriting(1, FMailClientUser, QString());
    else
        message->OpenForReading(FMailClientUser);
}

void TLxFrameList::AcMessageNewExecute()
{
    if (Locked || !FMailClientUser)
        return;
    // The compose window takes what it needs from the empty message while it is made.
    TLxMessage message;
    message.OpenForWriting(0, FMailClientUser, QString());
}

// The callers pass 2 for reply, 3 for reply to all and 4 for forward; 0 and 1 are used directly
// for a new message and a draft. With several rows selected the topmost message is taken.
void TLxFrameList::OpenForWriting(quint8 Mode)
{
    TLxMessage* message = SelectedMessage();
    if (Locked || !message)
        return;
    message->OpenForWriting(Mode, FMailClientUser, QString());
}

void TLxFrameList::AcMessageReplyExecute()
{
    OpenForWriting(2);
}

void TLxFrameList::AcMessageReplyAllExecute()
{
    OpenForWriting(3);
}

void TLxFrameList::AcMessageForwardExecute()
{
    OpenForWriting(4);
}

// Unlike deleting and moving, this neither locks the frame nor waits for the finished signal: the
// list is refreshed and the cursor restored as soon as markMessages returns.
void TLxFrameList::MarkSelected(bool Read)
{
    if (Locked || !FMailClientUser)
        return;
    setBusyCursor(true);
    FMessageActions->markMessages(SelectedMessages(), Read);
    LvHeaderViewData->Refresh();
    ShowStatus(_("Ready"));
    setBusyCursor(false);
}

void TLxFrameList::AcMessageMarkAsReadExecute()
{
    MarkSelected(true);
}

void TLxFrameList::AcMessageMarkAsUnreadExecute()
{
    MarkSelected(false);
}

void TLxFrameList::AcMessageMoveToTrashExecute()
{
    // The keyboard is queried at this moment, so Shift must be held as the action runs to bypass
    // the trash.
    DeleteMessages(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
}

void TLxFrameList::DeleteMessages(bool WithoutTrash)
{
    if (Locked || !FMailClientUser)
        return;
    const QList<TLxMessage*> messages = SelectedMessages();
    if (messages.isEmpty())
        return;
    // The lock and the busy cursor outlast this method; MessageWorkDone takes both off when the
    // work reports its end. NoUpdate drops the current index without changing the selection.
    LockUI();
    LvHeaderView->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    setBusyCursor(true);
    FMessageActions->startDelete(messages, WithoutTrash);
}

// The question is the last test, so it is not asked while locked or without a user. If the start
// is refused, MessageWorkDone is called directly to take off the lock and the cursor.
void TLxFrameList::AcFolderEmptyTrashExecute()
{
    if (Locked || !FMailClientUser || !confirmed(_("Empty Trash?")))
        return;
    LockUI();
    setBusyCursor(true);
    // Outside the trash there is nothing to empty.
    if (!FMessageActions->startEmptyTrash())
        MessageWorkDone(false);
}

// What is moved or copied is the list's selection at the time of the drop. As with deleting,
// MessageWorkDone ends the lock and the busy cursor.
void TLxFrameList::DropOnFolder(QTreeWidgetItem* Node, bool Copy)
{
    if (Locked || !FMailClientUser || !Node)
        return;
    setBusyCursor(true);
    LockUI();
    const QList<TLxMessage*> messages = SelectedMessages();
    LvHeaderView->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    FMessageActions->startMove(messages, NodeImapName(Node), Node->text(0), Copy);
}

// The cursor and the lock are released before the error box, which waits for the user.
void TLxFrameList::MessageWorkDone(bool CopyFailed)
{
    setBusyCursor(false);
    UnlockUI();
    ShowStatus(_("Ready"));
    if (CopyFailed)
        errorBox(_("Could not move the message!"));
}

void TLxFrameList::AcMessageSelectAllExecute()
{
    if (!Locked)
        LvHeaderView->selectAll();
}

void TLxFrameList::AcMessageSaveExecute()
{
    TLxMessage* message = SelectedMessage();
    if (Locked || !FMailClientUser || !message)
        return;
    QString fileName = _("message");
    // Declining to overwrite leads back to the file dialog, with the name just chosen passed in
    // again; cancelling that dialog leaves without saving.
    for (;;) {
        if (!DialogService::instance()->chooseSaveFile(this, _("Save As"),
                _("E-Mail (*.eml)") + QStringLiteral(";;") + _("Any file (*)"), QStringLiteral("eml"), fileName))
            return;
        if (!QFileInfo::exists(fileName) || confirmed(_("Overwrite existing file?")))
            break;
    }
    const bool saved = FMessageActions->saveMessage(*message, fileName);
    ShowStatus(_("Ready"));
    if (!saved)
        errorBox(_("Could not save the message!"));
}

void TLxFrameList::AcContactListDisplayExecute()
{
    if (Locked || StoringContacts || !FMailClientUser || !FMailClientUser->Contacts())
        return;
    TLxContacts& contacts = *FMailClientUser->Contacts();
    // StoringContacts, set while a store runs, keeps this action from opening the contacts window
    // again until OnAfterStore clears it.
    contacts.OnBeforeStore = [this](TLxContacts&) {
        ShowStatus(_("Storing contacts..."));
        StoringContacts = true;
        AcContactListDisplay->setEnabled(false);
    };
    // The suspension is put back as it was found, so actions suspended by OnImapConnectionLost are
    // not woken by a store that ends meanwhile.
    contacts.OnAfterStore = [this](TLxContacts&) {
        const bool suspended = ActionList->Suspended();
        SuspendActions(true);
        StoringContacts = false;
        ShowStatus(_("Ready"));
        AcContactListDisplay->setEnabled(true);
        SuspendActions(suspended);
    };
    TfrmContacts window(this);
    window.EditContacts(contacts);
}

void TLxFrameList::AcSettingsDisplayExecute()
{
    if (Locked || !FMailClientUser)
        return;
    if (TFormLxMCSettings::EditSettings(
            FMailClientUser->OffsiteIdentities(), FMailClientUser->OffsiteSMTP(), *FMailClientUser)
        && FMailClientUser->OnSettingsChange)
        FMailClientUser->OnSettingsChange(nullptr);
}

// Locked is a flag, not a count, so one UnlockUI ends it. The header list is not disabled here, so
// handlers reachable from it have to test Locked themselves.
void TLxFrameList::LockUI()
{
    Locked = true;
    spToolbar->setEnabled(false);
    PnlLeft->setEnabled(false);
    ActionList->UpdateActions();
}

void TLxFrameList::UnlockUI()
{
    Locked = false;
    spToolbar->setEnabled(true);
    PnlLeft->setEnabled(true);
    ActionList->UpdateActions();
}

void TLxFrameList::SuspendActions(bool On)
{
    ActionList->SetSuspended(On);
}
