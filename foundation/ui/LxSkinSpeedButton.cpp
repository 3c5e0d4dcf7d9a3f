#include "foundation/ui/LxSkinSpeedButton.h"

#include "foundation/SkinText.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QAccessibleWidget>
#include <QActionEvent>
#include <QMenu>

namespace {

// What assistive technology sees of a speed button. Qt's own view of a tool button offers a button whose menu opens
// at once (the view button) only a "show menu" action that does nothing, so a screen reader could not open it.
class SpeedButtonAccessible : public QAccessibleWidget
{
public:
    explicit SpeedButtonAccessible(TLxSkinSpeedButton* Button)
        : QAccessibleWidget(Button)
    {
    }

    QAccessible::Role role() const override
    {
        if (button()->menu())
            return QAccessible::ButtonMenu;
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::PushButton;
    }

    QString text(QAccessible::Text Kind) const override
    {
        QString text = QAccessibleWidget::text(Kind);
        if (Kind == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.hasPopup = button()->menu() != nullptr;
        return state;
    }

    QStringList actionNames() const override
    {
        if (!button()->isEnabled())
            return {};
        QStringList names;
        if (button()->menu())
            names << showMenuAction();
        if (!button()->menu() || button()->popupMode() != QToolButton::InstantPopup)
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& Action) override
    {
        if (!button()->isEnabled())
            return;
        if (Action == pressAction())
            button()->click();
        else if (Action == showMenuAction() && button()->menu())
            button()->showMenu();
        else
            QAccessibleWidget::doAction(Action);
    }

private:
    TLxSkinSpeedButton* button() const { return static_cast<TLxSkinSpeedButton*>(widget()); }
};

QAccessibleInterface* speedButtonAccessible(const QString& ClassName, QObject* Object)
{
    if (ClassName == QLatin1String("TLxSkinSpeedButton") && Object && Object->isWidgetType())
        return new SpeedButtonAccessible(static_cast<TLxSkinSpeedButton*>(Object));
    return nullptr;
}

} // namespace

TLxSkinSpeedButton::TLxSkinSpeedButton(QWidget* Parent)
    : QToolButton(Parent)
{
    static const bool accessible = (QAccessible::installFactory(speedButtonAccessible), true);
    Q_UNUSED(accessible);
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
    const auto* toolbar = qobject_cast<const TLxSkinToolbar*>(parentWidget());
    const int toolbarImages = toolbar ? toolbar->iconSize().width() : 0;
    const int caption = toolButtonStyle() == Qt::ToolButtonIconOnly ? 0 : fontMetrics().horizontalAdvance(text());
    setFixedWidth(foundation::SpeedButtonWidth(glyph, toolbarImages, caption, m_autoSizeMargin));
}

void TLxSkinSpeedButton::actionEvent(QActionEvent* event)
{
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

bool TLxSkinSpeedButton::event(QEvent* event)
{
    // Assistive technology names the button by its hint, as the mouse shows it: many buttons have only a picture.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QToolButton::event(event);
}
