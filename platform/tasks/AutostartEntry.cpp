/*
 * Keeps a desktop entry in the user's autostart folder in step with what the caller wants. write
 * builds the whole entry with text, which passes both paths through execArgument, and replaces the
 * file only when its bytes differ. remove deletes the same file, and both find it through
 * filePath.
 */
#include "platform/tasks/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::tasks::AutostartEntry {

Q_LOGGING_CATEGORY(lcAutostart, "orvan.platform.tasks.autostart")

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/orvan-taskd.desktop");
}

QString execArgument(const QString& argument)
{
    // Arguments holding reserved characters are quoted; inside quotes, '"', '`', '$' and '\' take a backslash.
    // The key's value is a string, whose own escaping doubles every backslash once more; '%' starts a field code
    // and is written "%%".
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes too, or it would vanish from the Exec line.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    for (const QChar c : argument) {
        if (needsQuotes
            && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    if (needsQuotes)
        quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // This comes after the quoting, so that the backslashes added there are doubled as well: a$b
    // becomes "a\$b" with its quotes, then "a\\$b".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString text(const QString& program, const QString& storeFolder)
{
    // Both values go into a single arg() call, which does not search inserted text for markers.
    // With chained calls, a program path holding "%2" would have the store folder put into it.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvan task runner\n"
                          "Comment=Starts the scheduled Orvan tasks\n"
                          "Exec=%1 %2\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program), execArgument(storeFolder));
}

bool write(const QString& program, const QString& storeFolder)
{
    const QString path = filePath();
    const QByteArray bytes = text(program, storeFolder).toUtf8();
    QFile existing(path);
    // A file that is missing or cannot be read counts as different and goes on to be written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCWarning(lcAutostart) << "cannot create the folder of" << path;
        return false;
    }
    // The bytes go to a temporary file that commit renames into place, so a failure on the way
    // leaves the old entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcAutostart) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool remove()
{
    const QString path = filePath();
    // An entry that was never there is already the wanted result, so calling this again does no
    // harm.
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path)) {
        qCWarning(lcAutostart) << "cannot remove" << path;
        return false;
    }
    return true;
}

} // namespace platform::tasks::AutostartEntry
