/*
 * Looks up user-interface values by name in a data file and expands the macros in texts. A lookup
 * goes through guiValues(), which keeps the parsed lines as raw text; $APPNAME is expanded each
 * time a value is handed out, while %LANG and %VERSION are left for callers that use
 * ExpandUrlMacros.
 */
#include "client/GuiValues.h"

#include "foundation/Format.h"
#include "foundation/LxConfig.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/VersInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <limits>

namespace client {

namespace {

const QLatin1String guiFileName("data/gui.Orvan");

// Lower-cased name to value; the first line of a name wins.
using GuiValues = QHash<QString, QString>;

// Splits each line at its first "=", so "Title=a=b" gives "title" the value "a=b". Spaces are
// kept, and a line without "=" is skipped.
GuiValues readGuiValues(const QString& path)
{
    QFile file(path);
    GuiValues values;
    // A file that exists but cannot be read leaves the installation as broken as a missing one.
    if (!file.open(QIODevice::ReadOnly)) {
        ReportMissingDataFile(path, true, false);
        return values;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = line.left(equals).toLower();
        // insert would replace an earlier value, so this test is what makes the first line win.
        if (!values.contains(name))
            values.insert(name, line.mid(equals + 1));
    }
    return values;
}

// Read once per program folder: a program has one, while each test gives its program a folder of its own.
const GuiValues& guiValues()
{
    static QString readFrom;
    static GuiValues values;
    const QString path = ExeFolder() + guiFileName;
    if (path != readFrom) {
        // Recorded before reading, so a value asked for while a missing file is being reported
        // does not start a second read and report.
        readFrom = path;
        values = readGuiValues(path);
    }
    return values;
}

int toInt(const QString& Text)
{
    // Parsed as 64 bits so that the range can be checked before narrowing: "3000000000" gives -1
    // instead of a wrapped number. A value of "-1" looks the same as a failure.
    const qint64 value = ParseInt64Def(Text, -1);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;
    return int(value);
}

QString programVersion()
{
    TSMVersionInfo info;
    info.SetFileName(QCoreApplication::applicationFilePath());
    return Format(
        QStringLiteral("%d.%d.%d.%d"), { info.MajorVersion(), info.MinorVersion(), info.Release(), info.Build() });
}

} // namespace

QString GetGuiValue(const QString& Name, bool TraceMissing)
{
    // The keys were lower-cased when read, so the name must be as well.
    const GuiValues& values = guiValues();
    const auto found = values.constFind(Name.toLower());
    if (found != values.cend())
        return ExpandAppName(*found);
    if (TraceMissing)
        DebugTrace(Format(QStringLiteral("Can't find \"%s\" in %s"), { Name, QString(guiFileName) }));
    return QString();
}

int GetView(const QString& Name)
{
    return toInt(GetGuiValue(Name, true));
}

int GetGuiInteger(const QString& Name, int Default)
{
    const QString value = GetGuiValue(Name, true);
    // Default does not cover bad text: with Default 5 a missing value gives 5, but "abc" gives -1.
    return value.isEmpty() ? Default : toInt(value);
}

QString ExpandAppName(const QString& Text)
{
    // QString::replace changes the string in place, hence the copy.
    QString result = Text;
    return result.replace(QStringLiteral("$APPNAME"), VendorInfo().AppName);
}

QString ExpandUrlMacros(const QString& Text)
{
    // The version is read from the executable once per run, while the language is taken anew on
    // each call.
    static const QString version = programVersion();
    QString result = Text;
    result.replace(QStringLiteral("%LANG"), ClientConfig().Language);
    return result.replace(QStringLiteral("%VERSION"), version);
}

void ReportMissingDataFile(const QString& FileName, bool EndProgram, bool MainWindowText)
{
    ClientConfig().ReportMissingFile(FileName, EndProgram, MainWindowText);
}

} // namespace client
