#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// Gives the test process a registry of desktop programs of its own, and registers test programs in it as the
// default for content types, the way a user's desktop does: a desktop entry in the user's data folder's
// "applications" and the choice in the user's config folder's "mimeapps.list", the folders that GLib reads (once per
// process: they are private folders of the process, processFolder(), not the test case's). While it lives the system's
// programs are not seen (XDG_DATA_DIRS and XDG_CONFIG_DIRS point at private folders that hold only the system's
// content-type database), so a type nobody registered has no default program.
//
// Contract: construct it on the main thread, after the Qt application object and before the first look-up of a
// program or content type in this process (GLib reads the folders once); isValid() says whether that worked. The
// destructor takes the registrations back and waits until GLib no longer sees them; the folders stay private.
class DesktopPrograms
{
public:
    DesktopPrograms();
    ~DesktopPrograms();
    DesktopPrograms(const DesktopPrograms&) = delete;
    DesktopPrograms& operator=(const DesktopPrograms&) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Registers "<id>.desktop", which runs program with the leading arguments and then the file (one argument), as
    // the default for every type in mimeTypes ("text/plain"), and waits until GLib reports it. False, with
    // errorString(), when a file could not be written or GLib did not see the program within 5 s.
    bool registerDefault(
        const QString& id, const QString& program, const QStringList& leadingArguments, const QStringList& mimeTypes);
    // Registers "<id>.desktop" as registerDefault does, named name and with the icon icon (a theme name or a file;
    // empty: none), as a program for the types that is not their default.
    bool registerProgram(const QString& id, const QString& name, const QString& icon, const QString& program,
        const QStringList& leadingArguments, const QStringList& mimeTypes);

private:
    bool writeEntry(const QString& id, const QString& name, const QString& icon, const QString& program,
        const QStringList& leadingArguments, const QStringList& mimeTypes);
    bool writeMimeApps();

    QString m_error;
    QStringList m_desktopFiles;
    // The registered default per content type: the desktop entry's file name.
    QMap<QString, QString> m_defaults;
    // Every program registered per content type, in order: the desktop entries' file names.
    QMap<QString, QStringList> m_added;
};

} // namespace testsupport
