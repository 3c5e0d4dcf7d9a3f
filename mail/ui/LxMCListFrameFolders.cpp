/*
 * Keeps the folder tree in step with the folder list held by mail::FolderActions and turns the
 * user's input on the tree and the message list into frame actions. Folder commands convert the
 * tree's dotted display paths to IMAP names, ask FFolderActions to do the work, then rebuild or
 * trim the tree. Rebuilding disconnects the selection signal, and reselecting a folder after a
 * create or rename runs under FolderChangeGuard, so neither is taken for the user choosing a
 * folder. Mouse, drag and key events arrive through eventFilter; a drag keeps its target in
 * DragOverNode, which TimerExpandNode reads when it fires.
 */
#include "mail/ui/LxMCListFrame.h"

#include "mail/FolderActions.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMailClientUser.h"
#include "mail/ui/HeaderListModel.h"
#include "mail/ui/PathTreeView.h"

#include "foundation/DialogService.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

// The frame's folder tree: the folders listed and shown, made, renamed and deleted; the keys of the tree and the
// list, and the tree's mouse and drag events.

using foundation::DialogService;
using foundation::MsgDlgBtn;
using foundation::MsgDlgType;

void TLxFrameList::ConnectTree()
{
    // The connection is kept in FTreeChange so that DisconnectTree can drop exactly this one.
    // Calls must alternate: a second ConnectTree without a disconnect would run TvFolderViewChange
    // twice per change and lose the first handle.
    FTreeChange = connect(TvFolderView, &QTreeWidget::currentItemChanged, this, [this] { TvFolderViewChange(); });
}

void TLxFrameList::DisconnectTree()
{
    disconnect(FTreeChange);
}

QString TLxFrameList::NodeImapName(const QTreeWidgetItem* Node) const
{
    // A null node gives a null string, so callers can pass the result of a lookup directly.
    return Node ? DisplayToImapName(TvFolderView->NodePath(Node)) : QString();
}

void TLxFrameList::SelectNode(QTreeWidgetItem* Node)
{
    // Lookups such as FindNode may come back empty; the selection then stays as it is. Setting the
    // current item raises currentItemChanged, so a caller that wants no header download sets
    // FolderChangeGuard around this call.
    if (!Node)
        return;
    TvFolderView->setCurrentItem(Node);
    Node->setExpanded(true);
}

void TLxFrameList::AcGetSubscribedFoldersExecute()
{
    if (!FMailClientUser)
        return;
    ShowStatus(_("Downloading list of folders from server..."));
    setBusyCursor(true);
    if (FFolderActions->listFolders()) {
        AcFolderViewPopulateExecute();
        setBusyCursor(false);
        ShowStatus(_("Ready"));
    } else {
        // The busy cursor is released before the error box opens, so the dialog is not shown under
        // it. Both branches must release it once, matching the call above.
        setBusyCursor(false);
        errorBox(_("Could not refresh the folder list"));
        ShowStatus(_("Could not refresh the folder list"));
    }
}

void TLxFrameList::AcFolderViewPopulateExecute()
{
    if (!FMailClientUser)
        return;
    DisconnectTree();
    // Clearing and filling the tree changes the current item, which must not reach
    // TvFolderViewChange. The scope guard restores the connection on every way out of the method.
    const auto reconnect = qScopeGuard([this] { ConnectTree(); });
    // clear() deletes every item, so a drag target remembered from before would dangle when
    // TimerExpandNode fires.
    DragOverNode = nullptr;
    TvFolderView->clear();
    for (const QString& name : FFolderActions->sortFolders()) {
        TvFolderView->DestPath = ImapToDisplayName(name);
        const int index = TvFolderView->AddDestPath();
        // AddDestPath takes its input from DestPath and returns an index into AllNodes. value()
        // yields null for an index out of range, so such a folder is passed over without an icon.
        if (QTreeWidgetItem* node = TvFolderView->AllNodes().value(index))
            node->setIcon(0, FolderImage(name));
    }
}

