// GLib's headers come before Qt's: they use "signals" as a plain name, which Qt defines as a keyword.
#include <gio/gio.h>

#include "tests/support/DesktopPrograms.h"

#include "tests/support/EventWait.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace testsupport {

namespace {

// GLib reads its folders once per process, so they are the process's own, not a test case's.
QString glibFolder()
{
    return processFolder() + QStringLiteral("/glib");
}

QString privateSystemFolder()
{
    return glibFolder() + QStringLiteral("/system");
}

QString userDataFolder()
{
    return glibFolder() + QStringLiteral("/data");
}

QString userConfigFolder()
{
    return glibFolder() + QStringLiteral("/config");
}

QString userApplicationsFolder()
{
    return userDataFolder() + QStringLiteral("/applications");
}

QString mimeAppsFile()
{
    return userConfigFolder() + QStringLiteral("/mimeapps.list");
}

// The first folder of the system's data folders that holds the content-type database.
QString systemMimeFolder()
{
    // Reads the variable that the constructor later overwrites, so a second DesktopPrograms in the
    // same process finds the private folder here. Unset and empty both fall back to the standard
    // folders.
    QString dirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString mime = dir + QStringLiteral("/mime");
        // A "mime" folder without its built cache is passed over, and the search goes on to the
        // next data folder.
        if (QFile::exists(mime + QStringLiteral("/mime.cache")))
            return mime;
    }
    return {};
}

// One argument of a desktop entry's command: quoted where it holds a character the command's syntax reserves,
// and a literal "%" doubled.
QString execArgument(QString argument)
{
    // The doubling keeps a percent sign in the argument from being read as a field code: "50%f"
    // becomes "50%%f".
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument must be written as a pair of quotes, or it would vanish between the spaces
    // of the joined command.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    if (!quote)
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        // Inside the quotes these four characters still need a backslash: a$b becomes "a\$b". The
        // other reserved ones, such as a space, are covered by the quotes alone.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The desktop entry's file name of the default program GLib sees for the type; empty when there is none.
QString defaultFor(const QString& mimeType)
{
    GAppInfo* app = g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE);
    if (!app)
        return {};
    // The id belongs to the app object, so it is copied into a QString before the reference is
    // given up.
    const QString id = QString::fromUtf8(g_app_info_get_id(app));
    g_object_unref(app);
    return id;
}

// QSaveFile puts the new content in place only at commit(), so a reader sees the old file or the
// whole new one. On success error keeps what it held before.
bool writeFile(const QString& path, const QString& text, QString& error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

// The desktop entries' file names of every program GLib sees for the type.
QStringList programsFor(const QString& mimeType)
{
    QStringList ids;
    GList* apps = g_app_info_get_all_for_type(mimeType.toUtf8().constData());
    for (GList* item = apps; item; item = item->next)
        ids.append(QString::fromUtf8(g_app_info_get_id(G_APP_INFO(item->data))));
    // The caller owns both the list and a reference to each program in it; this frees them
    // together.
    g_list_free_full(apps, g_object_unref);
    return ids;
}

} // namespace

DesktopPrograms::DesktopPrograms()
{
    // Must come before XDG_DATA_DIRS is changed below, since the search for the real database
    // depends on it.
    const QString mime = systemMimeFolder();
    if (mime.isEmpty()) {
        m_error = QStringLiteral("no content-type database (shared-mime-info) in the system's data folders");
        return;
    }
    const QString data = privateSystemFolder() + QStringLiteral("/share");
    const QString config = privateSystemFolder() + QStringLiteral("/xdg");
    QDir().mkpath(data);
    QDir().mkpath(config);
    QDir().mkpath(userApplicationsFolder());
    QDir().mkpath(userConfigFolder());
    // For a second object in the process the link is already there; link() then fails and leaves
    // it as it was.
    QFile::link(mime, data + QStringLiteral("/mime"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config));
    // The user's folders only while GLib reads them: the test case keeps its own.
    const ScopedVariable userData("XDG_DATA_HOME", userDataFolder());
    const ScopedVariable userConfig("XDG_CONFIG_HOME", userConfigFolder());

    const auto only = [](const gchar* const* seen, const QString& folder) {
        return seen[0] && !seen[1] && QString::fromLocal8Bit(seen[0]) == folder;
    };
    // These calls do two jobs: they make GLib read and keep the folders now, while all four
    // variables are set, and they show whether an earlier look-up had already fixed other values.
    // Each system list must hold exactly the one private folder.
    if (!only(g_get_system_data_dirs(), data) || !only(g_get_system_config_dirs(), config)
        || QString::fromLocal8Bit(g_get_user_data_dir()) != userDataFolder()
        || QString::fromLocal8Bit(g_get_user_config_dir()) != userConfigFolder())
        m_error = QStringLiteral("GLib read the data folders before they were made private");
}

