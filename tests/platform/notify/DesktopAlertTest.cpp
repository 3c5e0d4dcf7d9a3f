/*
 * Follows an alert along its two routes: to a notification service on the session bus or, where
 * none answers, into a popup window of the program's own. The fixture starts a private bus before
 * a test, and the test puts a fake service on it when it wants the first route. The route taken
 * shows in what the fake service recorded and in whether a popup is among the visible top-level
 * windows. Both routes need a running event loop, so after show() the tests process events until
 * the expected state is reached, and only then check the details.
 */
#include "platform/notify/DesktopAlert.h"
#include "platform/notify/AlertPopup.h"

#include "tests/support/EventWait.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/PrivateSessionBus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

using platform::notify::AlertColours;
using platform::notify::AlertPopup;
using platform::notify::DesktopAlert;
using testsupport::FakeNotificationService;
using testsupport::PrivateSessionBus;

namespace {

// The backup agent's alert colours.
const AlertColours agentColours { QColor(0x65, 0x8F, 0x94), QColor(0x11, 0x30, 0x33), QColor(0x37, 0x95, 0x9F),
    QColor(0xAE, 0xED, 0xF4), QColor(0xAE, 0xED, 0xF4), QColor(Qt::black), QColor(Qt::black) };

// Slack for a busy machine, used only for the upper bound. An alert of 400 ms may return as late
// as 400 + fadeMs + 10000 ms, while its lower bound stays exact.
constexpr int waitMarginMs = 10000;

// Searches the application's top-level widgets, so a test needs no access to the alert's inner
// parts. A popup that exists but is hidden is passed over, and null means that none is on the
// screen.
AlertPopup* visiblePopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* popup = qobject_cast<AlertPopup*>(widget); popup && popup->isVisible())
            return popup;
    }
    return nullptr;
}

// Compares the red, green and blue channels separately and ignores alpha. With a tolerance of 3, a
// red of 0x68 still passes for 0x65, but 0x69 does not.
bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

class DesktopAlertTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // bus.
    void SetUp() override { ASSERT_TRUE(m_bus.start()) << m_bus.errorString().toStdString(); }

    PrivateSessionBus m_bus;
};

TEST_F(DesktopAlertTest, TheServiceReceivesHeaderTextAndDuration)
{
    struct Case
    {
        const char* why;
        QStringList capabilities;
        QString body;
    };
    const QString text = QStringLiteral("Backup job \"<Docs> & more\" completed successfully");
    const std::vector<Case> cases {
        { "a service that shows text as it is", { QStringLiteral("body") }, text },
        { "a service that reads markup gets it escaped", { QStringLiteral("body"), QStringLiteral("body-markup") },
            QStringLiteral("Backup job &quot;&lt;Docs&gt; &amp; more&quot; completed successfully") },
    };
    for (const Case& c : cases) {
        // Made anew for each case because the capabilities are passed at construction. It has to
        // be on the bus before show() is called, since an alert that finds no service opens its
        // own window.
        FakeNotificationService service(m_bus.address(), c.capabilities);
        ASSERT_TRUE(service.isValid()) << c.why;
        DesktopAlert alert(agentColours);

        alert.show(QStringLiteral("Orvan Backup Agent"), text, 6000);

        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !service.notifications().empty(); })) << c.why;
        const FakeNotificationService::Notification notification = service.notifications().front();
        EXPECT_EQ(notification.summary, QStringLiteral("Orvan Backup Agent")) << c.why;
        EXPECT_EQ(notification.body, c.body) << c.why;
        EXPECT_EQ(notification.expireTimeout, 6000) << c.why;
        EXPECT_EQ(notification.appName, QCoreApplication::applicationName()) << c.why;
        // The service has taken the alert, so a popup here would show it twice.
        EXPECT_EQ(visiblePopup(), nullptr) << c.why;
    }
}

