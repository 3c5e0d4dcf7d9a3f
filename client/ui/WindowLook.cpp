/*
 * Gives views and windows a shared look through helpers that keep no state of their own. The two
 * Add functions build their part under the view, append it to the caller's column and hand the
 * inner widgets back through reference parameters. Parts stack in the order of the calls, so a
 * view adds its strip first and its status bar last. The other functions change or read just the
 * object they are given.
 */
#include "client/ui/WindowLook.h"

#include "foundation/ui/LxSkinStatusbar.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace client {

void ApplyFontStyleFlags(QFont& Font, int Flags)
{
    // Each bit is tested on its own, so styles combine: Flags 5 is 4 + 1 and gives bold and
    // underline, while 0 leaves Font as it was.
    if (Flags & 1)
        Font.setBold(true);
    if (Flags & 2)
        Font.setItalic(true);
    if (Flags & 4)
        Font.setUnderline(true);
    if (Flags & 8)
        Font.setStrikeOut(true);
}

void ApplyListViewStyle(QAbstractItemView& ListView)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    ListView.setFont(font);
    ListView.setFrameShape(QFrame::NoFrame);
    ListView.setLineWidth(0);
}

QHBoxLayout* AddViewStrip(QWidget& View, QVBoxLayout& Column, QWidget*& pnlTop, QWidget*& pnlLogin)
{
    pnlTop = new QWidget(&View);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(48);
    auto* top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    pnlLogin = new QWidget(pnlTop);
    pnlLogin->setObjectName(QStringLiteral("pnlLogin"));
    // The skin draws the strip's gradient through its style sheet.
    pnlLogin->setAttribute(Qt::WA_StyledBackground);
    top->addWidget(pnlLogin);
    Column.addWidget(pnlTop);
    auto* strip = new QHBoxLayout(pnlLogin);
    strip->setContentsMargins(12, 0, 12, 0);
    strip->setSpacing(8);
    return strip;
}

TLxSkinStatusbar* AddViewStatusBar(
    QWidget& View, QVBoxLayout& Column, const QString& Name, const QString& TextName, QLabel*& Text)
{
    auto* bar = new TLxSkinStatusbar(&View);
    bar->setObjectName(Name);
    bar->setSizeGripEnabled(false);
    Text = new QLabel(bar);
    Text->setObjectName(TextName);
    bar->addWidget(Text, 1);
    Column.addWidget(bar);
    return bar;
}

void MakeTopmost(QWidget& Window)
{
    // Position and visibility must be read before the flag changes, as they are lost afterwards. A
    // window that was hidden stays hidden.
    const QRect geometry = Window.geometry();
    const bool visible = Window.isVisible();
    // Changing a window flag hides the window and may let the window system place it anew.
    Window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Window.setGeometry(geometry);
    if (visible)
        Window.show();
}

QVariant SelectedItemData(const QAbstractItemView& ListView)
{
    // A view has no selection model until it is given a model.
    const QItemSelectionModel* selection = ListView.selectionModel();
    if (!selection)
        return QVariant();
    QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return QVariant();
    // selectedRows promises no order, so the lowest row is searched for: with rows 7 and 3
    // selected, the data of row 3 comes back.
    const auto first = std::min_element(
        rows.cbegin(), rows.cend(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return first->data(Qt::UserRole);
}

void ReplaceImageColor(QImage& Image, const QColor& Colour, const QColor& NewColour)
{
    // The loop below reads each pixel as one 32-bit value with its colour not multiplied by alpha,
    // as these two formats store it.
    if (Image.format() != QImage::Format_ARGB32 && Image.format() != QImage::Format_RGB32)
        Image.convertTo(Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QRgb from = Colour.rgb() & RGB_MASK;
    const QRgb to = NewColour.rgb() & RGB_MASK;
    for (int y = 0; y < Image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
        for (int x = 0; x < Image.width(); ++x) {
            // With red 0xFF0000 replaced by blue 0x0000FF, the pixel 0x80FF0000 becomes
            // 0x800000FF: the mask keeps alpha out of the comparison and the change.
            if ((line[x] & RGB_MASK) == from)
                line[x] = (line[x] & ~RGB_MASK) | to;
        }
    }
}

} // namespace client
