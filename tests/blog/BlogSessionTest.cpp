#include "blog/LxBlogCommentList.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogSettings.h"
#include "blog/LxBlogTime.h"
#include "tests/blog/BlogTestSupport.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"
#include "tests/support/TraceCapture.h"

#include <QCoreApplication>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

// How the blog shares the session: the server's clock, and the busy span of each operation with its command lock.

namespace {

using blogtest::BlogServerTest;
using blogtest::kNow;

constexpr TDateTime kHour = 1.0 / 24;

TEST_F(BlogServerTest, ServerTime)
{
    struct Case : NamedCase
    {
        QJsonObject config;
        bool calculated;
        qint64 deltaSeconds;
        QStringList traces;
    };
    const std::vector<Case> cases {
        { { "one hour behind" }, QJsonObject { { QStringLiteral("server_time"), QStringLiteral("2024-03-05 13:07") } },
            true, 3600, {} },
        { { "a day ahead" }, QJsonObject { { QStringLiteral("server_time"), QStringLiteral("2024-03-06 14:07") } },
            true, -86400, {} },
        { { "four numbers leave the delta 0" },
            testsupport::replyRules(
                { testsupport::replyRule(QStringLiteral("SITE SYSTIM"), QStringLiteral("200 124 2 5 14")) }),
            true, 0, { QStringLiteral("Failed to calculate server time delata") } },
        { { "a failed command" },
            testsupport::replyRules(
                { testsupport::replyRule(QStringLiteral("SITE SYSTIM"), QStringLiteral("500 Unknown")) }),
            false, 0,
            { QStringLiteral("SITE command SYSTIM failed."),
                QStringLiteral("Could not calculate server time delta.") } },
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c);
        ASSERT_NO_FATAL_FAILURE(setConfig(c.config));
        testsupport::TraceCapture traces;
        const TLxBlogTime time(lxBlog->Blog());
        EXPECT_EQ(traces.lines(), c.traces);
        EXPECT_EQ(blog::unixSeconds(25569 + time.Delta()), c.deltaSeconds);
        EXPECT_EQ(blog::unixSeconds(time.LocalToServer(kNow)), blog::unixSeconds(kNow) - c.deltaSeconds);
        EXPECT_EQ(blog::unixSeconds(time.ServerToLocal(kNow)), blog::unixSeconds(kNow) + c.deltaSeconds);
    }
    EXPECT_EQ(commands().filter(QStringLiteral("SYSTIM")).size(), int(cases.size()));

    // The blog's own clock: a new entry carries server time, and shows the local one.
    ASSERT_NO_FATAL_FAILURE(
        setConfig(QJsonObject { { QStringLiteral("server_time"), QStringLiteral("2024-03-05 13:07") } }));
    ASSERT_TRUE(BlogTime->CalcServerTimeDelta());
    const TLxBlogEntry entry(lxBlog->Blog(), nullptr);
    EXPECT_EQ(blog::unixSeconds(entry.Created), blog::unixSeconds(kNow - kHour));
    EXPECT_EQ(blog::unixSeconds(entry.LocalModified()), blog::unixSeconds(kNow));

    // A failed command leaves the delta as it was.
    ASSERT_NO_FATAL_FAILURE(setConfig(
        testsupport::replyRules({ testsupport::replyRule(QStringLiteral("SITE SYSTIM"), QStringLiteral("421 Bye")) })));
    EXPECT_FALSE(BlogTime->CalcServerTimeDelta());
    EXPECT_EQ(blog::unixSeconds(25569 + BlogTime->Delta()), 3600);
}

