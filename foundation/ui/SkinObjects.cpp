/*
 * Finds a window's child widgets by object name and reads or changes them through plain Qt calls.
 * The lookup is repeated on each access and keeps no pointer, so widgets may come and go between
 * calls. Presses take a second path: WatchObjects connects buttons and installs an event filter on
 * sliders, and both routes end in report, which emits MouseDownEvent. The set of watched widgets,
 * trimmed as they are destroyed, lets WatchObjects run again without reporting a press twice.
 */
#include "foundation/ui/SkinObjects.h"

#include "foundation/SkinText.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace foundation {

SkinObjects::SkinObjects(QWidget* Form)
    : QObject(Form)
    , m_form(Form)
{
    WatchObjects();
}

QWidget* SkinObjects::FindSkinObject(const QString& Name) const
{
    // findChild lets a null name match any child, so an unset name would otherwise pick an
    // arbitrary widget.
    if (Name.isEmpty())
        return nullptr;
    return m_form->findChild<QWidget*>(Name);
}

QRect SkinObjects::SkinObjectRect(const QString& Name) const
{
    const QWidget* object = FindSkinObject(Name);
    return object ? rectOf(object) : QRect();
}

int SkinObjects::GetSkinObjectWidth(const QString& Name) const
{
    const QWidget* object = FindSkinObject(Name);
    return object ? object->width() : -1;
}

bool SkinObjects::IsEnabled(const QString& Name) const
{
    // A widget inside a disabled parent counts as disabled, so this can be false even after
    // SetEnabled with true.
    const QWidget* object = FindSkinObject(Name);
    return object && object->isEnabled();
}

void SkinObjects::SetEnabled(const QString& Name, bool Value)
{
    if (QWidget* object = FindSkinObject(Name))
        object->setEnabled(Value);
}

void SkinObjects::SetHint(const QString& Name, const QString& Hint)
{
    if (QWidget* object = FindSkinObject(Name))
        object->setToolTip(Hint);
}

void SkinObjects::SetSkinLabel(const QString& Name, const QString& Text)
{
    auto* label = qobject_cast<QLabel*>(FindSkinObject(Name));
    if (!label)
        return;
    // The text is fitted to the label's present font and width; after a resize it has to be set
    // again to fit anew.
    const QFontMetrics metrics = label->fontMetrics();
    label->setText(SkinLabelText(
        Text, label->contentsRect().width(), [&metrics](const QString& s) { return metrics.horizontalAdvance(s); }));
}

QString SkinObjects::SkinLabelCaption(const QString& Name) const
{
    const auto* label = qobject_cast<const QLabel*>(FindSkinObject(Name));
    return label ? label->text() : QString();
}

void SkinObjects::setFlag(const QString& Name, const char* property, bool value)
{
    QWidget* object = FindSkinObject(Name);
    // An unset property reads as false, so clearing a flag that was never set costs no repolish.
    if (!object || object->property(property).toBool() == value)
        return;
    object->setProperty(property, value);
    // Style sheets read dynamic properties when a widget is polished; polish again for the new look.
    object->style()->unpolish(object);
    object->style()->polish(object);
    object->update();
}

bool SkinObjects::flag(const QString& Name, const char* property) const
{
    const QWidget* object = FindSkinObject(Name);
    return object && object->property(property).toBool();
}

void SkinObjects::SetButtonDown(const QString& Name, bool Down)
{
    setFlag(Name, "skinDown", Down);
}

bool SkinObjects::IsButtonDown(const QString& Name) const
{
    return flag(Name, "skinDown");
}

void SkinObjects::SetSwitchOn(const QString& Name, bool On)
{
    setFlag(Name, "skinOn", On);
}

bool SkinObjects::IsSwitchOn(const QString& Name) const
{
    return flag(Name, "skinOn");
}

int SkinObjects::TrackBarValue(const QString& Name) const
{
    const auto* slider = qobject_cast<const QAbstractSlider*>(FindSkinObject(Name));
    return slider ? slider->value() : 0;
}

void SkinObjects::SetTrackBarValue(const QString& Name, int Value)
{
    if (auto* slider = qobject_cast<QAbstractSlider*>(FindSkinObject(Name)))
        slider->setValue(Value);
}

bool SkinObjects::HostInArea(const QString& Name, QWidget* Widget)
{
    QWidget* area = FindSkinObject(Name);
    // Hosting the area in itself, or one of its ancestors in it, would make a cycle of parents.
    if (!area || !Widget || Widget == area || Widget->isAncestorOf(area))
        return false;
    QLayout* layout = area->layout();
    if (!layout) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The layout makes the area the widget's parent, so the area also deletes it. A widget hidden
    // earlier would stay hidden without show.
    layout->addWidget(Widget);
    Widget->show();
    return true;
}

QRect SkinObjects::rectOf(const QWidget* object) const
{
    // An object at (5, 5) in a panel at (100, 20) of the window gives the corner (105, 25).
    return QRect(object->mapTo(m_form, QPoint(0, 0)), object->size());
}

void SkinObjects::report(QWidget* object)
{
    emit MouseDownEvent(object->objectName(), rectOf(object));
}

void SkinObjects::WatchObjects()
{
    const QList<QWidget*> children = m_form->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->objectName().isEmpty() || m_watched.contains(child))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(child))
            connect(button, &QAbstractButton::pressed, this, [this, child] { report(child); });
        else if (qobject_cast<QSlider*>(child))
            child->installEventFilter(this);
        else
            continue;
        m_watched.insert(child);
        // A new widget may get a deleted one's address; a stale entry would make WatchObjects skip
        // it.
        connect(child, &QObject::destroyed, this, [this, child] { m_watched.remove(child); });
    }
}

bool SkinObjects::eventFilter(QObject* watched, QEvent* event)
{
    auto* slider = qobject_cast<QSlider*>(watched);
    if (!slider || event->type() != QEvent::MouseButtonPress
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QObject::eventFilter(watched, event);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const bool horizontal = slider->orientation() == Qt::Horizontal;
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    // The handle's centre goes to the pointer. With a width of 210 and a handle of 10 the span is
    // 200; a press at x = 105 gives position 100, the value 50 on a range of 0 to 100. Presses
    // within half a handle of an end give that end's value.
    const int span = (horizontal ? slider->width() : slider->height()) - handle;
    const int position = (horizontal ? at.x() : at.y()) - handle / 2;
    // A vertical slider has its minimum at the bottom unless inverted.
    const bool upsideDown = horizontal ? slider->invertedAppearance() : !slider->invertedAppearance();
    slider->setValue(QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), position, span, upsideDown));
    report(slider);
    // The slider goes on with the press: the handle is now under the pointer, so it follows a drag.
    return false;
}

} // namespace foundation
