// GLib's headers come before Qt's: they use "signals" as a plain name, which Qt defines as a keyword.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/shell/DefaultProgram.h"

#include <QFile>

#include <memory>

namespace platform::shell {

namespace {

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct CharFree
{
    void operator()(char* text) const { g_free(text); }
};
using CharPtr = std::unique_ptr<char, CharFree>;

struct ListFree
{
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using AppListPtr = std::unique_ptr<GList, ListFree>;

Launch failed(const QString& program, const QString& error)
{
    return { Launch::Outcome::Failed, 0, program, error };
}

QString messageOf(GError* error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

void notePid(GDesktopAppInfo*, GPid pid, gpointer target)
{
    *static_cast<qint64*>(target) = pid;
}

// The file's content type as the desktop sees it: by name, and by the content where the name does not tell. Empty,
// with Error, when the file cannot be read.
QByteArray contentTypeOf(GFile* File, QString& Error)
{
    GError* rawError = nullptr;
    const GObjectPtr<GFileInfo> info(
        g_file_query_info(File, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &rawError));
    const ErrorPtr error(rawError);
    if (!info) {
        Error = messageOf(error.get());
        return {};
    }
    const char* contentType = g_file_info_get_content_type(info.get());
    if (!contentType) {
        Error = QStringLiteral("the file's content type is not known");
        return {};
    }
    return QByteArray(contentType);
}

QString programOf(GAppInfo* App)
{
    const char* commandLine = g_app_info_get_commandline(App);
    return commandLine ? QString::fromUtf8(commandLine) : QString::fromUtf8(g_app_info_get_id(App));
}

// Starts the desktop entry App with the file. GIO puts the file into the program's argument vector itself, one
// argument however it is named; no shell sees it. Without G_SPAWN_DO_NOT_REAP_CHILD the program is started
// detached, and the id reported is its own.
Launch launchWith(GDesktopAppInfo* App, GFile* File)
{
    const QString program = programOf(G_APP_INFO(App));
    const CharPtr uri(g_file_get_uri(File));
    GList uris {};
    uris.data = uri.get();
    qint64 pid = 0;
    GError* rawError = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        App, &uris, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, notePid, &pid, &rawError);
    const ErrorPtr error(rawError);
    if (!launched)
        return failed(program, messageOf(error.get()));
    return { Launch::Outcome::Started, pid, program, QString() };
}

QString iconOf(GAppInfo* App)
{
    GIcon* icon = g_app_info_get_icon(App);
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    if (G_IS_FILE_ICON(icon)) {
        const CharPtr path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        return path ? QFile::decodeName(path.get()) : QString();
    }
    return {};
}

} // namespace

Launch startDefaultProgram(const QString& filePath)
{
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(filePath).constData()));
    QString error;
    const QByteArray contentType = contentTypeOf(file.get(), error);
    if (contentType.isEmpty())
        return failed(QString(), error);
    const GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(contentType.constData(), FALSE));
    // Only a desktop entry can be started with its process id reported.
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return { Launch::Outcome::NoDefaultProgram, 0, QString(), QString() };
    return launchWith(G_DESKTOP_APP_INFO(app.get()), file.get());
}

QList<Program> programsForFile(const QString& filePath)
{
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(filePath).constData()));
    QString error;
    const QByteArray contentType = contentTypeOf(file.get(), error);
    if (contentType.isEmpty())
        return {};
    const GObjectPtr<GAppInfo> preferred(g_app_info_get_default_for_type(contentType.constData(), FALSE));
    const AppListPtr all(g_app_info_get_all_for_type(contentType.constData()));
    QList<Program> programs;
    for (GList* item = all.get(); item; item = item->next) {
        GAppInfo* app = G_APP_INFO(item->data);
        // Only a desktop entry can be started with its process id reported, and so be watched.
        if (!G_IS_DESKTOP_APP_INFO(app) || !g_app_info_get_id(app))
            continue;
        const Program program { QString::fromUtf8(g_app_info_get_id(app)), QString::fromUtf8(g_app_info_get_name(app)),
            iconOf(app) };
        if (preferred && g_app_info_equal(app, preferred.get()))
            programs.prepend(program);
        else
            programs.append(program);
    }
    return programs;
}

Launch startProgramForFile(const QString& filePath, const QString& programId)
{
    const GObjectPtr<GDesktopAppInfo> app(g_desktop_app_info_new(programId.toUtf8().constData()));
    if (!app)
        return failed(programId, QStringLiteral("the desktop knows no program %1").arg(programId));
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(filePath).constData()));
    // The file is there to be opened: a missing one is a failure, as it is for the default program.
    if (!g_file_query_exists(file.get(), nullptr))
        return failed(programOf(G_APP_INFO(app.get())), QStringLiteral("no such file: %1").arg(filePath));
    return launchWith(app.get(), file.get());
}

} // namespace platform::shell
