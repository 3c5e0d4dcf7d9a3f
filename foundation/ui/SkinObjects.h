#pragma once

#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>

class QWidget;

namespace foundation {

// The named skin objects of a skinned window: its child widgets, found by objectName ("cancelbutton",
// "fromlabel", "volumetrackbar", "trackinfoarea", ...), which the skin draws. What the windows do with them goes
// through here: find one, its rectangle, a press on it, enabled state, hint, label text, held-down buttons,
// switches, track-bar values and areas that host another widget. A name that no child carries is ignored by
// every setter and answers "absent" (null, -1, false, an empty rectangle) from every getter. Main thread only;
// the window owns this object (its QObject parent).
class SkinObjects : public QObject
{
    Q_OBJECT

public:
    explicit SkinObjects(QWidget* Form);

    QWidget* FindSkinObject(const QString& Name) const;
    // In the window's coordinates.
    QRect SkinObjectRect(const QString& Name) const;
    // Right minus left of the object's rectangle; -1 when absent.
    int GetSkinObjectWidth(const QString& Name) const;

    bool IsEnabled(const QString& Name) const;
    void SetEnabled(const QString& Name, bool Value);
    void SetHint(const QString& Name, const QString& Hint);

    // A label object showing a caption and a value ("From: /music/a.mp3"); the value is shortened as a path to
    // the label's width, the caption never (SkinLabelText).
    void SetSkinLabel(const QString& Name, const QString& Text);
    QString SkinLabelCaption(const QString& Name) const;

    // A button held down by the window (the playing state's button): a look the window sets, not a toggle the
    // user flips; the skin draws it by the dynamic property skinDown.
    void SetButtonDown(const QString& Name, bool Down);
    bool IsButtonDown(const QString& Name) const;
    // A switch (mute, shuffle): on or off as the window sets it; the skin draws it by the property skinOn.
    void SetSwitchOn(const QString& Name, bool On);
    bool IsSwitchOn(const QString& Name) const;

    // A track bar's value; 0 for an absent one.
    int TrackBarValue(const QString& Name) const;
    void SetTrackBarValue(const QString& Name, int Value);

    // Places Widget into the area object Name, filling it (the area's layout holds it). False when absent.
    bool HostInArea(const QString& Name, QWidget* Widget);

    // Watches the buttons and track bars the window holds now for presses; the constructor does it once, a
    // window that adds objects later calls it again.
    void WatchObjects();

signals:
    // A left-button press on a button or a track bar, with the object's rectangle in the window's coordinates. A
    // press on a track bar first moves it to the pressed place (as skinned track bars do, rather than stepping a
    // page), so the value is the new one; dragging goes on from there.
    void MouseDownEvent(const QString& IDName, const QRect& ObjectRect);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The object's rectangle in the window's coordinates.
    QRect rectOf(const QWidget* object) const;
    void report(QWidget* object);
    void setFlag(const QString& Name, const char* property, bool value);
    bool flag(const QString& Name, const char* property) const;

    QWidget* m_form;
    QSet<QObject*> m_watched;
};

} // namespace foundation
