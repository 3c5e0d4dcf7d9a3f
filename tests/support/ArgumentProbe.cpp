// A program that tests start: writes its process id, its working folder and its arguments as JSON into the file
// named by its first argument, then ends.
//   orvan_argument_probe <report file> [arguments...]

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString reportPath = arguments.takeFirst();
    const QJsonObject report {
        { QStringLiteral("pid"), QCoreApplication::applicationPid() },
        { QStringLiteral("cwd"), QDir::currentPath() },
        { QStringLiteral("arguments"), QJsonArray::fromStringList(arguments) },
    };
    // Written whole under a temporary name and renamed, so the test never reads half a report.
    QSaveFile file(reportPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(report).toJson()) < 0 || !file.commit())
        return 1;
    return 0;
}
