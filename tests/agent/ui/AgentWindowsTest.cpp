/*
 * Runs the backup agent inside the test process and checks what its user gets to see: the offer of
 * the default job, the usage message, the desktop notifications and the interface language. Each
 * test prepares files or services first, calls runProgram, which returns the agent's exit code,
 * and then looks at the stored job, the tasks or the notifications. A modal window blocks that
 * call, so its OnModal must exist beforehand; it works from a timer that fires inside the window's
 * own event loop. Tests that want no real window use a ScriptedDialogService instead.
 */
#include "agent/ui/LxBackupAgent.h"
#include "agent/ui/LxBackupConfirmStandardJobDlg.h"
#include "backup/LxBackupDataClasses.h"
#include "foundation/ui/MessageDialog.h"
#include "foundation/ui/QtDialogService.h"
#include "tests/agent/AgentFixture.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScriptedDialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::FakeNotificationService;
using testsupport::PrivateSessionBus;
using testsupport::ScriptedDialogService;

// The fatal assertions need a function returning void and leave only this helper, so a screenshot
// that fails marks the test as failed but the caller still goes on to close its window.
void saveScreenshot(QWidget& window, const char* name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
}

// Acts once on the first modal window of type T that shows while the agent runs.
template <class T> class OnModal
{
public:
    // The handler has to close the window, or the agent's call never returns.
    explicit OnModal(std::function<void(T&)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        // The lambda keeps a bare this. That holds because the timer is a member, so the
        // connection ends with the object, and because a QTimer member makes the class impossible
        // to copy.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            // Stopped before the handler runs, so that events processed inside it cannot start it
            // a second time on the same window.
            m_timer.stop();
            ++m_count;
            m_act(*window);
        });
        m_timer.start();
    }

    // Tests expect 1 here; 0 means the window never appeared and none of the handler's
    // expectations were checked.
    int count() const { return m_count; }

private:
    std::function<void(T&)> m_act;
    QTimer m_timer;
    int m_count = 0;
};

class AgentWindowsTest : public testsupport::AgentFixture
{
protected:
    int runProgram(const QStringList& arguments)
    {
        // The program's name goes first, as in argv, so callers pass only what a user would type
        // after it.
        return agent::BackupAgentProgram(QStringList { QStringLiteral("OrvanBackupAgent") } + arguments, options());
    }
};

// Only OK with the tick set creates the job. Closing the window counts as a refusal even though
// the box is still ticked, and a refusal is no error: the exit code is 0 in all three cases.
TEST_F(AgentWindowsTest, TheDefaultJobIsOfferedInItsDialog)
{
    struct Case : NamedCase
    {
        bool untick;
        bool close; // the window's close instead of OK
        bool created;
    };
    const std::vector<Case> cases {
        { { "OK with the tick" }, false, false, true },
        { { "OK without the tick" }, true, false, false },
        { { "the window closed" }, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a stored job and two tasks behind, which would break the later
        // cases that expect none.
        removeAgentFiles();
        OnModal<TDlgConfirmStandardJob> offer([&](TDlgConfirmStandardJob& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Orvan Default Backup Job"));
            EXPECT_EQ(dialog.GbCreateJob->title(), QStringLiteral("Information"));
            EXPECT_EQ(
                dialog.LblStandardBackupJob->text(), QStringLiteral("Do you want to create a default backup job?"));
            EXPECT_EQ(dialog.LblInfoText->text(),
                QStringLiteral("If the default job is created you will get a folder on your desktop that is backed "
                               "up every day at 12:00 noon."));
            EXPECT_EQ(dialog.CbCreateJob->text(), QStringLiteral("Create default backup job"));
            EXPECT_TRUE(dialog.CbCreateJob->isChecked());
            EXPECT_FALSE(dialog.ImgBackupClock->pixmap().isNull());
            EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1) << "no Cancel";
            EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
            // One picture is enough; the first case takes it while the dialog is still untouched.
            if (&c == &cases.front())
                saveScreenshot(dialog, "backup-agent-default-job.png");
            if (c.untick)
                dialog.CbCreateJob->setChecked(false);
            if (c.close)
                dialog.close();
            else
                QTest::mouseClick(dialog.BtnOK, Qt::LeftButton);
        });

        EXPECT_EQ(runProgram({ QStringLiteral("CREATEDEFAULTJOB") }), 0);

        // Without this, a dialog that never showed would pass unnoticed in the two cases that
        // create nothing.
        EXPECT_EQ(offer.count(), 1);
        EXPECT_EQ(storedJob(QStringLiteral("Default Orvan Backup Job")).found, c.created);
        // A created job brings two tasks with it, a refused one none.
        EXPECT_EQ(tasks().items.size(), c.created ? 2 : 0);
        EXPECT_EQ(runnerStarts.isEmpty(), !c.created);
    }
}

