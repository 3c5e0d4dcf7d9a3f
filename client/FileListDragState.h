#pragma once

// The pointer state of drag and drop on the main window's file list; the window's own, beside the session's
// file state (TLxAppFiles). Main thread.
struct FileListDragState
{
    // The file list is the source of a drag to another program.
    bool Dragging = false;
    // Files dragged in from another program may be dropped.
    bool DropPending = false;
    // The row under the mouse during a drag over the list (the drop target, highlighted); -1 for none.
    int HoverItem = -1;
};
