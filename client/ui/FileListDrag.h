#pragma once

#include "client/FileListDrop.h"
#include "session/ListedFiles.h"

#include <QPersistentModelIndex>
#include <QPoint>

#include <array>
#include <memory>
#include <optional>

class QAbstractItemView;
class QDropEvent;
class QEvent;
class QPainter;
class QStyleOptionViewItem;

namespace platform::clipboard {
class DragPayload;
}

namespace client {

class ClientApp;

// Drag and drop on the main window's file list, between its two views (the details and the thumbnails) and the
// application's drops (client::FileListDrop): the start of a drag out of a view, the drag-over decision with its
// mark on a folder row, and drops. The window hands it its views' viewport events. Main thread.
class FileListDrag
{
public:
    FileListDrag(ClientApp& App, QAbstractItemView& Details, QAbstractItemView& Thumbnails);
    ~FileListDrag();

    // The mouse and drag events of View's viewport (either view of the list). True when the event was taken.
    bool lvFilesDragEvent(QAbstractItemView& View, QEvent& Event);
    // The selected entries are dragged out of View: onto a folder row of the list they move; any other target gets
    // their files (downloaded when it asks) and, when the folder allows copying, their copy text for another client
    // window. Returns when the drag ended.
    void lvFilesStartDrag(QAbstractItemView& View);
    // The data of a drag of Entries (of the folder on show), as lvFilesStartDrag hands it to the drag.
    std::unique_ptr<platform::clipboard::DragPayload> MakeDragPayload(const session::TFileFoundList& Entries);
    // The row of the list that shows the drop mark; -1 for none.
    int DropHighlightRow() const;
    // The drop mark over the row of Option: its rectangle ANDed with "movefile.color", and a focus rectangle.
    void DrawDropHighlight(QPainter& Painter, const QStyleOptionViewItem& Option) const;

private:
    // The entry of the row at Pos of the list's viewport; none beside the rows.
    std::optional<TFileFoundData> RowAt(const QAbstractItemView& View, const QPoint& Pos) const;
    DropEffect DragOverEffectAt(const QAbstractItemView& View, const QPoint& Pos);
    void dropTargetFilesDrop(QAbstractItemView& View, QDropEvent& Event);
    void SetDropHighlight(int Row);

    ClientApp& FApp;
    QAbstractItemView& FDetails;
    QAbstractItemView& FThumbnails;
    // The entries of the running drag out of the list and where the mouse button went down.
    session::TFileFoundList FDragged;
    std::optional<QPoint> FPressPos;
    // A selected row pressed among others: the selection stays for a drag, and is that row after a mere click.
    QPersistentModelIndex FPressedSelected;
};

} // namespace client