TEST_F(AgentWindowsTest, TheUsageIsAnInformationMessage)
{
    // The real dialog service replaces the current one for this run, so that the message becomes a
    // window OnModal can find.
    foundation::QtDialogService dialogs;
    foundation::DialogService* previous = foundation::DialogService::instance();
    foundation::DialogService::setInstance(&dialogs);
    OnModal<foundation::MessageDialog> usage([](foundation::MessageDialog& message) {
        EXPECT_TRUE(message.text().startsWith(QStringLiteral("Usage: OrvanBackupAgent <Name> <Type>\n")))
            << message.text().toStdString();
        EXPECT_TRUE(message.text().contains(
            QStringLiteral("will create an incremental backup of your backup job 'MyBackup'.")));
        EXPECT_EQ(message.icon(), QMessageBox::Information);
        saveScreenshot(message, "backup-agent-usage.png");
        message.setModalResult(foundation::mrOk);
    });

    // Three arguments are one more than the usage allows, so the agent explains itself and returns
    // 1.
    EXPECT_EQ(runProgram({ QStringLiteral("My Job"), QStringLiteral("FULL"), QStringLiteral("now") }), 1);

    // The installed service lives on this test's stack and must be taken out before it is
    // destroyed. The checks above are all EXPECT, which do not return early, so this line is
    // reached even when they fail.
    foundation::DialogService::setInstance(previous);
    EXPECT_EQ(usage.count(), 1);
}

TEST_F(AgentWindowsTest, ARunShowsItsAlertsOnTheDesktop)
{
    // The order counts: the bus must be running before the fake service can connect to its
    // address, and both must be there before the agent sends anything.
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
    FakeNotificationService service(bus.address());
    ASSERT_TRUE(service.isValid());
    startServer();
    addJob();
    const QString version = withObjects([] { return GetVersionText(); });
    ScriptedDialogService dialogs;

    EXPECT_EQ(runProgram({ QStringLiteral("My Job"), QStringLiteral("Full") }), 0);

    const std::vector<FakeNotificationService::Notification> shown = service.notifications();
    // Guards front() and back() below. The run may send more in between, so only the first and the
    // last notification are compared.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front().summary, QStringLiteral("Orvan Backup Agent ") + version);
    EXPECT_EQ(shown.front().body, QStringLiteral("Running backup job My Job"));
    EXPECT_EQ(shown.front().expireTimeout, 6000);
    EXPECT_EQ(shown.back().summary, QStringLiteral("Orvan Backup Agent"));
    EXPECT_EQ(shown.back().body, QStringLiteral("Backup job \"My Job\" completed successfully"));
    EXPECT_EQ(shown.back().expireTimeout, 6000);
    // The agent's run is recorded as a scheduled one, and exactly one archive reaches the server.
    EXPECT_GT(storedJob().lastScheduled, 0);
    EXPECT_EQ(remoteFiles().size(), 1);
    EXPECT_TRUE(dialogs.calls().empty());
}

// The run starts in an empty temporary folder, so a lookup relative to the current folder would
// find neither the settings nor the Swedish texts.
TEST_F(AgentWindowsTest, TheLanguageIsTheOneBesideTheProgramWhateverTheCurrentFolder)
{
    m_program.write("data/Orvan.ini", "[configuration]\nlanguage=sv\n");
    ASSERT_TRUE(QDir().mkpath(m_program.filePath("data/locale")));
    // The folder macro is joined to the literal as it stands, so it must end in a slash.
    // QFile::copy does not overwrite and fails if the target exists.
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(ORVAN_TEST_PROGRAM_FOLDER "data/locale/sv.qm"), m_program.filePath("data/locale/sv.qm")));
    const QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    ScriptedDialogService dialogs;
    dialogs.answer(foundation::mrOk);

    EXPECT_EQ(runProgram({}), 1);

    // Restored before the temporary folder is deleted at the end of the test; later tests would
    // otherwise run in a folder that is gone.
    QDir::setCurrent(previous);
    EXPECT_EQ(QCoreApplication::translate("", "&Yes"), QStringLiteral("&Ja"));
}

} // namespace
