/*
 * Keeps a tool button's width fixed to what its glyph, caption and margin need while auto-size is
 * on. The setters, a changed action and a changed font all end in AdjustWidth, which gets the
 * number from foundation::SpeedButtonWidth. With auto-size off AdjustWidth returns at once, so the
 * last width it fixed stays in place.
 */
#include "foundation/LxSkinSpeedButton.h"

#include "foundation/LxSkinToolbars.h"
#include "foundation/SkinText.h"

#include <QActionEvent>

TLxSkinSpeedButton::TLxSkinSpeedButton(QWidget* Parent)
    : QToolButton(Parent)
{
    // A caption, when the button has one, shows beside the glyph; IconOnly leaves it out of the width too.
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AdjustWidth();
}

void TLxSkinSpeedButton::SetAutoSize(bool Value)
{
    if (Value == m_autoSize)
        return;
    m_autoSize = Value;
    AdjustWidth();
}

void TLxSkinSpeedButton::SetAutoSizeMargin(int Value)
{
    if (Value == m_autoSizeMargin)
        return;
    m_autoSizeMargin = Value;
    AdjustWidth();
}

void TLxSkinSpeedButton::SetCaption(const QString& Caption)
{
    setText(Caption);
    AdjustWidth();
}

void TLxSkinSpeedButton::SetAction(QAction* Action)
{
    setDefaultAction(Action);
    AdjustWidth();
}

void TLxSkinSpeedButton::AdjustWidth()
{
    if (!m_autoSize)
        return;
    const int glyph = icon().isNull() ? 0 : iconSize().width();
    // The tool bar counts only as the direct parent; under another parent, or none, its image
    // width goes in as 0.
    const auto* toolbar = qobject_cast<const TLxSkinToolbar*>(parentWidget());
    const int toolbarImages = toolbar ? toolbar->iconSize().width() : 0;
    const int caption = toolButtonStyle() == Qt::ToolButtonIconOnly ? 0 : fontMetrics().horizontalAdvance(text());
    setFixedWidth(foundation::SpeedButtonWidth(glyph, toolbarImages, caption, m_autoSizeMargin));
}

void TLxSkinSpeedButton::actionEvent(QActionEvent* event)
{
    // The base class goes first, so that the width is measured from the text and icon it has just
    // taken over from the action.
    QToolButton::actionEvent(event);
    if (event->type() == QEvent::ActionChanged)
        AdjustWidth();
}

void TLxSkinSpeedButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // A skin that sets another font changes the caption's width.
    if (event->type() == QEvent::FontChange)
        AdjustWidth();
}
