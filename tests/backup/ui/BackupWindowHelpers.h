#pragma once

#include "backup/LxTasks.h"
#include "foundation/FormatSettings.h"
#include "platform/tasks/TaskStore.h"
#include "tests/backup/BackupRunFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

// The backup windows' tests: the run fixture with fixed number formats and an empty task store.
class BackupWindowFixture : public BackupRunFixture
{
protected:
    void SetUp() override
    {
        BackupRunFixture::SetUp();
        FormatSettings::setCurrent(FormatSettings::invariant());
        QDir(TaskStoreFolder()).removeRecursively();
    }
    void TearDown() override
    {
        FormatSettings::setCurrent(m_formats);
        BackupRunFixture::TearDown();
    }

private:
    FormatSettings m_formats = FormatSettings::current();
};

inline void saveScreenshot(QWidget& window, const char* name)
{
    const QString shots = QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER);
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name)));
}

// Once a modal window of class T is up (a dialog that a handler under test opened), runs Act on it; Act must close
// it. Gives up, failing the test, after 30 s, and closes a dialog still open 30 s after Act, so that a dialog
// that refused to close (a check that failed, an unexpected question) fails the test instead of holding it.
template <class T> void whenModal(std::function<void(T&)> Act)
{
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, Act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            Act(*dialog);
            QTimer::singleShot(30000, dialog, [dialog] {
                if (!dialog->isVisible())
                    return;
                ADD_FAILURE() << "the " << T::staticMetaObject.className() << " stayed open";
                dialog->close();
            });
        } else if (started->hasExpired(30000)) {
            poll->deleteLater();
            poll->stop();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " came up";
        }
    });
    poll->start(10);
}

// The task runner is never started by these tests: saving a task records the wish.
inline TLxTaskScheduleBase::StartRunner noRunner()
{
    return [](const QString&, const QString&) { return true; };
}

inline std::optional<platform::tasks::WorkItem> storedTask(const QString& name)
{
    return platform::tasks::TaskStore(TaskStoreFolder()).load(name).item;
}

inline QStringList storedTaskNames()
{
    QStringList names;
    for (const platform::tasks::WorkItem& item : platform::tasks::TaskStore(TaskStoreFolder()).list().items)
        names << item.name;
    return names;
}

} // namespace testsupport
