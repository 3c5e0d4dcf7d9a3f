#pragma once

#include <QPoint>

// The pointer state of drag and drop on the main window's file list; the window's own, beside the session's
// file state (TLxAppFiles). Main thread.
struct FileListDragState
{
    // The file list is the source of a drag to another program.
    bool Dragging = false;
    // Files dragged in from another program may be dropped.
    bool DropPending = false;
    // Where dragged items were dropped, for the target folder of their upload.
    QPoint DropPoint;
    // The row under the mouse during a drag over the list (the drop target), and the row highlighted
    // before it; -1 for none.
    int HoverItem = -1;
    int PreviousHoverItem = -1;
    // A drag inside the list has started and not ended.
    bool DragStarted = false;
};
