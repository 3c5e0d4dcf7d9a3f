/*
 * Tests what the backup agent shows on the desktop: its alerts, its tray icon with the hint, and
 * the log handed to the desktop's viewer. The alert tests each get a session bus of their own and
 * differ in who listens there: a fake service that records, nobody, so that the alert draws its
 * own window, or a service that never replies. The tray test collects Qt's messages while the
 * module lives and fails on each one. The log test moves into a temporary folder and reads the URL
 * from a recording launcher.
 */
#include "backup/LxLogFiles.h"
#include "backup/ui/LxBackupAgentTrayModule.h"
#include "backup/ui/LxDesktopAlerts.h"
#include "platform/notify/AlertPopup.h"
#include "tests/support/EventWait.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingLauncher.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::notify::AlertColours;
using platform::notify::AlertPopup;
using platform::notify::DesktopAlert;
using testsupport::FakeNotificationService;
using testsupport::PrivateSessionBus;
using testsupport::RecordingLauncher;

// Returns the first alert window on the screen, or null when there is none. The caller does not
// own it, and the pointer is good only as long as the alert keeps the window.
AlertPopup* visiblePopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* popup = qobject_cast<AlertPopup*>(widget); popup && popup->isVisible())
            return popup;
    }
    return nullptr;
}

// A notification service that owns its name on the bus and never answers a call.
class HangingNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit HangingNotificationService(const QString& busAddress)
        : m_connectionName(QStringLiteral("hanging-notifications-") + QUuid::createUuid().toString())
    {
        // The connection name carries a new UUID because connectToBus hands back an existing
        // connection when the name is already in use.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
        // The object is registered before the service name is claimed, so a caller that finds the
        // name also finds the object. If the first step fails, the name is not claimed and
        // isValid() reports false.
        m_valid = bus.registerObject(
                      QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportScriptableSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // Dropping the connection also gives the service name back to the bus.
    ~HangingNotificationService() override { QDBusConnection::disconnectFromBus(m_connectionName); }

    bool isValid() const { return m_valid; }

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities()
    {
        // With a delayed reply QtDBus sends nothing when the slot returns, so the empty list below
        // never reaches the caller, who waits until its own timeout.
        setDelayedReply(true);
        return {};
    }

    // The parameters are unused, but their types form the D-Bus signature that a call has to match
    // to arrive here.
    Q_SCRIPTABLE uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
        const QVariantMap&, int)
    {
        setDelayedReply(true);
        return 0;
    }

private:
    QString m_connectionName;
    bool m_valid = false;
};

class DesktopAlertTest : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so a service registered on the bus in one
    // test is not there in the next.
    void SetUp() override { ASSERT_TRUE(m_bus.start()) << m_bus.errorString().toStdString(); }

    PrivateSessionBus m_bus;
};

TEST_F(DesktopAlertTest, TheServiceGetsHeaderTextAndDuration)
{
    FakeNotificationService service(m_bus.address());
    ASSERT_TRUE(service.isValid());
    TLxDesktopAlert alert;
    backup::RunAlert& view = alert;
    QElapsedTimer elapsed;
    elapsed.start();

    view.ShowAlert(QStringLiteral("Orvan Backup Agent 1.0.0"), QStringLiteral("Running backup job Documents"), 6000);

    EXPECT_LT(elapsed.elapsed(), 6000) << "an alert that does not wait returns at once";
    // The call reaches the fake through the event loop, so events have to run before its list can
    // be read.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !service.notifications().empty(); }));
    const FakeNotificationService::Notification notification = service.notifications().front();
    EXPECT_EQ(notification.summary, QStringLiteral("Orvan Backup Agent 1.0.0"));
    EXPECT_EQ(notification.body, QStringLiteral("Running backup job Documents"));
    EXPECT_EQ(notification.expireTimeout, 6000);
}

TEST_F(DesktopAlertTest, ItsOwnWindowShowsTheAgentsColours)
{
    struct Case
    {
        const char* what;
        QColor actual;
        QColor expected;
    };
    const AlertColours colours = TLxDesktopAlert::Colours();
    const std::vector<Case> cases {
        { "frame", colours.frame, QColor(0x65, 0x8F, 0x94) },
        { "window from", colours.windowFrom, QColor(0x11, 0x30, 0x33) },
        { "window to", colours.windowTo, QColor(0x37, 0x95, 0x9F) },
        { "header font", colours.headerFont, QColor(0xAE, 0xED, 0xF4) },
        { "message font", colours.messageFont, QColor(0xAE, 0xED, 0xF4) },
        { "caption from", colours.captionFrom, QColor(Qt::black) },
        { "caption to", colours.captionTo, QColor(Qt::black) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;

    // No service on the bus: the alert shows in our own window, drawn in those colours.
    TLxDesktopAlert alert;
    // 60 seconds outlast the wait of up to 15 seconds below, so the window does not expire before
    // its picture is taken.
    alert.ShowAlert(QStringLiteral("Orvan Backup Agent"),
        QStringLiteral("You are using 1.2 GB of 5 GB. 3.8 GB are available."), 60000);
    ASSERT_TRUE(testsupport::processEventsUntil([] { return visiblePopup() != nullptr; }, std::chrono::seconds(15)));
    const QImage image = visiblePopup()->grab().toImage();
    // The corner pixel belongs to the frame; the next one lies in the middle of the caption bar,
    // at half its height.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(0x65, 0x8F, 0x94));
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, AlertPopup::captionHeight / 2)), QColor(Qt::black));
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    // mkpath also succeeds when the folder is there already; save would fail without the folder.
    ASSERT_TRUE(QDir().mkpath(shots));
    EXPECT_TRUE(image.save(shots + QStringLiteral("/backup-agent-alert.png")));
}

