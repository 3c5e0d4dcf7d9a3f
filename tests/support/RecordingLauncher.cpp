/*
 * Takes the place of the process's launcher and turns each request into an entry in m_calls plus
 * an answer the test chose beforehand. Each override records first and then returns its answer, so
 * calls() keeps the order of the requests, including those answered with a failure.
 */
#include "tests/support/RecordingLauncher.h"

namespace testsupport {

namespace {

platform::shell::Launch answered(platform::shell::Launch answer, const QString& program)
{
    // The answer is a by-value copy, so filling it in leaves the test's own setting unchanged for
    // the next call. With no program set, openWithProgram("a.txt", "editor") reports "editor"; a
    // program the test did set is kept.
    if (answer.program.isEmpty())
        answer.program = program;
    return answer;
}

} // namespace

RecordingLauncher::RecordingLauncher()
    : m_previous(platform::shell::Launcher::setInstance(this))
{
}

RecordingLauncher::~RecordingLauncher()
{
    // Puts back the launcher found at construction, so nested recorders have to be destroyed in
    // reverse order of their making.
    platform::shell::Launcher::setInstance(m_previous);
}

platform::shell::Launch RecordingLauncher::startProgram(
    const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    m_calls.push_back(
        { .kind = Kind::StartProgram, .program = program, .arguments = arguments, .workingFolder = workingFolder });
    return answered(startAnswer, program);
}

bool RecordingLauncher::openUrl(const QUrl& url)
{
    m_calls.push_back({ .kind = Kind::OpenUrl, .url = url });
    return openUrlAnswer;
}

platform::shell::Launch RecordingLauncher::openWithDefaultProgram(const QString& filePath)
{
    m_calls.push_back({ .kind = Kind::OpenWithDefaultProgram, .filePath = filePath });
    return answered(defaultProgramAnswer, filePath);
}

QList<platform::shell::Program> RecordingLauncher::programsFor(const QString& filePath)
{
    m_calls.push_back({ .kind = Kind::ProgramsFor, .filePath = filePath });
    return programsAnswer;
}

platform::shell::Launch RecordingLauncher::openWithProgram(const QString& filePath, const QString& programId)
{
    m_calls.push_back({ .kind = Kind::OpenWithProgram, .filePath = filePath, .programId = programId });
    return answered(programAnswer, programId);
}

} // namespace testsupport
