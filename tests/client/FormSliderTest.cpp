/*
 * Moves a sliding panel in and out beside a main window and checks its position, state and window
 * events at chosen moments. The slider acts on the windows through an interface and reads the time
 * from a clock, and both are replaced here. Time passes only when a test advances the clock, and
 * the panel then moves at the next Tick(). Expected positions follow from a main window 800 wide
 * at x 100, a panel 300 wide and a speed of 500 pixels a second.
 */
#include "client/LxFormSlider.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Windows that record what the slider does to the panel: its moves, and each change of its visibility.
class RecordedWindows : public client::SlidWindows
{
public:
    // The right edge counts as x + width = 900; QRect::right() would give 899. With TopAlign 80
    // the panel's top is 50 + 80 = 130.
    QRect main { 100, 50, 800, 600 };
    QSize panel { 300, 413 };
    QPoint at;
    bool visible = false;
    std::vector<QString> events;

    QRect MainGeometry() const override { return main; }
    QSize PanelSize() const override { return panel; }
    void MovePanel(QPoint TopLeft) override { at = TopLeft; }
    void ShowPanel() override { setVisible(true, "shown"); }
    void ShowPanelBehindMain() override { setVisible(true, "behind"); }
    void HidePanelWindow() override { setVisible(false, "hidden"); }
    void BringPanelToFront() override
    {
        visible = true;
        events.push_back(QStringLiteral("front"));
    }

private:
    void setVisible(bool Visible, const char* Event)
    {
        // Showing is logged each time, hiding only when the panel was visible. The x is the one of
        // the last move, so the log also tells whether the panel was moved before it was shown.
        if (visible != Visible || Visible)
            events.push_back(QString::fromLatin1(Event) + QLatin1Char('@') + QString::number(at.x()));
        visible = Visible;
    }
};

struct Slide : ::testing::Test
{
    RecordedWindows windows;
    // Shared with the slider, so advancing it here changes the time the slider reads.
    std::shared_ptr<testsupport::TestClock> clock = std::make_shared<testsupport::TestClock>();
    TLxFormSlider slider { windows, clock };

    Slide() { slider.TopAlign = 80; }

    qint64 now() const { return clock->monotonicMs(); }

    // Elapsed counts from Start, not from the previous tick: after a tick at 300, tickAt(600,
    // Start) advances the clock by 300. Call it with rising values.
    void tickAt(qint64 Elapsed, qint64 Start)
    {
        clock->advance(Start + Elapsed - now());
        slider.Tick();
    }
};

TEST_F(Slide, OutAndInBehindTheRightEdgeAtItsSpeed)
{
    windows.events.clear();
    slider.SlideOut();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingOut);
    // Shown behind the main window, a little inside its right edge, at TopAlign below its top.
    EXPECT_EQ(windows.at, QPoint(594, 130));
    // 594 + 300 = 894, so the panel starts 6 pixels inside the main window's edge at 900.
    EXPECT_EQ(windows.events, (std::vector<QString> { QStringLiteral("behind@594") }));

    // 300 pixels at 500 pixels a second: about 600 ms, the panel's right edge moving from the main window's.
    struct Step
    {
        qint64 elapsed;
        int x;
        int state;
    };
    const qint64 outStart = now();
    // x is 600 + elapsed / 2, so 300 ms give 750. At 600 ms the panel has arrived but still counts
    // as sliding; the tick after that ends the slide.
    for (const Step& s : { Step { 0, 600, TLxFormSlider::SlidingOut }, Step { 300, 750, TLxFormSlider::SlidingOut },
             Step { 600, 900, TLxFormSlider::SlidingOut }, Step { 620, 900, TLxFormSlider::Shown } }) {
        tickAt(s.elapsed, outStart);
        EXPECT_EQ(windows.at, QPoint(s.x, 130)) << s.elapsed;
        EXPECT_EQ(slider.State(), s.state) << s.elapsed;
    }
    EXPECT_TRUE(windows.visible);
    EXPECT_EQ(windows.events.back(), QStringLiteral("shown@900"));
    // "shown@900" is the last event, so the panel was brought to the front before it.
    EXPECT_NE(std::find(windows.events.begin(), windows.events.end(), QStringLiteral("front")), windows.events.end());

    // A long pause, to prove that the way in is timed from its own start: 100 ms later the panel
    // is at 900 - 50 = 850.
    clock->advance(5000);
    slider.SlideIn();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingIn);
    const qint64 inStart = now();
    for (const Step& s : { Step { 100, 850, TLxFormSlider::SlidingIn }, Step { 600, 600, TLxFormSlider::SlidingIn },
             Step { 640, 600, TLxFormSlider::Hidden } }) {
        tickAt(s.elapsed, inStart);
        EXPECT_EQ(windows.at, QPoint(s.x, 130)) << s.elapsed;
        EXPECT_EQ(slider.State(), s.state) << s.elapsed;
    }
    EXPECT_FALSE(windows.visible);

    // Out again from the start: the states run 0, 2, 1, 3, 0 each time.
    slider.SlideOut();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingOut);
}

