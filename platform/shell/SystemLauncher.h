#pragma once

#include "platform/shell/Launcher.h"

namespace platform::shell {

// The launcher of the programs: QProcess for programs, QDesktopServices for addresses, and GIO (the desktop's
// default application for a content type, or one the user chose among those registered for it, started with its process
// id reported) for a file's program. Needs a QGuiApplication for openUrl.
class SystemLauncher final : public Launcher
{
public:
    Launch startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    bool openUrl(const QUrl& url) override;
    Launch openWithDefaultProgram(const QString& filePath) override;
    QList<Program> programsFor(const QString& filePath) override;
    Launch openWithProgram(const QString& filePath, const QString& programId) override;
};

} // namespace platform::shell
