#pragma once

#include "platform/shell/Launcher.h"

#include <QUrl>

#include <vector>

namespace testsupport {

// A launcher for tests: records every start and every address handed to the desktop, starts nothing, and answers
// as the test sets. It installs itself for its lifetime and puts the previous launcher back afterwards. Main thread.
class RecordingLauncher : public platform::shell::Launcher
{
public:
    enum class Kind { StartProgram, OpenUrl, OpenWithDefaultProgram, ProgramsFor, OpenWithProgram };

    // Every member has an initializer, so that a call built with designated initializers may leave any out.
    struct Call
    {
        Kind kind = Kind::StartProgram;
        QString program {};
        QStringList arguments {};
        QString workingFolder {};
        QUrl url {};
        QString filePath {}; // OpenWithDefaultProgram, ProgramsFor and OpenWithProgram only
        QString programId {}; // OpenWithProgram only

        bool operator==(const Call&) const = default;
    };

    RecordingLauncher();
    ~RecordingLauncher() override;
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    // The answers. An answer without a program gets the one asked for (the file's path for a default program, the
    // program's id for a chosen one).
    platform::shell::Launch startAnswer { platform::shell::Launch::Outcome::Started, 4711, {}, {} };
    platform::shell::Launch defaultProgramAnswer { platform::shell::Launch::Outcome::Started, 4712, {}, {} };
    bool openUrlAnswer = true;
    QList<platform::shell::Program> programsAnswer {};
    platform::shell::Launch programAnswer { platform::shell::Launch::Outcome::Started, 4713, {}, {} };

    const std::vector<Call>& calls() const { return m_calls; }

    platform::shell::Launch startProgram(
        const QString& program, const QStringList& arguments, const QString& workingFolder) override;
    bool openUrl(const QUrl& url) override;
    platform::shell::Launch openWithDefaultProgram(const QString& filePath) override;
    QList<platform::shell::Program> programsFor(const QString& filePath) override;
    platform::shell::Launch openWithProgram(const QString& filePath, const QString& programId) override;

private:
    platform::shell::Launcher* m_previous;
    std::vector<Call> m_calls;
};

} // namespace testsupport
