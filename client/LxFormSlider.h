#pragma once

#include "platform/clock/Clock.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

class QTimer;

namespace client {

// The two windows a slider works on, as it sees them: the panel it slides and the main window the panel is glued
// to. Positions and sizes are the outer frames', in screen pixels.
class SlidWindows
{
public:
    virtual ~SlidWindows() = default;

    virtual QRect MainGeometry() const = 0;
    virtual QSize PanelSize() const = 0;
    // Moves the panel, keeping its size, and repaints it.
    virtual void MovePanel(QPoint TopLeft) = 0;
    // Makes the panel visible without activating it.
    virtual void ShowPanel() = 0;
    // Shows the panel without activating it, below the main window in the stacking order.
    virtual void ShowPanelBehindMain() = 0;
    virtual void HidePanelWindow() = 0;
    // Enables, shows, raises and activates the panel.
    virtual void BringPanelToFront() = 0;
};

} // namespace client

enum TSlideDirection { sdLeft, sdRight };

// Slides a panel out from behind one edge of the main window and back, and keeps it glued to that edge while it is
// out. A slide runs on a 20 ms timer and takes its distance from the time since it started, so a late tick catches
// up instead of slowing the slide. The main window calls Realign when it moves or changes size. Main thread only.
class TLxFormSlider : public QObject
{
public:
    enum : int { Hidden = 0, Shown = 1, SlidingOut = 2, SlidingIn = 3 };

    // The slide runs on Clock's monotonic time (the program's).
    TLxFormSlider(client::SlidWindows& Windows, std::shared_ptr<platform::Clock> Clock, QObject* Owner = nullptr);

    // Vertical offset of the panel's top from the main window's top.
    int TopAlign = 0;
    // Gap between the main window's edge and the panel while it slides.
    int XOffset = 0;
    TSlideDirection SlideDirection = sdRight;

    // Pixels per second; below 1 counts as 1, so a slide always ends.
    int SlideSpeed() const { return FSlideSpeed; }
    void SetSlideSpeed(int Value) { FSlideSpeed = qMax(1, Value); }

    int State() const { return FState; }
    bool Sliding() const { return FState == SlidingOut || FState == SlidingIn; }

    // Only while hidden.
    void SlideOut();
    // Only while shown.
    void SlideIn();
    // In while shown, out while hidden; nothing while a slide runs.
    void Toggle();
    // Only while shown: shows the panel beside the main window.
    void Realign();
    // One step of the running slide; the timer calls it.
    void Tick();

private:
    void Finish(int NewState);

    client::SlidWindows& FWindows;
    std::shared_ptr<platform::Clock> FClock;
    QTimer* FTimer;
    int FSlideSpeed = 500;
    int FState = Hidden;
    qint64 FStartTime = 0;
};
