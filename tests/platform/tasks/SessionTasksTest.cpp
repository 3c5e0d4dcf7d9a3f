#include "platform/tasks/TaskRunner.h"

#include "tests/support/EventWait.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestClock.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

using namespace platform::tasks;
using platform::logind::LoginSessions;
using testsupport::FakeLogind;
using testsupport::flushPostedEvents;
using testsupport::PrivateSessionBus;
using testsupport::processEventsUntil;

namespace {

constexpr uint userId = 1000;
constexpr uint otherUserId = 1001;

// Records the tasks started; each ends with the next round of events.
class RecordingStarter : public ProcessStarter
{
public:
    explicit RecordingStarter(std::shared_ptr<std::vector<QString>> starts)
        : m_starts(std::move(starts))
    {
    }

    Started start(const QString&, const QStringList& arguments, const QString&, Finished finished) override
    {
        m_starts->push_back(arguments.value(0));
        QTimer::singleShot(0, &m_context, [finished] { finished(0); });
        return { qint64(1000 + m_starts->size()), QString() };
    }
    void stop(qint64) override { }

private:
    std::shared_ptr<std::vector<QString>> m_starts;
    QObject m_context; // no end is told once the starter is gone
};

TaskTrigger trigger(TriggerType type)
{
    TaskTrigger t;
    t.beginYear = 2027;
    t.beginMonth = 1;
    t.beginDay = 1;
    t.startHour = 12;
    t.triggerType = quint32(type);
    t.typeWord0 = 1;
    return t;
}

// The task's one argument is its name, so that the recorded starts tell the tasks apart.
WorkItem task(const QString& name, TriggerType type, quint32 flags = 0)
{
    WorkItem item;
    item.name = name;
    item.application = QStringLiteral("/opt/orvan/OrvanBackupAgent");
    item.parameters = name;
    item.flags = flags;
    item.triggers = { trigger(type) };
    return item;
}

QDateTime on(int day, int hour, int minute)
{
    return QDateTime(QDate(2027, 1, day), QTime(hour, minute));
}

} // namespace

class SessionTasksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.start()) << m_bus.errorString().toStdString();
        m_logind = std::make_unique<FakeLogind>(m_bus.address());
        ASSERT_TRUE(m_logind->isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        setBootId("boot-1");
    }

    void TearDown() override
    {
        m_runner.reset();
        for (const QString& name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("tasks")); }

    void setBootId(const QByteArray& id)
    {
        QFile file(m_dir.filePath(QStringLiteral("boot_id")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(id + '\n');
    }

    // A runner, as if started now in the session `startingSession`, on the given bus; the one before ends first.
    TaskRunner& startRunner(const QString& busAddress = {}, const QString& startingSession = QStringLiteral("1"))
    {
        m_runner.reset();
        const QString name = QStringLiteral("runner-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_connections.append(name);
        auto sessions = std::make_unique<LoginSessions>(
            QDBusConnection::connectToBus(busAddress.isEmpty() ? m_bus.address() : busAddress, name), userId,
            startingSession);
        auto events = std::make_unique<SessionEvents>(std::move(sessions),
            m_dir.filePath(QStringLiteral("tasks.sessions")), m_dir.filePath(QStringLiteral("boot_id")));
        m_runner = std::make_unique<TaskRunner>(
            folder(), m_clock, std::make_unique<RecordingStarter>(m_starts), std::move(events));
        m_runner->start();
        flushPostedEvents();
        return *m_runner;
    }

    void runAt(const QDateTime& at)
    {
        m_clock->setNow(at);
        m_runner->runDueTasks();
        flushPostedEvents();
    }

    std::vector<QString> starts() const { return *m_starts; }
    size_t startCount() const { return m_starts->size(); }

    PrivateSessionBus m_bus;
    std::unique_ptr<FakeLogind> m_logind;
    QTemporaryDir m_dir;
    TaskStore m_store { m_dir.filePath(QStringLiteral("tasks")) };
    std::shared_ptr<testsupport::TestClock> m_clock = std::make_shared<testsupport::TestClock>(on(4, 8, 0));
    std::shared_ptr<std::vector<QString>> m_starts = std::make_shared<std::vector<QString>>();
    std::unique_ptr<TaskRunner> m_runner;
    QStringList m_connections;
};

TEST_F(SessionTasksTest, ALogonTaskRunsOncePerNewSession)
{
    ASSERT_TRUE(m_store.create(task(QStringLiteral("Logon"), TriggerType::AtLogon)));
    // Another user's session and a session of a class other than a user's are no logon of the user.
    m_logind->addSession(QStringLiteral("7"), otherUserId);
    m_logind->addSession(QStringLiteral("c1"), userId, QStringLiteral("background"));
    m_logind->addSession(QStringLiteral("1"), userId);

    startRunner();
    EXPECT_EQ(starts(), std::vector<QString>({ QStringLiteral("Logon") }));
    runAt(on(4, 8, 1));
    EXPECT_EQ(startCount(), 1u);

    // A second login while the runner runs.
    m_logind->addSession(QStringLiteral("2"), userId);
    ASSERT_TRUE(processEventsUntil([&] { return startCount() == 2; }));
    m_logind->addSession(QStringLiteral("8"), otherUserId);
    runAt(on(4, 8, 2));
    EXPECT_EQ(startCount(), 2u);

    // A runner started again in the same boot knows these sessions; a session that came meanwhile is new.
    startRunner();
    EXPECT_EQ(startCount(), 2u);
    m_logind->addSession(QStringLiteral("3"), userId);
    startRunner();
    EXPECT_EQ(startCount(), 3u);
}

TEST_F(SessionTasksTest, ABootTaskRunsOncePerBootId)
{
    ASSERT_TRUE(m_store.create(task(QStringLiteral("Boot"), TriggerType::AtSystemStart)));
    ASSERT_TRUE(m_store.create(task(QStringLiteral("Logon"), TriggerType::AtLogon)));
    m_logind->addSession(QStringLiteral("1"), userId);

    startRunner();
    EXPECT_EQ(starts(), std::vector<QString>({ QStringLiteral("Boot"), QStringLiteral("Logon") }));
    m_logind->addSession(QStringLiteral("2"), userId);
    startRunner();
    EXPECT_EQ(starts().back(), QStringLiteral("Logon"));
    EXPECT_EQ(startCount(), 3u);

    // After a reboot logind counts its sessions from 1 again: the same id is a new session of the new boot.
    setBootId("boot-2");
    m_logind->removeSession(QStringLiteral("2"));
    startRunner();
    EXPECT_EQ(starts(),
        std::vector<QString>({ QStringLiteral("Boot"), QStringLiteral("Logon"), QStringLiteral("Logon"),
            QStringLiteral("Boot"), QStringLiteral("Logon") }));
    startRunner();
    EXPECT_EQ(startCount(), 5u);
}

TEST_F(SessionTasksTest, ATaskForLoggedOnUsersStartsOnlyWhileTheUserHasASession)
{
    ASSERT_TRUE(m_store.create(task(QStringLiteral("OnlyLoggedOn"), TriggerType::Daily, TaskFlag::RunOnlyIfLoggedOn)));
    ASSERT_TRUE(m_store.create(task(QStringLiteral("Always"), TriggerType::Daily)));
    // Sessions that do not count: another user's, a closing one, a background one.
    m_logind->addSession(QStringLiteral("7"), otherUserId);
    m_logind->addSession(QStringLiteral("1"), userId);
    m_logind->setState(QStringLiteral("1"), QStringLiteral("closing"));
    m_logind->addSession(QStringLiteral("c1"), userId, QStringLiteral("background"));

    TaskRunner& runner = startRunner();
    QSignalSpy ended(&runner, &TaskRunner::lastSessionEnded);
    runAt(on(4, 12, 0));
    EXPECT_EQ(starts(), std::vector<QString>({ QStringLiteral("Always") }));

    m_logind->addSession(QStringLiteral("2"), userId);
    ASSERT_TRUE(processEventsUntil([&] { return runner.runningTasks().isEmpty(); }));
    runAt(on(5, 12, 0));
    EXPECT_EQ(starts(),
        std::vector<QString>({ QStringLiteral("Always"), QStringLiteral("Always"), QStringLiteral("OnlyLoggedOn") }));
    // Starting with no session is no end of one.
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(SessionTasksTest, TheRunnerIsToldWhenTheLastSessionEnds)
{
    m_logind->addSession(QStringLiteral("1"), userId);
    m_logind->addSession(QStringLiteral("2"), userId);
    TaskRunner& runner = startRunner();
    QSignalSpy ended(&runner, &TaskRunner::lastSessionEnded);

    m_logind->removeSession(QStringLiteral("2"));
    runAt(on(4, 8, 1));
    EXPECT_EQ(ended.count(), 0);
    // The runner itself keeps its session from going away: logind only marks it closing, and says nothing.
    m_logind->setState(QStringLiteral("1"), QStringLiteral("closing"));
    runAt(on(4, 8, 2));
    EXPECT_EQ(ended.count(), 1);
    runAt(on(4, 8, 3));
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(SessionTasksTest, WithoutLogindTheStartingSessionCounts)
{
    ASSERT_TRUE(m_store.create(task(QStringLiteral("Logon"), TriggerType::AtLogon)));
    ASSERT_TRUE(m_store.create(task(QStringLiteral("OnlyLoggedOn"), TriggerType::Daily, TaskFlag::RunOnlyIfLoggedOn)));
    const QString noBus = PrivateSessionBus::deadAddress(m_dir);
    // logind's name is not on this bus.
    PrivateSessionBus empty;
    ASSERT_TRUE(empty.start());

    for (const QString& address : { noBus, empty.address() }) {
        SCOPED_TRACE(address.toStdString());
        m_starts->clear();
        m_clock->setNow(on(4, 8, 0));
        QFile::remove(m_dir.filePath(QStringLiteral("tasks.sessions")));
        startRunner(address, QStringLiteral("5"));
        runAt(on(4, 12, 0));
        EXPECT_EQ(starts(), std::vector<QString>({ QStringLiteral("Logon"), QStringLiteral("OnlyLoggedOn") }));
        startRunner(address, QStringLiteral("5"));
        EXPECT_EQ(startCount(), 2u);
        startRunner(address, QStringLiteral("6"));
        EXPECT_EQ(startCount(), 3u);
    }
}

TEST_F(SessionTasksTest, AnIdleTaskRunsOnceTheUserHasBeenIdleForItsMinutes)
{
    WorkItem idle = task(QStringLiteral("Idle"), TriggerType::OnIdle);
    idle.idleMinutes = 15;
    ASSERT_TRUE(m_store.create(idle));
    m_logind->addSession(QStringLiteral("1"), userId);
    m_logind->addSession(QStringLiteral("2"), userId);
    // Another user's idle session tells nothing about this user.
    m_logind->addSession(QStringLiteral("7"), otherUserId);
    m_logind->setIdle(QStringLiteral("7"), true, on(4, 9, 0));
    startRunner();

    // Idle in one session while the other is in use is no idle user.
    m_logind->setIdle(QStringLiteral("1"), true, on(4, 9, 0));
    runAt(on(4, 10, 0));
    EXPECT_EQ(startCount(), 0u);

    // Both idle: the later of the two counts.
    m_logind->setIdle(QStringLiteral("2"), true, on(4, 10, 0));
    runAt(on(4, 10, 14));
    EXPECT_EQ(startCount(), 0u);
    runAt(on(4, 10, 15));
    EXPECT_EQ(startCount(), 1u);
    runAt(on(4, 11, 30));
    EXPECT_EQ(startCount(), 1u);

    // The user came back and went away again: a new idle time, a new start.
    m_logind->setIdle(QStringLiteral("2"), false, {});
    runAt(on(4, 12, 0));
    m_logind->setIdle(QStringLiteral("2"), true, on(4, 12, 5));
    runAt(on(4, 12, 19));
    EXPECT_EQ(startCount(), 1u);
    runAt(on(4, 12, 21));
    EXPECT_EQ(starts(), std::vector<QString>({ QStringLiteral("Idle"), QStringLiteral("Idle") }));
}
