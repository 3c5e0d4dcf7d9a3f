// The other program in the two-process tests of the settings file and the job log.
//
//   backup_probe bump <job> <times>   loads the settings, then saves the job <times> times, each with its
//                                      LastManualBackup set to the round's number
//   backup_probe agent <job>           loads the settings, prints "loaded", waits for a line on stdin, then saves
//                                      the job with LastScheduledBackup 12345 and prints "saved"
//   backup_probe log <file> <count> <tag>  appends <count> lines "<tag> <n> <padding>" to the log <file>
//   backup_probe run <job> full|incremental zip|upload
//                                      loads the settings and runs the job as the agent does, with a tray icon
//                                      that, at the first hint of zipping or of the upload, prints "zipping" or
//                                      "uploading" and then waits for ever, for the test to kill it there
// Exits with 0 when every step succeeded, else 2.
#include "backup/LxBackupDataClasses.h"
#include "backup/LxLogFiles.h"
#include "backup/RunViews.h"
#include "foundation/ProgramObjects.h"

#include <QThread>

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The job of that name from the saved settings; null when they do not load or hold no such job.
TLxBackup* loadJob(TLxBackupList& list, const QString& name)
{
    return list.Load() ? list.FindByName(name) : nullptr;
}

int bump(const QString& name, int times)
{
    TLxBackupList list;
    TLxBackup* job = loadJob(list, name);
    if (!job)
        return 2;
    for (int round = 1; round <= times; ++round) {
        job->LastManualBackup = round;
        job->Modified = true;
        if (!list.Save())
            return 2;
    }
    return 0;
}

int agent(const QString& name)
{
    TLxBackupList list;
    TLxBackup* job = loadJob(list, name);
    if (!job)
        return 2;
    std::cout << "loaded" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    job->LastScheduledBackup = 12345;
    job->Modified = true;
    if (!list.Save())
        return 2;
    std::cout << "saved" << std::endl;
    return 0;
}

int log(const QString& fileName, int count, const QString& tag)
{
    TLxLogFile logFile(fileName, true);
    const QString padding(300, QLatin1Char('x'));
    for (int n = 0; n < count; ++n) {
        if (!logFile.Add(tag + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') + padding))
            return 2;
    }
    return 0;
}

// The agent's tray icon, stopping the run where the test kills it.
class HoldingTrayIcon : public backup::RunTrayIcon
{
public:
    explicit HoldingTrayIcon(const QString& holdAt)
        : m_holdAt(holdAt)
    {
    }

    void SetHint(const QString& Hint) override
    {
        const bool zipping = Hint.contains(QStringLiteral("Zipping file"));
        const bool uploading = Hint.contains(QStringLiteral("Uploading backup"));
        if ((m_holdAt == QStringLiteral("zip") && zipping) || (m_holdAt == QStringLiteral("upload") && uploading)) {
            std::cout << (zipping ? "zipping" : "uploading") << std::endl;
            for (;;)
                QThread::sleep(60);
        }
    }

private:
    QString m_holdAt;
};

int run(const QString& name, const QString& type, const QString& holdAt)
{
    TLxBackupList list;
    TLxBackup* job = loadJob(list, name);
    if (!job)
        return 2;
    HoldingTrayIcon trayIcon(holdAt);
    const bool done
        = job->Run(false, type == QStringLiteral("incremental") ? btIncremental : btFull, nullptr, &trayIcon);
    return done && list.Save() ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const foundation::ProgramObjects objects(foundation::Program::BackupAgent);
    if (args.size() == 4 && args.at(1) == QStringLiteral("bump"))
        return bump(args.at(2), args.at(3).toInt());
    if (args.size() == 3 && args.at(1) == QStringLiteral("agent"))
        return agent(args.at(2));
    if (args.size() == 5 && args.at(1) == QStringLiteral("log"))
        return log(args.at(2), args.at(3).toInt(), args.at(4));
    if (args.size() == 5 && args.at(1) == QStringLiteral("run"))
        return run(args.at(2), args.at(3), args.at(4));
    std::fprintf(stderr, "usage: backup_probe bump|agent|log|run ...\n");
    return 2;
}