TEST_F(DesktopAlertTest, WithoutAServiceTheAlertShowsInItsOwnColours)
{
    struct Case
    {
        const char* why;
        bool busAnswers;
    };
    const QTemporaryDir nowhere;
    // The case with the running bus must come first: the second one points the environment at a
    // dead address, which stays set for the rest of the loop.
    for (const Case& c : { Case { "a bus without the service", true }, Case { "no bus at all", false } }) {
        if (!c.busAnswers)
            qputenv("DBUS_SESSION_BUS_ADDRESS", PrivateSessionBus::deadAddress(nowhere).toUtf8());
        DesktopAlert alert(agentColours);
        // A minute is well beyond the 15 seconds allowed for the popup to appear, so it does not
        // expire while its labels and pixels are examined.
        alert.show(QStringLiteral("Orvan Backup Agent 1.0"), QStringLiteral("Running backup job Nightly"), 60000);

        ASSERT_TRUE(testsupport::processEventsUntil([] { return visiblePopup() != nullptr; }, std::chrono::seconds(15)))
            << c.why;
        AlertPopup* popup = visiblePopup();
        auto* header = popup->findChild<QLabel*>(QStringLiteral("lblHeader"));
        auto* text = popup->findChild<QLabel*>(QStringLiteral("lblText"));
        ASSERT_TRUE(header && text) << c.why;
        EXPECT_EQ(header->text(), QStringLiteral("Orvan Backup Agent 1.0")) << c.why;
        EXPECT_EQ(text->text(), QStringLiteral("Running backup job Nightly")) << c.why;
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint)) << c.why;

        const QImage image = popup->grab().toImage();
        // The last row inside the one-pixel frame. In an image 100 pixels high this is row 98, and
        // bottom + 1 is row 99, the frame's own.
        const int bottom = image.height() - 2;
        EXPECT_EQ(QColor(image.pixel(0, 0)), agentColours.frame) << c.why;
        EXPECT_EQ(QColor(image.pixel(image.width() - 1, bottom + 1)), agentColours.frame) << c.why;
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, AlertPopup::captionHeight / 2)), QColor(Qt::black)) << c.why;
        // The background passes from one colour just below the caption to another at the bottom.
        // The rows looked at may already be a step into that change, hence a tolerance in place of
        // equality. Column 2 is inside the frame at the left edge.
        EXPECT_TRUE(near(image.pixel(2, AlertPopup::captionHeight), agentColours.windowFrom, 3)) << c.why;
        EXPECT_TRUE(near(image.pixel(2, bottom), agentColours.windowTo, 3)) << c.why;
        // The glyphs of both texts are drawn in the font colour.
        for (QLabel* label : { header, text }) {
            const QImage glyphs = label->grab().toImage();
            bool found = false;
            // One pixel of the exact colour is enough, and the search stops there. Smoothed glyph
            // edges mix with the background, so most pixels of a letter may differ from the font
            // colour.
            for (int y = 0; y < glyphs.height() && !found; ++y) {
                for (int x = 0; x < glyphs.width() && !found; ++x)
                    found = QColor(glyphs.pixel(x, y)) == agentColours.headerFont;
            }
            EXPECT_TRUE(found) << c.why << ": " << label->objectName().toStdString();
        }

        if (c.busAnswers) {
            const QString folder = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(folder + QStringLiteral("/desktop_alert.png")));
        }
    }
}

TEST_F(DesktopAlertTest, AWaitingAlertReturnsAfterItsDurationAndFadeWithinItsBound)
{
    struct Case
    {
        const char* why;
        bool service;
    };
    constexpr int durationMs = 400;
    for (const Case& c : { Case { "shown by the service", true }, Case { "shown in our own window", false } }) {
        std::optional<FakeNotificationService> service;
        if (c.service)
            service.emplace(m_bus.address());
        DesktopAlert alert(agentColours);
        // The pointer resting on our window must not hold it.
        QTimer pointer;
        // These events are delivered only while showAndWait() runs the event loop, about twenty
        // times within 400 ms. With the service there is no popup, and the handler does nothing.
        QObject::connect(&pointer, &QTimer::timeout, [] {
            if (AlertPopup* popup = visiblePopup()) {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QCoreApplication::sendEvent(popup, &enter);
            }
        });
        pointer.start(20);

        QElapsedTimer elapsed;
        elapsed.start();
        alert.showAndWait(QStringLiteral("Orvan Backup Agent"), QStringLiteral("Used 1 MB of 2 MB"), durationMs);
        const qint64 ms = elapsed.elapsed();

        // Returning earlier would mean that the wait left out the fade, and the popup could still
        // be on the screen.
        EXPECT_GE(ms, durationMs + DesktopAlert::fadeMs) << c.why;
        EXPECT_LE(ms, durationMs + DesktopAlert::fadeMs + waitMarginMs) << c.why;
        EXPECT_EQ(visiblePopup(), nullptr) << c.why;
        // The list of closed ids must hold exactly the one notification that was sent. The request
        // to close it travels over the bus and may arrive after showAndWait() has returned, so
        // events are processed until it is there.
        if (c.service) {
            ASSERT_EQ(service->notifications().size(), 1u);
            // Taken down when it should have gone, in case the service keeps it longer.
            EXPECT_TRUE(testsupport::processEventsUntil(
                [&] { return service->closed() == std::vector<uint> { service->notifications().front().id }; }));
        }
    }
}

TEST_F(DesktopAlertTest, AnAlertThatDoesNotWaitReturnsAtOnceAndGoesByItself)
{
    DesktopAlert alert(agentColours);
    constexpr int durationMs = 300;
    QElapsedTimer elapsed;
    elapsed.start();

    alert.show(QStringLiteral("Orvan Backup Agent"), QStringLiteral("Running backup job Nightly"), durationMs);

    // A show() that waited for the alert to end would take at least the 300 ms of its duration.
    EXPECT_LT(elapsed.elapsed(), durationMs);
    // The popup must be seen before its absence means anything: right after show() it may not have
    // appeared yet, and the next check would then pass at once.
    ASSERT_TRUE(testsupport::processEventsUntil([] { return visiblePopup() != nullptr; }));
    EXPECT_TRUE(testsupport::processEventsUntil([] { return visiblePopup() == nullptr; }));
}

} // namespace
