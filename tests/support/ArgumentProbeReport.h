#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

// The program tests start to see how it was started:
//   orvan_argument_probe <report file> [arguments...]
// writes its process id, working folder and the arguments after the report file's name into that file, then ends.
QString argumentProbePath();

struct ProbeReport
{
    qint64 pid = 0;
    QString workingFolder;
    QStringList arguments;
};

// The report the probe wrote into reportPath, once it is there; none when it did not come within 10 s. Processes
// events while it waits. Main thread.
std::optional<ProbeReport> waitForProbeReport(const QString& reportPath);

} // namespace testsupport