DesktopPrograms::~DesktopPrograms()
{
    // Copied before the maps are cleared, because the wait below still has to ask GLib about each
    // type. With no types the wait's condition holds at once.
    const QStringList types = m_added.keys();
    m_defaults.clear();
    m_added.clear();
    QFile::remove(mimeAppsFile());
    for (const QString& file : std::as_const(m_desktopFiles))
        QFile::remove(file);
    // A later registry in this process must not see these programs; GLib notices the change on its own thread.
    processEventsUntil([&types] {
        return std::all_of(types.begin(), types.end(),
            [](const QString& type) { return defaultFor(type).isEmpty() && programsFor(type).isEmpty(); });
    });
}

// Writes the desktop entry and records it in m_added, but leaves mimeapps.list alone: the callers
// write that afterwards, once m_defaults is right too.
bool DesktopPrograms::writeEntry(const QString& id, const QString& name, const QString& icon, const QString& program,
    const QStringList& leadingArguments, const QStringList& mimeTypes)
{
    // m_error also keeps the failure of an earlier registration, so after one failure further
    // registrations are refused.
    if (!isValid())
        return false;
    QStringList command { execArgument(program) };
    for (const QString& argument : leadingArguments)
        command.append(execArgument(argument));
    // Appended without execArgument(), which would double its percent sign and turn the
    // placeholder for the file into plain text.
    command.append(QStringLiteral("%f"));
    QString exec = command.join(QLatin1Char(' '));
    // The desktop entry's own escape: a backslash stands doubled in a value.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // The three values go in through one arg() call, which does not look for place markers in
    // inserted text. Chained calls could replace a "%1" that came in with the command.
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3;\n"
                                   "NoDisplay=true\n")
                        .arg(name, exec, mimeTypes.join(QLatin1Char(';')));
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=%1\n").arg(icon);
    const QString fileName = id + QStringLiteral(".desktop");
    const QString path = userApplicationsFolder() + QLatin1Char('/') + fileName;
    if (!writeFile(path, entry, m_error))
        return false;
    // Remembered only once the file is written; the destructor removes exactly the paths in this
    // list.
    m_desktopFiles.append(path);
    for (const QString& type : mimeTypes)
        m_added[type].append(fileName);
    return true;
}

bool DesktopPrograms::registerDefault(
    const QString& id, const QString& program, const QStringList& leadingArguments, const QStringList& mimeTypes)
{
    if (!writeEntry(id, id, QString(), program, leadingArguments, mimeTypes))
        return false;
    const QString fileName = id + QStringLiteral(".desktop");
    // Replaces an earlier default for the same type, so the latest registration wins, while
    // m_added keeps the earlier program as well.
    for (const QString& type : mimeTypes)
        m_defaults.insert(type, fileName);
    if (!writeMimeApps())
        return false;

    // GLib takes up changed files with a delay, so success means that it reports the new default
    // for every one of the types, not just that the files were written.
    const bool seen = processEventsUntil([&] {
        return std::all_of(mimeTypes.begin(), mimeTypes.end(),
            [&fileName](const QString& type) { return defaultFor(type) == fileName; });
    });
    if (!seen)
        m_error = QStringLiteral("GLib did not see %1 as the default program within 5 s").arg(fileName);
    return seen;
}

// Leaves m_defaults untouched, so a default set earlier by registerDefault() is written out again
// unchanged. It waits only until the program is among those GLib lists for each type.
bool DesktopPrograms::registerProgram(const QString& id, const QString& name, const QString& icon,
    const QString& program, const QStringList& leadingArguments, const QStringList& mimeTypes)
{
    if (!writeEntry(id, name, icon, program, leadingArguments, mimeTypes) || !writeMimeApps())
        return false;
    const QString fileName = id + QStringLiteral(".desktop");
    const bool seen = processEventsUntil([&] {
        return std::all_of(mimeTypes.begin(), mimeTypes.end(),
            [&fileName](const QString& type) { return programsFor(type).contains(fileName); });
    });
    if (!seen)
        m_error = QStringLiteral("GLib did not see %1 as a program within 5 s").arg(fileName);
    return seen;
}

// Writes the whole file anew from both maps, so earlier registrations survive each call. With
// a.desktop as default and b.desktop added later, the file holds "text/plain=a.desktop;" in the
// first section and "text/plain=a.desktop;b.desktop;" in the second.
bool DesktopPrograms::writeMimeApps()
{
    QString defaults = QStringLiteral("[Default Applications]\n");
    for (auto it = m_defaults.cbegin(); it != m_defaults.cend(); ++it)
        defaults += it.key() + QLatin1Char('=') + it.value() + QStringLiteral(";\n");
    QString added = QStringLiteral("[Added Associations]\n");
    for (auto it = m_added.cbegin(); it != m_added.cend(); ++it)
        added += it.key() + QLatin1Char('=') + it.value().join(QLatin1Char(';')) + QStringLiteral(";\n");
    return writeFile(mimeAppsFile(), defaults + QLatin1Char('\n') + added, m_error);
}

} // namespace testsupport
