#pragma once

#include <QString>

#include <initializer_list>

class QAction;
class QVBoxLayout;
class QWidget;
class TLxLabel;
class TLxSkinToolbar;

namespace mail {

// The top of a mail window's frame, alike in the list, the reading and the writing window.
struct FrameTop
{
    // The frame's layout, without margins: the frame adds its panes below the toolbar.
    QVBoxLayout* Column = nullptr;
    // The heading, "lblTopStatus", which also shows the hint of the toolbar button under the mouse.
    TLxLabel* Heading = nullptr;
    TLxSkinToolbar* Toolbar = nullptr;
};

// Lays Frame out as a column with the heading (plain Text) and the toolbar named ToolbarName with a button for each
// of Actions.
FrameTop MakeFrameTop(
    QWidget* Frame, const QString& Text, const QString& ToolbarName, std::initializer_list<QAction*> Actions);

} // namespace mail
