#pragma once

#include "client/MainRoutines.h"

#include <QPointer>
#include <QVariant>

class QAbstractItemView;
class QColor;
class QFont;
class QHBoxLayout;
class QImage;
class QLabel;
class QVBoxLayout;
class QWidget;
class TLxSkinStatusbar;

// Helpers for the look of the client's windows. Main thread only.

namespace client {

// Adds bold for bit 1, italic for bit 2, underline for bit 4 and strike-out for bit 8 of Flags; never removes a
// style.
void ApplyFontStyleFlags(QFont& Font, int Flags);

// The plain look of the file list: "Arial" 8 points without style, no frame.
void ApplyListViewStyle(QAbstractItemView& ListView);

// Qt draws every window double-buffered already.
inline void DoubleBufferAll(QWidget&) { }

// The strip at the top of a view, added to the view's Column: pnlTop (48 pixels high) holding pnlLogin, on which the
// skin draws its gradient. The strip's row comes back for its controls.
QHBoxLayout* AddViewStrip(QWidget& View, QVBoxLayout& Column, QWidget*& pnlTop, QWidget*& pnlLogin);
// A view's status bar Name with its one text panel TextName, added to the view's Column.
TLxSkinStatusbar* AddViewStatusBar(
    QWidget& View, QVBoxLayout& Column, const QString& Name, const QString& TextName, QLabel*& Text);

// Keeps Window above the others without moving or sizing it.
void MakeTopmost(QWidget& Window);

// The data (Qt::UserRole of the first column) of the first selected row; none when no row is selected.
QVariant SelectedItemData(const QAbstractItemView& ListView);

// Every pixel of Image in the colour Colour (its alpha aside) takes NewColour, keeping its alpha.
void ReplaceImageColor(QImage& Image, const QColor& Colour, const QColor& NewColour);

// The windows need no colour fixes on the systems the programs run on (IsWindowsNT).
inline void FixupFormForWin9x(QWidget&)
{
    static_assert(IsWindowsNT());
}

// Frees the form and clears the variable when it is set.
template <class TForm> void FreeFormIfAssigned(QPointer<TForm>& Form)
{
    delete Form.data();
    Form.clear();
}

} // namespace client
