/*
 * Checks a pane that can be used before the real one exists. Requests made before attach() are
 * kept and handed over when the pane comes; later ones go straight through, and the pane's signals
 * come out of the deferred one. A FakeWebPane records what reaches it, so no web engine is
 * started.
 */
#include "platform/web/DeferredWebPane.h"

#include "tests/support/FakeWebPane.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using platform::web::DeferredWebPane;
using testsupport::FakeWebPane;

const QKeyCombination f1(Qt::Key_F1);

TEST(DeferredWebPane, HandsTheLastRequestsToThePaneWhenItComes)
{
    DeferredWebPane deferred;
    const QUrl empty(QStringLiteral("file:///empty.html"));
    const QUrl page(QStringLiteral("https://www.orvan.example/welcome.sv.html"));
    const FakeWebPane::RequestHeaders headers { { "Accept-Language", "sv" } };
    deferred.navigate(empty);
    // Replaces the request before it: the pane must receive one navigation, this one with its
    // headers.
    deferred.navigate(page, headers);
    deferred.setHookedKeys({ f1 });
    deferred.focusPage();

    FakeWebPane pane;
    deferred.attach(&pane);
    const std::vector<FakeWebPane::Navigation> once { { page, headers } };
    EXPECT_EQ(pane.navigations(), once);
    EXPECT_EQ(pane.hookedKeys(), QList<QKeyCombination> { f1 });
    EXPECT_EQ(pane.focusCount(), 1);

    // From now on everything passes through, both ways.
    deferred.navigate(empty);
    deferred.focusPage();
    EXPECT_EQ(pane.lastUrl(), empty);
    EXPECT_EQ(pane.focusCount(), 2);
    QSignalSpy hooked(&deferred, &DeferredWebPane::keyHooked);
    QSignalSpy finished(&deferred, &DeferredWebPane::loadFinished);
    EXPECT_TRUE(pane.pressKey(f1));
    // The false must arrive unchanged as the argument of the forwarded signal.
    pane.finishLoad(false);
    ASSERT_EQ(hooked.size(), 1);
    EXPECT_EQ(hooked.first().first().value<QKeyCombination>(), f1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
}

TEST(DeferredWebPane, NothingAskedNothingReplayedAndOnlyTheFirstPaneCounts)
{
    DeferredWebPane deferred;
    FakeWebPane first;
    FakeWebPane second;
    deferred.attach(&first);
    // The first pane stays the target, and a second attach() changes nothing.
    deferred.attach(&second);
    EXPECT_TRUE(first.navigations().empty());
    EXPECT_EQ(first.focusCount(), 0);

    deferred.navigate(QUrl(QStringLiteral("file:///empty.html")));
    EXPECT_EQ(first.navigations().size(), 1u);
    EXPECT_TRUE(second.navigations().empty());
}

TEST(DeferredWebPane, APaneThatWentTakesNoMoreCalls)
{
    DeferredWebPane deferred;
    {
        FakeWebPane pane;
        // The pane is destroyed at the end of this block while the deferred one lives on, so the
        // calls below must not reach through the old pointer.
        deferred.attach(&pane);
    }
    deferred.navigate(QUrl(QStringLiteral("file:///empty.html")));
    deferred.focusPage();
    EXPECT_FALSE(deferred.attached());
}

} // namespace
