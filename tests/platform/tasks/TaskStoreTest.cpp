#include "platform/tasks/TaskStore.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform::tasks;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The permission bits of owner, group and others, without Qt's bits for the current user.
constexpr QFileDevice::Permissions ownerGroupOther = QFileDevice::Permissions(0x7077);

// A task with every field set to a value that tells it apart from its neighbours, and two triggers.
WorkItem fullTask(const QString& name)
{
    WorkItem item;
    item.name = name;
    item.application = QStringLiteral("/opt/orvan/OrvanBackupAgent");
    item.parameters = QStringLiteral("\"My Job\" FULL");
    item.workingDirectory = QStringLiteral("/opt/orvan");
    item.creator = QStringLiteral("user1");
    item.flags = TaskFlag::Interactive | TaskFlag::RunOnlyIfLoggedOn | 0x80000000u;
    item.account = QStringLiteral("  user1 ");
    item.idleMinutes = 65535;
    item.idleDeadlineMinutes = 0;
    TaskTrigger weekly;
    weekly.triggerSize = 48;
    weekly.reserved1 = 1;
    weekly.beginYear = 2026;
    weekly.beginMonth = 12;
    weekly.beginDay = 12;
    weekly.endYear = 2027;
    weekly.endMonth = 6;
    weekly.endDay = 30;
    weekly.startHour = 12;
    weekly.startMinute = 5;
    weekly.minutesDuration = 70000; // above 16 bits: the store keeps all 32
    weekly.minutesInterval = 0xffffffffu;
    weekly.flags = TriggerFlag::HasEndDate | TriggerFlag::KillAtDurationEnd;
    weekly.triggerType = quint32(TriggerType::Weekly);
    weekly.typeWord0 = 1;
    weekly.typeWord1 = DayBit::AllDays;
    weekly.typeWord2 = 0xffff;
    weekly.reserved2 = 7;
    weekly.randomMinutesInterval = 65535;
    TaskTrigger odd = weekly;
    odd.triggerType = 42; // a type the scheduler does not know is kept as it is
    odd.triggerSize = 0;
    item.triggers = { weekly, odd };
    item.runState.lastStart = QDateTime(QDate(2026, 12, 1), QTime(12, 0, 0, 250), Qt::UTC);
    item.runState.lastExitCode = 143;
    item.runState.processId = 4242;
    return item;
}

} // namespace

class TaskStoreTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.filePath(QStringLiteral("data/tasks")); }

    QTemporaryDir m_dir;
    TaskStore m_store { m_dir.filePath(QStringLiteral("data/tasks/")) };
};

TEST_F(TaskStoreTest, KeepsEveryFieldExactly)
{
    const WorkItem item = fullTask(QStringLiteral("Orvan Backup - user1 - Docs.Full.job"));
    ASSERT_TRUE(m_store.create(item));

    const LoadedWorkItem loaded = m_store.load(item.name);
    ASSERT_TRUE(loaded.item) << loaded.error.toStdString();
    EXPECT_EQ(*loaded.item, item);

    // Saving what was read writes the same bytes again.
    const std::optional<QByteArray> bytes = readFile(m_store.filePath(item.name));
    ASSERT_TRUE(m_store.save(*loaded.item));
    EXPECT_EQ(readFile(m_store.filePath(item.name)), bytes);

    EXPECT_EQ(QFile::permissions(folder()) & ownerGroupOther,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(QFile::permissions(m_store.filePath(item.name)) & ownerGroupOther,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(TaskStoreTest, NamesAreFileNamesAsGiven)
{
    const QStringList names = { QStringLiteral("Orvan Backup - user1 - Docs.Full.job"),
        QStringLiteral("Orvan Backup - user1 - Docs.Incremental") };
    for (const QString& name : names)
        ASSERT_TRUE(m_store.create(fullTask(name)));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), names);
    EXPECT_TRUE(m_store.exists(names.at(1)));
    EXPECT_FALSE(m_store.exists(names.at(1) + QStringLiteral(".job")));

    for (const QString& bad : { QStringLiteral("a/b"), QStringLiteral("../x"), QStringLiteral(".."), QString(),
             QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") }) {
        EXPECT_FALSE(TaskStore::isValidName(bad));
        const StoreResult result = m_store.create(fullTask(bad));
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), names);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("data/x"))));
}

TEST_F(TaskStoreTest, CreateRefusesAnExistingNameAndSaveKeepsTheRunState)
{
    const QString name = QStringLiteral("Task");
    ASSERT_TRUE(m_store.create(fullTask(name)));

    WorkItem other = fullTask(name);
    other.parameters = QStringLiteral("other");
    EXPECT_FALSE(m_store.create(other));
    EXPECT_EQ(m_store.load(name).item->parameters, fullTask(name).parameters);

    // The runner owns the run state: an editor's save changes the definition only.
    TaskRunState running;
    running.lastStart = QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC);
    running.processId = 99;
    ASSERT_TRUE(m_store.setRunState(name, running));
    ASSERT_TRUE(m_store.save(other));
    const WorkItem loaded = *m_store.load(name).item;
    EXPECT_EQ(loaded.parameters, QStringLiteral("other"));
    EXPECT_EQ(loaded.runState, running);

    // A value with a line break would break the file: refused, and the file keeps what it held.
    const std::optional<QByteArray> before = readFile(m_store.filePath(name));
    other.parameters = QStringLiteral("a\nb");
    EXPECT_FALSE(m_store.save(other));
    EXPECT_EQ(readFile(m_store.filePath(name)), before);

    EXPECT_TRUE(m_store.remove(name));
    EXPECT_FALSE(m_store.exists(name));
    EXPECT_FALSE(m_store.remove(name));
    EXPECT_FALSE(m_store.setRunState(name, running));
    EXPECT_FALSE(m_store.exists(name)); // setting the run state never makes a task
}

