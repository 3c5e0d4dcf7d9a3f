/*
 * Gives each test case its own environment, folders and unit state through a GoogleTest listener.
 * Static registrations fill one list of steps before main(), and the listener walks it forwards at
 * a case's start and backwards at its end. The environment is copied before the user folders are
 * redirected, so restoring it also undoes the redirection.
 */
#include "tests/support/ProcessState.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

std::vector<std::unique_ptr<ProcessStateStep>>& registeredSteps()
{
    // Made on first use, so static registrations in other source files can append to it whatever
    // the order of static initialisation.
    static std::vector<std::unique_ptr<ProcessStateStep>> steps;
    return steps;
}

using Environment = std::map<QByteArray, QByteArray>;

Environment currentEnvironment()
{
    Environment variables;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        // Splits at the first equals sign: "A=b=c" gives the name A and the value "b=c". Entries
        // with an empty name or no equals sign are skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            variables.emplace(line.left(equals), line.mid(equals + 1));
    }
    return variables;
}

void restoreEnvironment(const Environment& saved)
{
    // Walks a copy, because qunsetenv() changes environ itself. Variables the case added go first;
    // then every saved one is written back, which covers changed and removed ones alike.
    for (const auto& [name, value] : currentEnvironment()) {
        if (!saved.contains(name))
            qunsetenv(name.constData());
    }
    for (const auto& [name, value] : saved)
        qputenv(name.constData(), value);
}

// A case may leave folders it took the write permission from; they go with the rest.
void removeFolder(const QString& path)
{
    QDir folder(path);
    if (folder.removeRecursively())
        return;
    // The first attempt stopped at something it could not delete. Removing entries takes write and
    // search permission on their folder, so the owner gets these back on the subfolders before a
    // second attempt, whose result is not checked.
    QDirIterator it(
        path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    folder.removeRecursively();
}

class Scope : public ::testing::EmptyTestEventListener
{
public:
    explicit Scope(const QString& privateRoot)
        : m_root(privateRoot)
    {
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_environment = currentEnvironment();
        // The counter runs on through repeated runs, so a repeated case gets a new folder name:
        // case-1, case-2 and so on.
        m_caseFolder = m_root + QStringLiteral("/case-") + QString::number(++m_cases);
        pointUserFoldersInto(m_caseFolder);
        for (const auto& step : registeredSteps())
            step->save();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // Objects the case handed to deleteLater go now, while the state they may touch is still the case's.
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto& steps = registeredSteps();
        // Reverse order, so a step is restored before those saved ahead of it; the case's
        // environment and folders are still in place for all of them.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
            (*step)->restore();
        restoreEnvironment(m_environment);
        removeFolder(m_caseFolder);
    }

private:
    const QString m_root;
    int m_cases = 0;
    QString m_caseFolder;
    Environment m_environment;
};

} // namespace

ProcessStateRegistration::ProcessStateRegistration(std::unique_ptr<ProcessStateStep> step)
{
    registeredSteps().push_back(std::move(step));
}

namespace ProcessState {

void install(const QString& privateRoot)
{
    // GoogleTest owns its listeners.
    ::testing::UnitTest::GetInstance()->listeners().Append(new Scope(privateRoot));
}

} // namespace ProcessState

} // namespace testsupport
