#include "session/Session.h"
#include "session/LxFtpClient.h"
#include "session/LxFtpUtils.h"
#include "session/LxTransfer.h"
#include "tests/support/FakeSessionWindow.h"
#include "tests/support/RelayedService.h"
#include "tests/support/SessionTestHelpers.h"
#include "tests/support/TestPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

// The session object's command lock against the service emulator: which thread waits for it, and that nobody asks
// the user or waits for another thread while holding it.

using testsupport::processEventsUntil;

namespace {

const QString kHome = QStringLiteral("/users/alice");

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_unique<testsupport::RelayedService>();
        ASSERT_TRUE(service->start()) << service->errorString().toStdString();
        testsupport::LoadStartState(core, kHome);
        service->configure(core.ftp());
        core.session.SessionState = 2;
        ASSERT_TRUE(core.ftp().Connect());
        mark = lines().size();
    }

    QStringList lines() const { return service->server().commandLines(); }
    QStringList newLines() const { return lines().mid(mark); }

    testsupport::FakeSessionWindow window;
    session::Session core { window };
    std::unique_ptr<testsupport::RelayedService> service;
    qsizetype mark = 0;
};

// Holds CommandLock on a thread of its own, as a worker's transfer does, until release().
class ForeignHolder
{
public:
    explicit ForeignHolder(std::recursive_mutex& Lock)
        : m_thread([this, &Lock] {
            const std::lock_guard held(Lock);
            m_taken.set_value();
            m_release.get_future().wait();
        })
    {
        m_taken.get_future().wait();
    }
    ~ForeignHolder() { release(); }

    void release()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_taken;
    std::promise<void> m_release;
    std::thread m_thread;
};

// A user's action waits for a lock that a keep-alive holds for a moment; one held for longer is told once as a busy
// connection, the action's later commands are refused at once and silently, and nothing outside an action waits.
TEST_F(SessionTest, AUserActionWaitsBrieflyForTheLockAndTellsABusyConnectionOnce)
{
    {
        ForeignHolder holder(core.CommandLock);
        QTimer::singleShot(300, [&] { holder.release(); });
        const session::Session::UserAction action(core);
        QString reply;
        EXPECT_EQ(SendSiteCommand(core, core.ftp(), QStringLiteral("GETPERMS"), QString(), reply), 200);
        EXPECT_FALSE(action.Refused());
        EXPECT_TRUE(window.dialogs.calls().empty());
    }
    mark = lines().size();

    ForeignHolder holder(core.CommandLock);
    window.dialogs.answer(foundation::mrOk);
    {
        const session::Session::UserAction action(core);
        QElapsedTimer waited;
        waited.start();
        EXPECT_FALSE(DeleteRemoteFile(core, kHome + QStringLiteral("/a.txt"), false));
        EXPECT_GE(waited.elapsed(), session::Session::kUserCommandWaitMs);
        EXPECT_TRUE(action.Refused());
        waited.restart();
        QString reply;
        EXPECT_EQ(SendSiteCommand(core, core.ftp(), QStringLiteral("GETPERMS"), QString(), reply), 0);
        EXPECT_TRUE(core.CommandRefused());
        EXPECT_LT(waited.elapsed(), session::Session::kUserCommandWaitMs);
    }
    ASSERT_EQ(window.dialogs.calls().size(), 1u) << "neither the delete's own box nor a second busy one";
    EXPECT_EQ(window.dialogs.calls()[0].text, session::Session::ConnectionBusyText());

    QElapsedTimer outside;
    outside.start();
    EXPECT_FALSE(core.LockCommand().owns_lock());
    EXPECT_FALSE(core.CommandRefused());
    EXPECT_LT(outside.elapsed(), 500);
    EXPECT_EQ(window.dialogs.calls().size(), 1u);
    EXPECT_EQ(newLines(), QStringList());
}

// A worker's transfer may hold the lock for minutes: a command from the main thread meanwhile must neither wait
// (the window would freeze) nor send anything; it answers as for a closed connection.
TEST_F(SessionTest, MainThreadCommandsFindAHeldLockBusyAndSendNothing)
{
    struct Case
    {
        const char* why;
        std::function<bool(session::Session&)> refused;
    };
    const std::vector<Case> cases {
        { "SendSiteCommand",
            [](session::Session& s) {
                QString reply = QStringLiteral("kept");
                return SendSiteCommand(s, s.ftp(), QStringLiteral("GETPERMS"), QString(), reply) == 0
                    && reply == QStringLiteral("kept");
            } },
        { "the session's SITE call",
            [](session::Session& s) {
                QString reply;
                return s.SiteCommand(QStringLiteral("GETPERMS"), QString(), reply) == 0;
            } },
        { "free space",
            [](session::Session& s) {
                qint64 freeKB = 5;
                return !s.GetFreeSpace(freeKB) && freeKB == -1000;
            } },
        { "folder size",
            [](session::Session& s) {
                qint64 size = 5;
                return !s.GetDirSize(kHome, size) && size == -1;
            } },
        { "store size", [](session::Session& s) { return !s.AnnounceStoreSize(QStringLiteral("a.txt"), 10); } },
        { "crypto port",
            [](session::Session& s) { return GetCryptoClientPort(s, s.ftp(), QStringLiteral("STARTIMAP")) == -1; } },
        { "rename",
            [](session::Session& s) {
                return !RenameRemoteFile(s, kHome + QStringLiteral("/a.txt"), kHome + QStringLiteral("/b.txt"));
            } },
        { "make folder", [](session::Session& s) { return !MakeHomeFolder(s, s.ftp(), QStringLiteral("New")); } },
        { "silent delete",
            [](session::Session& s) { return !DeleteRemoteFile(s, kHome + QStringLiteral("/a.txt"), true); } },
    };
    ForeignHolder holder(core.CommandLock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(c.refused(core));
    }
    EXPECT_EQ(newLines(), QStringList());
    EXPECT_TRUE(window.aliveTimer);

    holder.release();
    QString reply;
    EXPECT_EQ(SendSiteCommand(core, core.ftp(), QStringLiteral("GETPERMS"), QString(), reply), 200);
    EXPECT_EQ(newLines(), QStringList { QStringLiteral("SITE GETPERMS") });
}

