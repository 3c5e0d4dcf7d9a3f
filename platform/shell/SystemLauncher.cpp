/*
 * Carries out launcher requests with the system's own means: plain programs go through a detached
 * QProcess, addresses through QDesktopServices, and the calls about a file's programs straight to
 * the functions of DefaultProgram.
 */
#include "platform/shell/SystemLauncher.h"

#include "platform/shell/DefaultProgram.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace platform::shell {

Launch SystemLauncher::startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    qint64 pid = 0;
    // The program, arguments and folder set above apply to this detached start too. The program
    // outlives the local QProcess, which is destroyed on return.
    if (!process.startDetached(&pid))
        return { Launch::Outcome::Failed, 0, program, process.errorString() };
    return { Launch::Outcome::Started, pid, program, QString() };
}

bool SystemLauncher::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Launch SystemLauncher::openWithDefaultProgram(const QString& filePath)
{
    return startDefaultProgram(filePath);
}

QList<Program> SystemLauncher::programsFor(const QString& filePath)
{
    return programsForFile(filePath);
}

Launch SystemLauncher::openWithProgram(const QString& filePath, const QString& programId)
{
    return startProgramForFile(filePath, programId);
}

} // namespace platform::shell
