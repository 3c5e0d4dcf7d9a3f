#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QUrl;

namespace platform::shell {

// What became of a request to start a program.
struct Launch
{
    enum class Outcome {
        Started,
        // The desktop knows no program for the file's type; nothing was started.
        NoDefaultProgram,
        Failed,
    };

    Outcome outcome = Outcome::Failed;
    // The started program's process id; 0 when the desktop started it without telling (a program it starts over
    // D-Bus), so the caller cannot watch it.
    qint64 pid = 0;
    // The program started or tried: its path, or for a file's program the desktop's command line of it.
    QString program;
    // Why it failed, for the trace.
    QString error;

    bool started() const { return outcome == Outcome::Started; }
};

// A program the desktop has registered for a content type.
struct Program
{
    // The desktop entry's id ("org.gnome.TextEditor.desktop"), which names it to openWithProgram.
    QString id;
    // Its name as the desktop shows it.
    QString name;
    // Its icon: a name of the icon theme or an image file's path; empty for none.
    QString icon;

    bool operator==(const Program&) const = default;
};

// Starting programs and handing files and addresses to the desktop. The programs use the system's launcher; tests
// install a recording one, so that code that starts things is tested without starting anything. Main thread only.
//
// Every program started here runs detached: it is not our child, outlives us, and its process id may be watched
// (pidfd) but not waited for.
class Launcher
{
public:
    virtual ~Launcher();

    // Starts program with the arguments, each passed as one argument as it is (no shell), in workingFolder (empty:
    // ours).
    virtual Launch startProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;

    // Hands the address to the desktop: a web or mail address to the user's browser or mail program, a file's
    // address (QUrl::fromLocalFile) to the file's program. True when the desktop took it; what it then starts is not
    // known to us.
    virtual bool openUrl(const QUrl& url) = 0;

    // Starts the user's default program for the file's content type with the file as its one argument, and tells its
    // process id. NoDefaultProgram when the desktop has none for the type.
    virtual Launch openWithDefaultProgram(const QString& filePath) = 0;

    // The programs the desktop has registered for the file's content type that can be started as
    // openWithDefaultProgram starts one (their process id told), the default one first; none when the type has none
    // or the file cannot be read.
    virtual QList<Program> programsFor(const QString& filePath) = 0;
    // Starts the registered program programId (a Program's id) with the file as its one argument, and tells its
    // process id.
    virtual Launch openWithProgram(const QString& filePath, const QString& programId) = 0;

    // The installed launcher; the system's one while none is installed.
    static Launcher& instance();
    // Installs a launcher (not owned); null puts the system's one back. Returns the one installed before, null for
    // the system's.
    static Launcher* setInstance(Launcher* launcher);
};

} // namespace platform::shell