bool TLxFrameList::DoFolderNewEx(const QString& ParentPath, QChar Divider, const QString& DefaultName)
{
    if (!FMailClientUser)
        return false;
    QString name = DefaultName;
    QString fullName;
    for (;;) {
        if (!DialogService::instance()->inputQuery(_("New Folder"), _("Name of new folder:"), name, QChar()))
            return false;
        // After a forbidden character the typed text stays in name, so the user can correct it.
        // After a duplicate name the prompt starts again from DefaultName.
        if (HasForbiddenFolderChars(name, false)) {
            errorBox(_("A folder name can not contain any of the following characters: %s"), ForbiddenFolderChars);
            continue;
        }
        // The full display path is built first and then converted as a whole: parent "Work",
        // divider '.' and name "Bills" give "Work.Bills".
        fullName = ParentPath + Divider + name;
        if (FFolderActions->hasFolder(DisplayToImapName(fullName))) {
            messageBox(_("A folder with that name already exists!"), MsgDlgType::Custom, { MsgDlgBtn::OK });
            name = DefaultName;
            continue;
        }
        break;
    }
    if (!FFolderActions->createFolder(DisplayToImapName(fullName))) {
        errorBox(_("Could not create the folder %s"), fullName);
        return false;
    }
    // The rebuilt tree has lost its selection. The folder that was selected before is selected
    // again, not the new one, and the guard keeps that from downloading its headers a second time.
    FolderChangeGuard = true;
    AcFolderViewPopulateExecute();
    SelectNode(TvFolderView->FindNode(ImapToDisplayName(FFolderActions->selectedFolder()), true));
    FolderChangeGuard = false;
    return true;
}

bool TLxFrameList::RefuseOffsiteFolder(const QString& ImapName)
{
    // Uses FMailClientUser without a check, so callers must have ruled out null first, as rename
    // and delete do.
    if (!FMailClientUser->OffsiteIdentities().UsesFolder(ImapName))
        return false;
    messageBox(_("This folder is used for storing messages from another e-mail account. Please change your settings "
                 "if you want to delete this folder."),
        MsgDlgType::Information, { MsgDlgBtn::OK });
    return true;
}

void TLxFrameList::AcFolderNewSubfolderExecute()
{
    if (Locked || !TvFolderView->currentItem())
        return;
    DoFolderNewEx(TvFolderView->Path(), QLatin1Char('.'), _("New Folder"));
}

void TLxFrameList::AcFolderRenameExecute()
{
    if (Locked || !FMailClientUser || !TvFolderView->currentItem())
        return;
    const QString oldPath = TvFolderView->Path();
    const qsizetype dot = oldPath.lastIndexOf(QLatin1Char('.'));
    // Only the last part of the path can be edited. "Work.Bills" has its dot at 4, giving prefix
    // "Work." and proposed name "Bills". With no dot (-1), or one only at position 0, the prefix
    // is empty and the whole path is offered.
    const QString prefix = dot >= 1 ? oldPath.left(dot + 1) : QString();
    const QString proposed = dot >= 1 ? oldPath.mid(dot + 1) : oldPath;
    if (RefuseOffsiteFolder(DisplayToImapName(oldPath)))
        return;
    QString name = proposed;
    QString newPath;
    for (;;) {
        // Each new attempt starts from the folder's present name, not from the rejected text.
        // Confirming it unchanged therefore meets the duplicate check, since that folder exists.
        name = proposed;
        if (!DialogService::instance()->inputQuery(_("Rename Folder"), _("New name:"), name, QChar()))
            return;
        newPath = prefix + name;
        if (HasForbiddenFolderChars(name, false)) {
            errorBox(_("A folder name can not contain any of the following characters: %s"), ForbiddenFolderChars);
            continue;
        }
        if (FFolderActions->hasFolder(DisplayToImapName(newPath))) {
            errorBox(_("A folder with that name already exists!"));
            continue;
        }
        break;
    }
    ShowStatus(_("Renaming folder..."));
    if (FFolderActions->renameFolder(DisplayToImapName(oldPath), DisplayToImapName(newPath))) {
        // The list is fetched again because a rename can change the paths of subfolders too. The
        // guard is set only for the selection, as the rebuild disconnects the signal itself.
        AcGetSubscribedFoldersExecute();
        FolderChangeGuard = true;
        SelectNode(TvFolderView->FindNode(newPath, true));
        FolderChangeGuard = false;
    } else {
        errorBox(_("Could not rename the folder %s to %s"), oldPath, newPath);
    }
}