TEST_F(TaskStoreTest, ListingReportsUnreadableFilesAndLoadsTheOthers)
{
    ASSERT_TRUE(m_store.create(fullTask(QStringLiteral("A"))));
    ASSERT_TRUE(m_store.create(fullTask(QStringLiteral("C"))));
    ASSERT_NO_FATAL_FAILURE(writeFile(m_store.filePath(QStringLiteral("B")), "[WorkItem]\nFlags=lots\n"));
    ASSERT_NO_FATAL_FAILURE(writeFile(m_store.filePath(QStringLiteral("D")), "not a task\n"));
    ASSERT_NO_FATAL_FAILURE(
        writeFile(m_store.filePath(QStringLiteral("E")), "[WorkItem]\n[Trigger 0]\nStartHour=70000\n"));

    const StoreListing listing = m_store.list();
    EXPECT_TRUE(listing.error.isEmpty());
    ASSERT_EQ(listing.items.size(), 2);
    EXPECT_EQ(listing.items.at(0).name, QStringLiteral("A"));
    EXPECT_EQ(listing.items.at(1).name, QStringLiteral("C"));
    ASSERT_EQ(listing.unreadable.size(), 3);
    EXPECT_EQ(listing.unreadable.at(0).name, QStringLiteral("B"));
    EXPECT_TRUE(listing.unreadable.at(0).error.contains(QStringLiteral("Flags")))
        << listing.unreadable.at(0).error.toStdString();
    EXPECT_EQ(listing.unreadable.at(1).name, QStringLiteral("D"));
    EXPECT_EQ(listing.unreadable.at(2).name, QStringLiteral("E"));

    // A store that was never written is empty, not an error.
    const StoreListing none = TaskStore(m_dir.filePath(QStringLiteral("nowhere"))).list();
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_TRUE(none.error.isEmpty());
}

TEST_F(TaskStoreTest, AReaderNeverSeesHalfAFile)
{
    // Two versions of one task, large enough that a write takes more than one system call.
    WorkItem small = fullTask(QStringLiteral("Busy"));
    WorkItem large = small;
    for (int i = 0; i < 100; ++i)
        large.triggers.append(small.triggers.first());
    ASSERT_TRUE(m_store.create(small));

    std::atomic<bool> done = false;
    std::atomic<int> writeFailures = 0;
    std::thread writer([&] {
        TaskStore store(folder());
        for (int i = 0; i < 60; ++i) {
            if (!store.save(i % 2 ? small : large))
                ++writeFailures;
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        const LoadedWorkItem loaded = m_store.load(small.name);
        ASSERT_TRUE(loaded.item) << loaded.error.toStdString();
        ASSERT_TRUE(*loaded.item == small || *loaded.item == large);
        ++reads;
    }
    writer.join();
    EXPECT_EQ(writeFailures, 0);
}

TEST_F(TaskStoreTest, SavesBackWhatItLoaded)
{
    // A bare CR is part of a value (lines end at a LF), and a run state section without keys stays as it is: a
    // save of such a task must neither be refused nor make up a run state.
    const QString name = QStringLiteral("Hand made");
    ASSERT_NO_FATAL_FAILURE(writeFile(m_store.filePath(name),
        "[WorkItem]\n"
        "ApplicationName=/bin/true\n"
        "Parameters=\"My\rJob\" FULL\n"
        "Flags=8193\n"
        "\n"
        "[RunState]\n"));
    const LoadedWorkItem loaded = m_store.load(name);
    ASSERT_TRUE(loaded.item) << loaded.error.toStdString();
    EXPECT_EQ(loaded.item->parameters, QStringLiteral("\"My\rJob\" FULL"));
    EXPECT_EQ(loaded.item->idleMinutes, WorkItem {}.idleMinutes); // keys a file may lack read as a new task's

    ASSERT_TRUE(m_store.save(*loaded.item));
    const std::optional<QByteArray> saved = readFile(m_store.filePath(name));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->endsWith("\n[RunState]\n")) << saved->toStdString();
    EXPECT_EQ(m_store.load(name).item, loaded.item);
    ASSERT_TRUE(m_store.save(*m_store.load(name).item));
    EXPECT_EQ(readFile(m_store.filePath(name)), saved);

    // A LF cannot be held by the file: refused where it is given, and the file keeps what it held.
    WorkItem changed = *loaded.item;
    changed.parameters = QStringLiteral("a\nb");
    EXPECT_FALSE(m_store.save(changed));
    EXPECT_EQ(readFile(m_store.filePath(name)), saved);
}
