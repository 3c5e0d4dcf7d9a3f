/*
 * Moves the panel by elapsed time through four states: hidden, sliding out, shown, sliding in.
 * SlideOut and SlideIn note a start time and start the timer; Tick works out the position from it
 * and hands over to Finish, which stops the timer and raises or hides the panel. Realign places
 * the resting panel again after the main window has moved.
 */
#include "client/LxFormSlider.h"

#include <QTimer>

#include <cmath>

namespace {

constexpr int kTickMs = 20;

} // namespace

TLxFormSlider::TLxFormSlider(client::SlidWindows& Windows, std::shared_ptr<platform::Clock> Clock, QObject* Owner)
    : QObject(Owner)
    , FWindows(Windows)
    , FClock(std::move(Clock))
    , FTimer(new QTimer(this))
{
    FTimer->setInterval(kTickMs);
    connect(FTimer, &QTimer::timeout, this, &TLxFormSlider::Tick);
}

void TLxFormSlider::SlideOut()
{
    if (FState != Hidden)
        return;
    FWindows.HidePanelWindow();
    const QRect main = FWindows.MainGeometry();
    const int width = FWindows.PanelSize().width();
    // Starts a little inside the main window's edge, so no gap shows at the first step.
    const int left = SlideDirection == sdRight ? main.x() + main.width() - width - 6 : main.x();
    FWindows.MovePanel(QPoint(left, main.y() + TopAlign));
    FWindows.ShowPanelBehindMain();
    FState = SlidingOut;
    FStartTime = FClock->monotonicMs();
    FTimer->start();
}

void TLxFormSlider::SlideIn()
{
    if (FState != Shown)
        return;
    FState = SlidingIn;
    FStartTime = FClock->monotonicMs();
    FTimer->start();
}

void TLxFormSlider::Toggle()
{
    if (FState == Shown)
        SlideIn();
    else if (FState == Hidden)
        SlideOut();
}

void TLxFormSlider::Realign()
{
    if (FState != Shown)
        return;
    FWindows.ShowPanel();
    const QRect main = FWindows.MainGeometry();
    const int x = SlideDirection == sdRight ? main.x() + main.width() : main.x() - FWindows.PanelSize().width();
    FWindows.MovePanel(QPoint(x, main.y() + TopAlign));
}

// At 500 pixels a second, 200 ms give a distance of 100. A 433 pixel panel sliding out past a
// right edge at 900, with XOffset 0, then stands at 900 + 100 - 433 = 567; at 880 ms it would
// reach 907, so it is set to 900 and the slide ends. The main window's geometry is read anew, so
// the panel follows a window that moves meanwhile.
void TLxFormSlider::Tick()
{
    if (!Sliding())
        return;
    const qint64 elapsed = qMax<qint64>(0, FClock->monotonicMs() - FStartTime);
    const qint64 distance = std::llround(double(FSlideSpeed) / 1000.0 * double(elapsed));
    const QRect main = FWindows.MainGeometry();
    const qint64 width = FWindows.PanelSize().width();
    const qint64 left = main.x();
    const qint64 right = left + main.width();
    const qint64 y = main.y() + TopAlign;
    const bool out = FState == SlidingOut;

    qint64 x = 0;
    qint64 target = 0;
    bool finished = false;
    if (out) {
        if (SlideDirection == sdRight) {
            target = right + XOffset;
            x = target + distance - width;
            finished = x > target;
        } else {
            target = left - width;
            x = left + XOffset - distance;
            finished = x < target;
        }
    } else {
        if (SlideDirection == sdRight) {
            const qint64 edge = right + XOffset;
            x = edge - distance;
            target = edge - width;
            finished = x < target;
        } else {
            target = left + XOffset;
            x = left + distance - width;
            finished = x > target;
        }
    }
    if (finished) {
        x = target;
        Finish(out ? Shown : Hidden);
    }
    FWindows.MovePanel(QPoint(int(x), int(y)));
    if (out)
        FWindows.ShowPanel();
}

// The new state is set first, so Sliding() is already false when the window calls run.
void TLxFormSlider::Finish(int NewState)
{
    FState = NewState;
    FTimer->stop();
    if (NewState == Shown)
        FWindows.BringPanelToFront();
    else
        FWindows.HidePanelWindow();
}