TEST_F(Slide, OutAndInOnTheLeftSide)
{
    slider.SlideDirection = sdLeft;
    slider.XOffset = 10;
    slider.SlideOut();
    EXPECT_EQ(windows.at, QPoint(100, 130));
    const qint64 outStart = now();
    tickAt(200, outStart);
    EXPECT_EQ(windows.at.x(), 10); // 100 + 10 - 100
    // 700 ms are worth 350 pixels, more than the way is long; the panel stops at 100 - 300 = -200,
    // where XOffset has no part.
    tickAt(700, outStart);
    EXPECT_EQ(windows.at.x(), -200);
    EXPECT_EQ(slider.State(), TLxFormSlider::Shown);

    slider.SlideIn();
    const qint64 inStart = now();
    tickAt(200, inStart);
    EXPECT_EQ(windows.at.x(), -100); // 100 + 100 - 300
    // The end of the way in does include XOffset: 100 + 10 = 110.
    tickAt(900, inStart);
    EXPECT_EQ(windows.at.x(), 110);
    EXPECT_EQ(slider.State(), TLxFormSlider::Hidden);
}

TEST_F(Slide, ToggleWhileSlidingChangesNothing)
{
    slider.Toggle();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingOut);
    const qint64 start = now();
    tickAt(100, start);
    // Kept to show that the three calls below neither move the panel nor log an event while it
    // slides.
    const std::vector<QString> before = windows.events;
    const QPoint at = windows.at;
    slider.Toggle();
    slider.SlideIn();
    slider.Realign();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingOut);
    EXPECT_EQ(windows.events, before);
    EXPECT_EQ(windows.at, at);

    // Past the 600 ms the slide needs, so the panel is shown and Toggle() now means in.
    tickAt(1000, start);
    slider.Toggle();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingIn);
    tickAt(100, now());
    slider.Toggle();
    slider.SlideOut();
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingIn);
}

TEST_F(Slide, RealignKeepsAShownPanelOnTheMainWindowsEdge)
{
    slider.Realign();
    EXPECT_FALSE(windows.visible); // hidden: stays hidden

    slider.SlideOut();
    tickAt(5000, now());
    // Moved, then resized, then both with a negative x: the last gives -50 + 640 = 590 and 400 +
    // 80 = 480.
    for (const QRect& main : { QRect(300, 20, 800, 600), QRect(300, 20, 1000, 700), QRect(-50, 400, 640, 480) }) {
        windows.main = main;
        slider.Realign();
        EXPECT_EQ(windows.at, QPoint(main.x() + main.width(), main.y() + 80)) << main.x() << ',' << main.width();
        EXPECT_TRUE(windows.visible);
    }
}

TEST_F(Slide, ASpeedBelowOneStillEnds)
{
    for (const int speed : { 0, -500 }) {
        slider.SetSlideSpeed(speed);
        EXPECT_EQ(slider.SlideSpeed(), 1);
    }
    // At 1 pixel a second the 300 pixels take 300 seconds: still sliding after 299, shown after
    // 302.
    slider.SlideOut();
    tickAt(299000, now());
    EXPECT_EQ(slider.State(), TLxFormSlider::SlidingOut);
    // now() - 299000 is the start of the slide again, so both ticks count from the same moment.
    tickAt(302000, now() - 299000);
    EXPECT_EQ(slider.State(), TLxFormSlider::Shown);
}

} // namespace