// The main thread reconnects a dropped main connection for an upload and, when that fails, asks the user; a worker
// sends a SITE command while the question is open. The question comes without the lock, so the worker's command
// goes out at once, alone on the wire between the window's reconnect and the upload's own commands.
TEST_F(SessionTest, AWorkerCommandGoesOutWhileTheMainThreadAsksAfterAFailedReconnect)
{
    QTemporaryDir local;
    QFile file(local.filePath(QStringLiteral("doc.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2000, 'd'));
    file.close();

    TLxTransfer engine(core, core.ftp());
    core.ftp().Quit();
    ASSERT_TRUE(service->server().setConfig(
        QJsonObject { { QStringLiteral("refuse_login"), QJsonObject { { QStringLiteral("code"), 530 } } } }));
    mark = lines().size();

    std::thread worker;
    std::atomic<bool> workerDone { false };
    int workerCode = -1;
    bool workerFinishedDuringQuestion = false;
    window.onConnectionLost = [&] {
        // The window's question, answered "reconnect", and its reconnect.
        window.dialogs.answer(foundation::mrYes);
        window.Dialogs().messageDialog(nullptr, QStringLiteral("Reconnect?"), foundation::MsgDlgType::Confirmation,
            { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }, QString(), QString());
        ASSERT_TRUE(service->server().setConfig({}));
        // The refused login left the control connection open: the window's road starts afresh.
        QuitIfConnected(core.ftp());
        ProtectedConnect(core);
        // Another user of the session sends a command while the window still shows a message.
        worker = std::thread([&] {
            QString reply;
            workerCode = core.SiteCommand(QStringLiteral("GETPERMS"), QString(), reply);
            workerDone = true;
        });
        workerFinishedDuringQuestion = processEventsUntil([&] { return workerDone.load(); }, std::chrono::seconds(10));
    };

    bool cancelled = true;
    const bool uploaded = engine.UploadFile(QStringLiteral("doc.txt"), local.path(), kHome, cancelled);
    worker.join();

    EXPECT_TRUE(workerFinishedDuringQuestion);
    EXPECT_EQ(workerCode, 200);
    EXPECT_TRUE(uploaded);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(window.events.count(QStringLiteral("ConnectionLost")), 1);
    // The refused login, the window's reconnect, the worker's command, then the upload's own commands.
    EXPECT_EQ(newLines(),
        (QStringList { QStringLiteral("USER alice"), QStringLiteral("PASS ***"), QStringLiteral("QUIT"),
            QStringLiteral("USER alice"), QStringLiteral("PASS ***"), QStringLiteral("TYPE I"),
            QStringLiteral("TYPE I"), QStringLiteral("CWD /users/alice"), QStringLiteral("SITE GETPERMS"),
            QStringLiteral("SIZE /users/alice/doc.txt"), QStringLiteral("SITE getsp"),
            QStringLiteral("SITE SETSTORESIZE size=2000 fname=doc.txt"), QStringLiteral("PASV"),
            QStringLiteral("STOR /users/alice/doc.txt") }));
    EXPECT_EQ(QFile(service->server().homePath() + QStringLiteral("/doc.txt")).size(), 2000);
}

// A single download on the main connection holds the lock on the engine's worker for the whole call: a SITE command
// of the main thread meanwhile comes back at once as busy, and nothing comes between the RETR and its reply.
TEST_F(SessionTest, ATransferOnTheMainConnectionKeepsMainThreadCommandsOffTheWire)
{
    const int size = 192 * 1024;
    QFile served(service->server().homePath() + QStringLiteral("/big.bin"));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly));
    served.write(QByteArray(size, 'b'));
    served.close();
    ASSERT_TRUE(service->server().setConfig(QJsonObject { { QStringLiteral("throttle_bps"), 65536 } }));
    QTemporaryDir local;
    TLxTransfer engine(core, core.ftp());

    bool lockHeld = false;
    int busyCode = -1;
    qint64 busyMs = -1;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (engine.Snapshot().BytesDone <= 0)
            return;
        probe.stop();
        lockHeld = !core.CommandLock.try_lock();
        if (!lockHeld)
            core.CommandLock.unlock();
        QElapsedTimer elapsed;
        elapsed.start();
        QString reply;
        busyCode = SendSiteCommand(core, core.ftp(), QStringLiteral("GETPERMS"), QString(), reply);
        busyMs = elapsed.elapsed();
    });
    probe.start();
    EXPECT_FALSE(engine.OpenFile(QStringLiteral("big.bin"), QStringLiteral("big.bin"), kHome, local.path()));

    EXPECT_TRUE(lockHeld);
    EXPECT_EQ(busyCode, 0);
    EXPECT_GE(busyMs, 0);
    EXPECT_LT(busyMs, 1000);
    EXPECT_EQ(QFile(local.filePath(QStringLiteral("big.bin"))).size(), size);
    EXPECT_TRUE(newLines().filter(QStringLiteral("SITE GETPERMS")).isEmpty());
    EXPECT_EQ(newLines().constLast(), QStringLiteral("RETR /users/alice/big.bin"));
}

} // namespace