// Holds CommandLock on a thread of its own, as a worker's transfer does, while it lives.
class ForeignLockHolder
{
public:
    explicit ForeignLockHolder(std::recursive_mutex& Lock)
        : m_thread([this, &Lock] {
            const std::lock_guard held(Lock);
            m_taken.set_value();
            m_release.get_future().wait();
        })
    {
        m_taken.get_future().wait();
    }
    ~ForeignLockHolder()
    {
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_taken;
    std::promise<void> m_release;
    std::thread m_thread;
};

TEST_F(BlogServerTest, EachOperationIsOneBusySpanWithEveryCommandUnderTheLock)
{
    writeBlogFile(QStringLiteral(".blogIndex"), QByteArray("1|2|1|E\r\n"));
    writeBlogFile(QStringLiteral("E/bodyText.txt"), QByteArray("x\r\n"));
    writeBlogFile(QStringLiteral("E/comments.txt"), QByteArray("1|a|b|c\r\n"));
    ASSERT_NO_FATAL_FAILURE(start());
    // Every command as it goes out: whether both flags are set and another thread finds the lock taken.
    QStringList states;
    core.ftp().OnCommand = [&](platform::ftp::FtpClient&, QString& Command) {
        const bool locked = std::async(std::launch::async, [&] {
            const bool free = core.CommandLock.try_lock();
            if (free)
                core.CommandLock.unlock();
            return !free;
        }).get();
        states.append(QStringLiteral("%1 %2 %3 %4")
                          .arg(Command.section(QLatin1Char(' '), 0, 0))
                          .arg(int(core.FIsTransferring))
                          .arg(int(core.files.ActionsLocked))
                          .arg(int(locked)));
    };
    TLxBlogEntryList& entries = lxBlog->Entries();
    auto entry = entryIn(QByteArray("E"));
    struct Operation : NamedCase
    {
        std::function<bool()> run;
        bool succeeds;
    };
    const std::vector<Operation> operations {
        { { "list load" }, [&] { return entries.Load(); }, true },
        { { "entry load" }, [&] { return entry->Load(); }, true },
        { { "comments load" }, [&] { return entry->Comments.Load(); }, true },
        { { "comments save" }, [&] { return entry->Comments.Save(); }, true },
        { { "entry save" }, [&] { return entry->Save(); }, true },
        { { "index save" }, [&] { return entries.SaveBlogIndex(); }, true },
        { { "settings load" },
            [&] {
                lxBlog->Settings().Load();
                return true;
            },
            true },
        { { "server time" }, [&] { return BlogTime->CalcServerTimeDelta(); }, true },
        { { "thumbnails" }, [&] { return entry->Pictures.LoadThumbnails(); }, true },
        { { "a failed load" }, [&] { return entryIn(QByteArray("Missing"))->Load(); }, false },
    };
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation);
        busyEvents.clear();
        states.clear();
        EXPECT_EQ(operation.run(), operation.succeeds);
        EXPECT_EQ(busyEvents, (QStringList { QStringLiteral("1 1"), QStringLiteral("0 0") }));
        EXPECT_FALSE(states.isEmpty());
        for (const QString& state : std::as_const(states))
            EXPECT_TRUE(state.endsWith(QLatin1String(" 1 1 1"))) << state.toStdString();
    }

    // The flags are put back as they were, also after an exception inside the span.
    core.files.ActionsLocked = true;
    busyEvents.clear();
    entries.OnChange = [] { throw std::runtime_error("the view failed"); };
    EXPECT_THROW(entries.Load(), std::runtime_error);
    EXPECT_EQ(busyEvents, (QStringList { QStringLiteral("1 1"), QStringLiteral("0 1") }));
    EXPECT_FALSE(core.FIsTransferring);
    EXPECT_TRUE(core.files.ActionsLocked);
    entries.OnChange = nullptr;

    // While a worker's transfer holds the lock, the blog sends nothing and fails.
    core.ftp().OnCommand = nullptr;
    commands();
    {
        const ForeignLockHolder holder(core.CommandLock);
        EXPECT_FALSE(entries.Load());
        EXPECT_FALSE(entry->Comments.Save());
    }
    EXPECT_EQ(commands(), QStringList());
    EXPECT_TRUE(entries.Load());
}

// A keep-alive job that holds the connection when an operation starts: the operation waits for it instead of failing
// on the taken lock, and does not put the job's claim back once the job has let go (the flag would then stay set, and
// the keep-alive and the file list would stay off for good).
TEST_F(BlogServerTest, AnOperationWaitsForAKeepAliveJobAndLeavesItsClaimAlone)
{
    writeBlogFile(QStringLiteral(".blogIndex"), QByteArray("1|2|1|E\r\n"));
    writeBlogFile(QStringLiteral("E/bodyText.txt"), QByteArray("x\r\n"));
    ASSERT_NO_FATAL_FAILURE(start());
    std::promise<void> claimed;
    // Set on the main thread, which serves events only once the operation waits for the job.
    auto operationWaits = std::make_shared<std::promise<void>>();
    core.FIsTransferring = true;
    // As the job does: its command under the lock, then the flag given back, then a call to the main thread.
    std::thread job([&] {
        {
            const std::lock_guard held(core.CommandLock);
            claimed.set_value();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [operationWaits] { operationWaits->set_value(); }, Qt::QueuedConnection);
            operationWaits->get_future().wait_for(std::chrono::seconds(15));
        }
        core.FIsTransferring = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    claimed.get_future().wait();
    const bool loaded = lxBlog->Entries().Load();
    job.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(lxBlog->Entries().Count(), 1);
    EXPECT_FALSE(core.FIsTransferring);
}

} // namespace
