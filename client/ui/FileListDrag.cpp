#include "client/ui/FileListDrag.h"

#include "client/ClientApp.h"
#include "client/ClipboardText.h"
#include "client/FileListModel.h"
#include "client/GuiValues.h"
#include "foundation/LxDebugUtils.h"
#include "platform/clipboard/ClipboardData.h"
#include "platform/clipboard/ClipboardOwner.h"
#include "platform/clipboard/DragPayload.h"
#include "platform/clipboard/ui/DirectSave.h"
#include "session/ServerNames.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

namespace client {

namespace {

// The drop mark's colour: "movefile.color", a colour number with red in its lowest byte; a light blue without one.
QColor dropHighlightColor()
{
    const int value = GetView(QStringLiteral("movefile.color"));
    if (value < 0)
        return QColor(0xb0, 0xd0, 0xff);
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

} // namespace

FileListDrag::FileListDrag(ClientApp& App, QAbstractItemView& Details, QAbstractItemView& Thumbnails)
    : FApp(App)
    , FDetails(Details)
    , FThumbnails(Thumbnails)
{
}

FileListDrag::~FileListDrag() = default;

int FileListDrag::DropHighlightRow() const
{
    return FApp.DragState().HoverItem;
}
bool FileListDrag::lvFilesDragEvent(QAbstractItemView& View, QEvent& Event)
{
    switch (Event.type()) {
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<QMouseEvent&>(Event);
        if (mouse.button() != Qt::LeftButton)
            return false;
        // A drag starts on a row; a press beside the rows selects with a rubber band.
        const QModelIndex index = View.indexAt(mouse.position().toPoint());
        FPressPos = index.isValid() ? std::optional(mouse.position().toPoint()) : std::nullopt;
        // The list would make a plain press on one of several selected rows the only selected one, and so drag that
        // row alone: that waits for the release, when no drag came.
        if (index.isValid() && mouse.modifiers() == Qt::NoModifier && View.selectionModel()->isSelected(index)
            && View.selectionModel()->selectedRows().size() > 1) {
            FPressedSelected = index;
            View.setFocus(Qt::MouseFocusReason);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        FPressPos.reset();
        FApp.DragState().Dragging = false;
        if (FPressedSelected.isValid())
            View.selectionModel()->setCurrentIndex(
                FPressedSelected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FPressedSelected = QPersistentModelIndex();
        return false;
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<QMouseEvent&>(Event);
        if (!FPressPos || !(mouse.buttons() & Qt::LeftButton)
            || (mouse.position().toPoint() - *FPressPos).manhattanLength() < QApplication::startDragDistance()
            || FApp.SelectedEntries().empty())
            return false;
        FPressPos.reset();
        FPressedSelected = QPersistentModelIndex();
        lvFilesStartDrag(View);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto& drag = static_cast<QDragMoveEvent&>(Event);
        const QPoint pos = drag.position().toPoint();
        const DropEffect effect = DragOverEffectAt(View, pos);
        const bool folderRow = IsFolderTarget(RowAt(View, pos));
        SetDropHighlight(effect != DropEffect::None && folderRow ? View.indexAt(pos).row() : -1);
        if (effect == DropEffect::None) {
            // Only a list that took the drag's entry hears of its moves, and a row further on may take it.
            if (Event.type() == QEvent::DragEnter && FApp.Core().session.CanWrite
                && (FApp.DragState().Dragging || FApp.Views().IsFilesView())) {
                drag.setDropAction(Qt::IgnoreAction);
                drag.accept();
            } else {
                drag.ignore();
            }
            return true;
        }
        drag.setDropAction(effect == DropEffect::Move ? Qt::MoveAction : Qt::CopyAction);
        drag.accept();
        return true;
    }
    case QEvent::DragLeave:
        SetDropHighlight(-1);
        return true;
    case QEvent::Drop:
        dropTargetFilesDrop(View, static_cast<QDropEvent&>(Event));
        return true;
    default:
        return false;
    }
}

std::optional<TFileFoundData> FileListDrag::RowAt(const QAbstractItemView& View, const QPoint& Pos) const
{
    const QModelIndex index = View.indexAt(Pos);
    if (!index.isValid())
        return std::nullopt;
    return FApp.FilesModel().Row(index.row()).Entry;
}

DropEffect FileListDrag::DragOverEffectAt(const QAbstractItemView& View, const QPoint& Pos)
{
    DragOverInput input;
    input.CanWrite = FApp.Core().session.CanWrite;
    // Uploads go into the file list's own view; the web files view offers none.
    input.UploadAllowed = FApp.Views().IsFilesView();
    input.Dragging = FApp.DragState().Dragging;
    input.Row = RowAt(View, Pos);
    for (const TFileFoundData& entry : FDragged) {
        input.Dragged.append(entry.Name());
        input.DraggedMovable = input.DraggedMovable && session::IsOrdinaryEntry(FApp.Core(), entry.Name());
    }
    return DragOverEffect(input);
}

void FileListDrag::dropTargetFilesDrop(QAbstractItemView& View, QDropEvent& Event)
{
    const QPoint pos = Event.position().toPoint();
    const DropEffect effect = DragOverEffectAt(View, pos);
    SetDropHighlight(-1);
    if (effect == DropEffect::None || !Event.mimeData()) {
        Event.ignore();
        return;
    }
    const bool move = effect == DropEffect::Move;
    DebugTrace(
        QStringLiteral("Drop: ") + platform::clipboard::offeredFormats(*Event.mimeData()).join(QLatin1Char(' ')));
    FApp.Drop()->Drop(*Event.mimeData(), RowAt(View, pos), move, FDragged);
    Event.setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    Event.accept();
}

void FileListDrag::SetDropHighlight(int Row)
{
    if (FApp.DragState().HoverItem == Row)
        return;
    FApp.DragState().HoverItem = Row;
    for (QAbstractItemView* view : { &FDetails, &FThumbnails })
        view->viewport()->update();
}

void FileListDrag::DrawDropHighlight(QPainter& Painter, const QStyleOptionViewItem& Option) const
{
    Painter.save();
    Painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    Painter.fillRect(Option.rect, dropHighlightColor());
    Painter.restore();
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(Option);
    focus.rect = Option.rect.adjusted(0, 0, -1, -1);
    FDetails.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &Painter, &FDetails);
}

void FileListDrag::lvFilesStartDrag(QAbstractItemView& View)
{
    FDragged = FApp.SelectedEntries();
    if (FDragged.empty())
        return;
    // The drag owns the payload and keeps it while the target may still ask for the files, after exec returned.
    auto* drag = new QDrag(&View);
    drag->setMimeData(MakeDragPayload(FDragged).release());
    // The name a direct save starts from goes onto the drag's window once the drag runs (it has made the window
    // the drag's owner by then); a target that saves several entries takes its folder.
    QTimer::singleShot(0, drag, [name = FDragged.front().Name()] { platform::clipboard::offerDirectSave(name); });
    FApp.DragState().Dragging = true;
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    FApp.DragState().Dragging = false;
    FDragged.clear();
    SetDropHighlight(-1);
}

std::unique_ptr<platform::clipboard::DragPayload> FileListDrag::MakeDragPayload(const session::TFileFoundList& Entries)
{
    session::Session& core = FApp.Core();
    // Entries of a folder that forbids copying travel without the copy text another window would paste.
    QString copyText;
    if (!core.session.CopyDenied) {
        std::vector<ClipboardEntry> entries;
        for (const TFileFoundData& entry : Entries)
            entries.push_back({ EntryPath(core.session.RemoteDir, entry.Name()), entry.IsDirectory() });
        copyText = CopyText(core.session.RemoteDir, entries);
    }
    // A target may ask after this window is gone: it gets nothing then. A target that takes the files' addresses
    // waits only a few seconds for them; one that saves them itself (the direct save) names the folder and waits for
    // nothing.
    QPointer<ClientApp> self(&FApp);
    const QString folder = core.session.RemoteDir;
    return std::make_unique<platform::clipboard::DragPayload>(
        [self, Entries] {
            return self ? DownloadFiles(self->Main(), Entries, QString(), kDropFetchLimit) : QStringList();
        },
        copyText, FApp.ClipboardOwner() ? FApp.ClipboardOwner()->id() : QString(),
        [self, Entries, folder]() -> QByteArray {
            if (!self)
                return "E";
            const QUrl target = platform::clipboard::directSaveTarget();
            platform::clipboard::endDirectSave();
            return DirectSaveFiles(self->Main(), Entries, folder, target);
        });
}

} // namespace client