TEST_F(DesktopAlertTest, AWaitingAlertReturnsWithinItsBound)
{
    struct Case
    {
        const char* why;
        bool serviceAnswers;
    };
    constexpr int durationMs = 300;
    // The lower limit is the display time plus the fade. The upper one adds 10 seconds, so a
    // service that never answers may cost some waiting but cannot hold up the caller for good.
    constexpr int boundMs = durationMs + DesktopAlert::fadeMs + 10000;
    for (const Case& c : { Case { "a service that answers", true }, Case { "a service that never answers", false } }) {
        // One of the two is filled in each round, and both end with the round, so the services are
        // never on the bus together.
        std::optional<FakeNotificationService> answering;
        std::optional<HangingNotificationService> hanging;
        if (c.serviceAnswers)
            answering.emplace(m_bus.address());
        else
            hanging.emplace(m_bus.address());
        ASSERT_TRUE(c.serviceAnswers ? answering->isValid() : hanging->isValid()) << c.why;
        TLxDesktopAlert alert;
        backup::RunAlert& view = alert;
        QElapsedTimer elapsed;
        elapsed.start();

        view.ShowAlertAndWait(QStringLiteral("Orvan Backup Agent"),
            QStringLiteral("Backup job \"Documents\" completed successfully"), durationMs);

        EXPECT_GE(elapsed.elapsed(), durationMs + DesktopAlert::fadeMs) << c.why;
        EXPECT_LE(elapsed.elapsed(), boundMs) << c.why;
        EXPECT_EQ(visiblePopup(), nullptr) << c.why;
    }
}

// The messages Qt gives while a test runs.
std::vector<QString>* capturedMessages = nullptr;

// Qt takes a plain function here, which cannot carry a capture, so the target list is reached
// through the global pointer. That pointer must be set as long as this handler is installed.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages->push_back(message);
}

TEST(TrayModule, TheHintFollowsTheRunAndNoTrayIsNoFault)
{
    std::vector<QString> messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        // The module lives in a block of its own, so messages from its destructor are collected as
        // well.
        TTrayModule module;
        backup::RunTrayIcon& view = module;
        ASSERT_NE(module.TrayIcon, nullptr);
        EXPECT_FALSE(module.ILTrayIcon.isNull());
        EXPECT_FALSE(module.TrayIcon->icon().isNull());
        // The offscreen desktop has no notification area.
        module.ShowIcon();
        EXPECT_FALSE(module.TrayIcon->isVisible());
        for (const QString& hint : { QStringLiteral("Orvan Backup Agent"),
                 QStringLiteral("Orvan Backup Agent: Zipping file \"/home/anna/Documents/a & b.txt\"..."),
                 QStringLiteral("Orvan Backup Agent: Uploading backup to server... (42%)") }) {
            view.SetHint(hint);
            // The tooltip must equal the hint to the letter, including the quotes and the & in the
            // file name.
            EXPECT_EQ(module.TrayIcon->toolTip(), hint);
        }
    }
    // The old handler comes back before the pointer is cleared; the other way round, a message in
    // between would go through a null pointer.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    for (const QString& message : messages)
        ADD_FAILURE() << "unexpected message: " << message.toStdString();
}

TEST(LogViewer, TheLogGoesToTheDesktopByItsFullPath)
{
    struct Case
    {
        const char* why;
        QString fileName; // relative to the current folder unless absolute
        bool desktopTakesIt;
    };
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const std::vector<Case> cases {
        { "a full path with a blank", folder.filePath(QStringLiteral("Orvan Backup.log")), true },
        { "a name in the current folder", QStringLiteral("OrvanBackup.log"), true },
        { "the desktop refuses it", QStringLiteral("OrvanBackup.log"), false },
    };
    for (const Case& c : cases) {
        // A new launcher for each case, so the count of exactly one call below covers this case
        // alone.
        RecordingLauncher launcher;
        launcher.openUrlAnswer = c.desktopTakesIt;
        const TLxLogFile log(c.fileName, true);

        EXPECT_EQ(log.OpenLogInViewer(), c.desktopTakesIt) << c.why;

        // absoluteFilePath leaves a full path as it is and puts the folder in front of a bare
        // name, so one expression gives the expected path for both kinds.
        const QString fullPath = QDir(folder.path()).absoluteFilePath(c.fileName);
        ASSERT_EQ(launcher.calls().size(), 1u) << c.why;
        EXPECT_EQ(launcher.calls()[0].kind, RecordingLauncher::Kind::OpenUrl) << c.why;
        EXPECT_EQ(launcher.calls()[0].url, QUrl::fromLocalFile(fullPath)) << c.why;
    }
    // Leaves the folder before QTemporaryDir deletes it at the end of the test; later tests would
    // otherwise run in a folder that is gone.
    QDir::setCurrent(previous);
}

} // namespace

#include "AgentViewsTest.moc"
