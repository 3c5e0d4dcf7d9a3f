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

} // namespace

Launch startDefaultProgram(const QString& filePath)
{
    const GObjectPtr<GFile> file(g_file_new_for_path(QFile::encodeName(filePath).constData()));
    GError* rawError = nullptr;
    // The content type as the desktop sees it: by name, and by the content where the name does not tell.
    const GObjectPtr<GFileInfo> info(g_file_query_info(
        file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!info)
        return failed(QString(), messageOf(error.get()));
    const char* contentType = g_file_info_get_content_type(info.get());
    if (!contentType)
        return failed(QString(), QStringLiteral("the file's content type is not known"));

    const GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(contentType, FALSE));
    // Only a desktop entry can be started with its process id reported.
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return { Launch::Outcome::NoDefaultProgram, 0, QString(), QString() };
    const char* commandLine = g_app_info_get_commandline(app.get());
    const QString program
        = commandLine ? QString::fromUtf8(commandLine) : QString::fromUtf8(g_app_info_get_id(app.get()));

    // GIO puts the file into the program's argument vector itself, one argument however it is named; no shell sees
    // it. Without G_SPAWN_DO_NOT_REAP_CHILD the program is started detached, and the id reported is its own.
    const CharPtr uri(g_file_get_uri(file.get()));
    GList uris {};
    uris.data = uri.get();
    qint64 pid = 0;
    rawError = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(app.get()), &uris, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, notePid, &pid, &rawError);
    error.reset(rawError);
    if (!launched)
        return failed(program, messageOf(error.get()));
    return { Launch::Outcome::Started, pid, program, QString() };
}

} // namespace platform::shell
