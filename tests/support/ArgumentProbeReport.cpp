/*
 * Waits for the report file that a started probe process leaves behind, then turns its JSON into a
 * ProbeReport for the test.
 */
#include "tests/support/ArgumentProbeReport.h"

#include "tests/support/EventWait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace testsupport {

QString argumentProbePath()
{
    return QStringLiteral(ORVAN_ARGUMENT_PROBE);
}

std::optional<ProbeReport> waitForProbeReport(const QString& reportPath)
{
    // The probe renames its finished report into place, so a report that exists is whole.
    if (!processEventsUntil([&reportPath] { return QFile::exists(reportPath); }, std::chrono::seconds(10)))
        return std::nullopt;
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Content that is not a JSON object gives an empty object here, so the caller gets a report
    // with pid 0 and empty fields, not nullopt.
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    QStringList arguments;
    for (const QJsonValue& argument : report.value(QLatin1String("arguments")).toArray())
        arguments.append(argument.toString());
    return ProbeReport { report.value(QLatin1String("pid")).toInteger(), report.value(QLatin1String("cwd")).toString(),
        arguments };
}

} // namespace testsupport