void TLxFrameList::AcFolderDeleteExecute()
{
    QTreeWidgetItem* node = TvFolderView->currentItem();
    if (Locked || !FMailClientUser || !node)
        return;
    const QString name = NodeImapName(node);
    if (RefuseOffsiteFolder(name))
        return;
    if (!confirmed(_("Delete folder?")))
        return;
    ShowStatus(_("Deleting folder..."));
    setBusyCursor(true);
    if (FFolderActions->deleteFolder(name)) {
        setBusyCursor(false);
        if (QTreeWidgetItem* parent = node->parent()) {
            // The expand timer must not be left with a pointer to the item deleted next.
            if (DragOverNode == node)
                DragOverNode = nullptr;
            // Deleting the item also takes it out of the tree with its children, so no new folder
            // list is needed. The parent is selected without the guard, so this counts as an
            // ordinary folder change.
            delete node;
            SelectNode(parent);
        } else {
            AcGetMailExecute();
        }
    } else {
        setBusyCursor(false);
        errorBox(_("Could not delete the folder \"%s\""), node->text(0));
    }
    ShowStatus(_("Ready"));
}

void TLxFrameList::AcFolderExpandAllExecute()
{
    TvFolderView->expandAll();
}

void TLxFrameList::AcFolderCollapseAllExecute()
{
    TvFolderView->collapseAll();
}

bool TLxFrameList::TvFolderViewEvent(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() != Qt::RightButton)
            return false;
        // A right press on the current folder opens the menu; on another folder it only makes that
        // folder current, so the menu's actions always concern the selected one. Returning true
        // keeps the press from the tree itself.
        QTreeWidgetItem* node = TvFolderView->itemAt(mouse->position().toPoint());
        if (node && node == TvFolderView->currentItem())
            PMFolders->popup(mouse->globalPosition().toPoint());
        else if (node)
            TvFolderView->setCurrentItem(node);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        QTreeWidgetItem* node = TvFolderView->itemAt(drag->position().toPoint());
        // Move events keep coming while the pointer rests on a node. The timer restarts only when
        // the node changes, otherwise it would never run out.
        if (node != DragOverNode) {
            DragOverNode = node;
            TimerExpandNode->stop();
            if (node && node->childCount() > 0)
                TimerExpandNode->start();
        }
        const bool fromList
            = drag->source() == LvHeaderView && drag->mimeData()->hasFormat(mail::HeaderListModel::RowsMimeType);
        DraggingHeaders = fromList;
        // The folder whose headers are shown is refused as a target, as are drags from elsewhere
        // and drags while Locked.
        if (fromList && node && !Locked && FMailClientUser && NodeImapName(node) != FFolderActions->selectedFolder()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        EndDrag();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        QTreeWidgetItem* node = TvFolderView->itemAt(drop->position().toPoint());
        EndDrag();
        // The list must not take the rows out by itself: the frame decides what left the folder.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (node && drop->source() == LvHeaderView)
            DropOnFolder(node, drop->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    default:
        return false;
    }
}

bool TLxFrameList::eventFilter(QObject* Watched, QEvent* Event)
{
    // The tool buttons' events start before the tree and the list exist.
    if (TvFolderView && Watched == TvFolderView->viewport())
        return TvFolderViewEvent(Event);
    if (Watched && (Watched == TvFolderView || Watched == LvHeaderView)) {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // Escape is consumed only during a header download; otherwise it goes on to the widget.
        if (key == Qt::Key_Escape && DownloadingHeaders) {
            AbortHeaderDownload();
            return true;
        }
        if (Watched == LvHeaderView && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Going through the action rather than its method means Enter does nothing while the
            // action is disabled.
            AcMessageSelectForAction->trigger();
            return true;
        }
        return false;
    }
    return false;
}

void TLxFrameList::EndDrag()
{
    TimerExpandNode->stop();
    DragOverNode = nullptr;
    DraggingHeaders = false;
    TvFolderView->viewport()->update();
    LvHeaderView->viewport()->update();
}
