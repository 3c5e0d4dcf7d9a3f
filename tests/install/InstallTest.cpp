#include "backup/LxBackupDataClasses.h"
#include "backup/LxTasks.h"
#include "foundation/LxPaths.h"
#include "foundation/ProgramObjects.h"
#include "platform/tasks/TaskDaemon.h"
#include "platform/tasks/TaskStore.h"
#include "tests/install/VirtualDisplay.h"
#include "tests/support/FixtureProcess.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/ScopedVariable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

const QString prefix = QStringLiteral(ORVAN_INSTALL_PREFIX);
const QString programFolder = prefix + QStringLiteral("/lib/orvan/");

QString installed(const QString& relative)
{
    return prefix + QLatin1Char('/') + relative;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(installed(folder)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs a tool to its end (in Environment, else in the test's own); its exit code (-1 when it did not start or end
// within a minute) and its output.
std::pair<int, QString> runTool(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit) {
        testsupport::stopFixtureProcess(tool, 1000);
        return { -1, tool.errorString() };
    }
    return { tool.exitCode(), QString::fromLocal8Bit(tool.readAll()) };
}

// The "[Desktop Entry]" keys of a desktop file.
QMap<QString, QString> desktopEntry(const QString& fileName)
{
    QMap<QString, QString> keys;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

QString screenshotPath(const char* name)
{
    QDir().mkpath(QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER));
    return QStringLiteral(ORVAN_TEST_SCREENSHOT_FOLDER "/") + QLatin1String(name) + QStringLiteral(".png");
}

// An installed program as a real process on the display, started from a folder that is not its own, with nothing
// that points it at another program folder; its traces on.
class InstalledProgram
{
public:
    InstalledProgram(const installtest::VirtualDisplay& display, const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = display.environment(QProcessEnvironment::systemEnvironment());
        environment.remove(QStringLiteral("ORVAN_EXE_FOLDER"));
        environment.insert(QStringLiteral("ORVAN_TRACE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(m_elsewhere.path());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
        m_process.waitForStarted(60000);
    }
    ~InstalledProgram() { testsupport::stopFixtureProcess(m_process, 5000); }
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;

    bool running() const { return m_process.state() == QProcess::Running; }
    // Everything the program wrote so far, and how it ended if it did.
    QString output()
    {
        // Nothing runs this thread's event loop: what the program wrote is read here.
        m_process.waitForReadyRead(0);
        m_output += QString::fromLocal8Bit(m_process.readAll());
        if (running())
            return m_output;
        return m_output + QStringLiteral("\n(ended: ") + m_process.errorString() + QStringLiteral(", exit code ")
            + QString::number(m_process.exitCode()) + QLatin1Char(')');
    }
    // Waits until the output holds the text; false when the deadline passed or the program ended first.
    bool waitForOutput(const QString& text, std::chrono::milliseconds deadline)
    {
        const QDeadlineTimer timer(deadline);
        while (!output().contains(text)) {
            if (timer.hasExpired() || !running())
                return false;
            m_process.waitForReadyRead(100);
        }
        return true;
    }

private:
    QTemporaryDir m_elsewhere;
    QProcess m_process;
    QString m_output;
};

// Rewrites the installed client's shipped settings, each line through edit.
void editShippedSettings(const std::function<QString(const QString& line)>& edit)
{
    const QString fileName = installed(QStringLiteral("lib/orvan/data/Orvan.ini"));
    QFile source(fileName);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << fileName.toStdString();
    QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = edit(line);
    // Whole or not at all: the other tests' programs may read it meanwhile.
    QSaveFile target(fileName);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(lines.join(QLatin1Char('\n')).toUtf8());
    ASSERT_TRUE(target.commit());
}

// The task runner that the backup program starts on demand, stopped at the end by the process id its lock names.
class RunnerStop
{
public:
    RunnerStop() = default;
    ~RunnerStop()
    {
        QLockFile lock(platform::tasks::TaskDaemon::lockFilePath());
        qint64 runner = 0;
        QString hostName;
        QString application;
        if (lock.getLockInfo(&runner, &hostName, &application) && runner > 0)
            ::kill(pid_t(runner), SIGTERM);
    }
    RunnerStop(const RunnerStop&) = delete;
    RunnerStop& operator=(const RunnerStop&) = delete;
};

} // namespace

TEST(InstalledTree, HoldsOneProgramFolderTheLinksTheDesktopEntriesAndTheirIcons)
{
    // The programs find their files beside themselves: all of them in one folder.
    const QStringList programs = { QStringLiteral("Orvan"), QStringLiteral("OrvanBackup"),
        QStringLiteral("OrvanBackupAgent"), QStringLiteral("orvan-taskd") };
    for (const QString& program : programs) {
        const QFileInfo file(programFolder + program);
        EXPECT_TRUE(file.isFile() && file.isExecutable()) << program.toStdString();
    }
    EXPECT_TRUE(QFileInfo(programFolder + QStringLiteral("liborvancrypt.so")).isFile());

    QStringList shipped = { QStringLiteral("data/Orvan.ini"), QStringLiteral("data/vendor.ini"),
        QStringLiteral("data/gui.Orvan"), QStringLiteral("data/welcome/orvan/empty.html"),
        QStringLiteral("data/welcome/orvan/welcome_unreachable.sv.html"),
        QStringLiteral("data/welcome/orvan/server_unreachable.en.html"), QStringLiteral("skins/Orvan/images/orvan.png"),
        QStringLiteral("skins/Orvan/images/orvan-backup.png") };
    // Every catalog compiled, every skin file.
    for (const QFileInfo& catalog :
        QDir(QStringLiteral(ORVAN_SOURCE_DIR "/data/locale")).entryInfoList({ QStringLiteral("*.po") }))
        shipped << QStringLiteral("data/locale/") + catalog.completeBaseName() + QStringLiteral(".qm");
    const QDir skins(QStringLiteral(ORVAN_SOURCE_DIR "/skins"));
    for (QDirIterator files(skins.path() + QStringLiteral("/Orvan"), QDir::Files, QDirIterator::Subdirectories);
         files.hasNext();)
        shipped << QStringLiteral("skins/") + skins.relativeFilePath(files.next());
    ASSERT_GT(shipped.size(), 20);
    for (const QString& file : shipped)
        EXPECT_TRUE(QFileInfo(programFolder + file).isFile()) << file.toStdString();

    // Relative links, so that a staged or moved installation keeps them.
    EXPECT_EQ(
        entriesOf(QStringLiteral("bin")), QStringList({ QStringLiteral("orvan"), QStringLiteral("orvan-backup") }));
    EXPECT_EQ(QFile::symLinkTarget(installed(QStringLiteral("bin/orvan"))), programFolder + QStringLiteral("Orvan"));
    EXPECT_EQ(std::filesystem::read_symlink(QFile::encodeName(installed(QStringLiteral("bin/orvan"))).toStdString()),
        "../lib/orvan/Orvan");
    EXPECT_EQ(QFile::symLinkTarget(installed(QStringLiteral("bin/orvan-backup"))),
        programFolder + QStringLiteral("OrvanBackup"));

    // The agent and the runner are started by the other programs: no entry of their own, no autostart entry.
    // With the hidden entry that opens desktop shortcuts, and the type cache made from the entries.
    EXPECT_EQ(entriesOf(QStringLiteral("share/applications")),
        QStringList({ QStringLiteral("mimeinfo.cache"), QStringLiteral("orvan-backup.desktop"),
            QStringLiteral("orvan-shortcut.desktop"), QStringLiteral("orvan.desktop") }));
    EXPECT_EQ(entriesOf(QStringLiteral("share/mime/packages")), QStringList({ QStringLiteral("orvan.xml") }));
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("share/mime/mime.cache"))).isFile());
    EXPECT_EQ(entriesOf(QStringLiteral("share/icons/hicolor/scalable/apps")),
        QStringList({ QStringLiteral("orvan-backup.svg"), QStringLiteral("orvan.svg") }));
    EXPECT_EQ(entriesOf(QStringLiteral("share")),
        QStringList({ QStringLiteral("applications"), QStringLiteral("icons"), QStringLiteral("mime") }));
    EXPECT_EQ(
        entriesOf(QString()), QStringList({ QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share") }));
}

TEST(InstalledTree, ProgramsLoadNothingFromTheBuildTree)
{
    for (const char* file : { "Orvan", "OrvanBackup", "OrvanBackupAgent", "orvan-taskd", "liborvancrypt.so" }) {
        const auto [code, libraries] = runTool(QStringLiteral("ldd"), { programFolder + QLatin1String(file) });
        ASSERT_EQ(code, 0) << file << ": " << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral("not found"))) << file << ": " << libraries.toStdString();
        EXPECT_FALSE(libraries.contains(QStringLiteral(ORVAN_BUILD_DIR))) << file << ": " << libraries.toStdString();
    }
}

TEST(InstalledTree, DesktopEntriesAreValidAndStartTheInstalledLinks)
{
    struct Entry
    {
        const char* file;
        const char* link;
        const char* program;
        const char* windowClass;
    };
    for (const Entry& entry : { Entry { "orvan.desktop", "orvan", "Orvan", "LxClient" },
             Entry { "orvan-backup.desktop", "orvan-backup", "OrvanBackup", "LxBackup" } }) {
        SCOPED_TRACE(entry.file);
        const QString fileName = installed(QStringLiteral("share/applications/")) + QLatin1String(entry.file);
        const auto [code, complaints] = runTool(QStringLiteral("desktop-file-validate"), { fileName });
        EXPECT_EQ(code, 0) << complaints.toStdString();
        EXPECT_EQ(complaints, QString());

        const QMap<QString, QString> keys = desktopEntry(fileName);
        const QString link = installed(QStringLiteral("bin/")) + QLatin1String(entry.link);
        EXPECT_EQ(keys.value(QStringLiteral("Exec")), QLatin1Char('"') + link + QLatin1Char('"'));
        EXPECT_EQ(QFile::symLinkTarget(link), programFolder + QLatin1String(entry.program));
        EXPECT_EQ(keys.value(QStringLiteral("StartupWMClass")), QLatin1String(entry.windowClass));
        EXPECT_EQ(keys.value(QStringLiteral("Icon")), QLatin1String(entry.link));
        EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/"))
            + keys.value(QStringLiteral("Icon")) + QStringLiteral(".svg")));
    }
}

// A file manager asks the desktop's databases under the prefix: a ".nsc" file has our type, and the program for it
// is the hidden entry, which starts the installed client with "/open" and the file.
TEST(InstalledTree, ADesktopShortcutFileOpensInTheHiddenClientEntry)
{
    const QString entry = installed(QStringLiteral("share/applications/orvan-shortcut.desktop"));
    const auto [code, complaints] = runTool(QStringLiteral("desktop-file-validate"), { entry });
    EXPECT_EQ(code, 0) << complaints.toStdString();
    EXPECT_EQ(complaints, QString());
    const QMap<QString, QString> keys = desktopEntry(entry);
    EXPECT_EQ(keys.value(QStringLiteral("Exec")),
        QLatin1Char('"') + installed(QStringLiteral("bin/orvan")) + QStringLiteral("\" /open %f"));
    EXPECT_EQ(keys.value(QStringLiteral("NoDisplay")), QStringLiteral("true"));
    EXPECT_EQ(keys.value(QStringLiteral("MimeType")), QStringLiteral("application/x-orvan-shortcut;"));

    // Only the prefix's databases, and a user without choices of their own.
    const QTemporaryDir user;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), user.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), installed(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), user.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), user.filePath(QStringLiteral("etc")));
    environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    const QString shortcut = user.filePath(QStringLiteral("report.txt.nsc"));
    QFile file(shortcut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[shortcut]\nusername=alice\nfilename=report.txt\npath=\n");
    file.close();

    const auto [infoCode, info] = runTool(QStringLiteral("gio"),
        { QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), shortcut },
        environment);
    EXPECT_EQ(infoCode, 0) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("standard::content-type: application/x-orvan-shortcut\n")))
        << info.toStdString();
    const auto [mimeCode, mime] = runTool(
        QStringLiteral("gio"), { QStringLiteral("mime"), QStringLiteral("application/x-orvan-shortcut") }, environment);
    EXPECT_EQ(mimeCode, 0) << mime.toStdString();
    EXPECT_TRUE(mime.contains(QStringLiteral(": orvan-shortcut.desktop\n"))) << mime.toStdString();
    EXPECT_TRUE(mime.startsWith(QStringLiteral("Default application"))) << mime.toStdString();
}

// A package build installs into a staging folder (DESTDIR) for a prefix that may hold any character: the entries
// name the final links, escaped as the desktop entry format wants them, and the links stay relative.
TEST(InstalledTree, AStagedInstallationForAnOddPrefixGivesValidEntriesNamingItsLinks)
{
    const QTemporaryDir stage;
    // CMake itself cannot install below a folder name with a backslash.
    const QString oddPrefix = QStringLiteral("/opt/a b\"c$d%e`f");
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ORVAN_CMAKE_COMMAND),
        { QStringLiteral("--install"), QStringLiteral(ORVAN_BUILD_DIR), QStringLiteral("--prefix"), oddPrefix });
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString staged = stage.path() + oddPrefix;
    for (const char* link : { "orvan", "orvan-backup" }) {
        SCOPED_TRACE(link);
        const QString entry
            = staged + QStringLiteral("/share/applications/") + QLatin1String(link) + QStringLiteral(".desktop");
        const auto [code, complaints] = runTool(QStringLiteral("desktop-file-validate"), { entry });
        EXPECT_EQ(code, 0) << complaints.toStdString();
        // Quoted for the command line (\" \$ \`, %%), then each backslash doubled as in any string value.
        EXPECT_EQ(desktopEntry(entry).value(QStringLiteral("Exec")).toStdString(),
            std::string("\"/opt/a b\\\\\"c\\\\$d%%e\\\\`f/bin/") + link + "\"");
        EXPECT_TRUE(QFileInfo(staged + QStringLiteral("/bin/") + QLatin1String(link)).isExecutable());
    }
    const QString entry = staged + QStringLiteral("/share/applications/orvan-shortcut.desktop");
    const auto [code, complaints] = runTool(QStringLiteral("desktop-file-validate"), { entry });
    EXPECT_EQ(code, 0) << complaints.toStdString();
    EXPECT_EQ(desktopEntry(entry).value(QStringLiteral("Exec")).toStdString(),
        std::string("\"/opt/a b\\\\\"c\\\\$d%%e\\\\`f/bin/orvan\" /open %f"));
    // The caches are the package triggers' work on the installed system.
    EXPECT_TRUE(QFileInfo(staged + QStringLiteral("/share/mime/packages/orvan.xml")).isFile());
    EXPECT_FALSE(QFileInfo::exists(staged + QStringLiteral("/share/mime/mime.cache")));
    EXPECT_FALSE(QFileInfo::exists(staged + QStringLiteral("/share/applications/mimeinfo.cache")));
}

// The client as a user starts it: through its link, reading the installed shipped settings (the server the
// emulator, the language Swedish), its web addresses unreachable so that its own Swedish page shows.
TEST(InstalledPrograms, ClientStartedThroughItsLinkShowsItsSkinnedWindowInSwedish)
{
    testsupport::FtpFixtureServer server;
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();
    editShippedSettings([&](const QString& line) {
        if (line.startsWith(QLatin1String("server=")))
            return QStringLiteral("server=127.0.0.1:") + QString::number(server.port());
        if (line.startsWith(QLatin1String("language=")))
            return QStringLiteral("language=sv");
        // Port 9 on loopback: refused at once.
        static const QRegularExpression address(QStringLiteral("^(url\\.[a-z.]+)=https?://[^/]*/"));
        QString edited = line;
        return edited.replace(address, QStringLiteral("\\1=http://127.0.0.1:9/"));
    });

    installtest::VirtualDisplay display;
    ASSERT_TRUE(display.start()) << display.errorString().toStdString();
    InstalledProgram client(display, installed(QStringLiteral("bin/orvan")), { QStringLiteral("/nosplash") });
    const QStringList windows = display.waitForWindows(QStringLiteral("LxClient"), 1, 60s);
    ASSERT_EQ(windows.size(), 1) << client.output().toStdString();
    ASSERT_TRUE(client.waitForOutput(QStringLiteral("Welcome page not reachable."), 60s))
        << client.output().toStdString();
    // The web engine paints the page a moment after it was asked to, in a window system window of the main
    // window made anew for it.
    QThread::sleep(3);
    const QStringList painted = display.waitForWindows(QStringLiteral("LxClient"), 1, 60s);
    ASSERT_EQ(painted.size(), 1) << client.output().toStdString();
    EXPECT_TRUE(display.saveWindow(painted.first(), screenshotPath("installed-client-sv"), 60s));
    ASSERT_TRUE(client.running()) << client.output().toStdString();

    const QString trace = client.output();
    // Its data folder is the user's, its proxy library the installed one, and both catalogs were found.
    EXPECT_TRUE(trace.contains(QStringLiteral("ProgramObjects: DataFolder ") + qEnvironmentVariable("XDG_DATA_HOME")))
        << trace.toStdString();
    static const QRegularExpression proxyStarted(
        QStringLiteral("startorvancrypt \"127\\.0\\.0\\.1:\\d+\" 0 0 gave [1-9]"));
    EXPECT_TRUE(trace.contains(proxyStarted)) << trace.toStdString();
    EXPECT_FALSE(trace.contains(QStringLiteral("InitLanguage"))) << trace.toStdString();
}

// A job edited and saved in the installed backup program gets its tasks, and they start the installed agent in
// the program folder; the runner the program starts is the installed one, and so is its autostart entry.
TEST(InstalledPrograms, ATaskSavedByTheBackupProgramNamesTheInstalledAgent)
{
    const QTemporaryDir source;
    ASSERT_TRUE(QDir().mkpath(source.filePath(QStringLiteral("Docs"))));
    QString storeFolder;
    {
        // A job as the program itself saved it, with its password stored and no tasks; the program's files are
        // the installed ones.
        const testsupport::ScopedVariable folder("ORVAN_EXE_FOLDER", programFolder);
        const foundation::ProgramObjects objects(foundation::Program::BackupProgram);
        TLxBackupList jobs;
        auto job = std::make_unique<TLxBackup>();
        job->BackupName = QStringLiteral("Docs");
        job->SetUserName(QStringLiteral("someone"));
        job->SetPassword(QStringLiteral("secret"));
        job->StoreLxPassword = true;
        job->BackupFileList = QStringList { source.filePath(QStringLiteral("Docs")) };
        jobs.Add(std::move(job));
        ASSERT_TRUE(jobs.Save());
        storeFolder = TaskStoreFolder();
        // The user's language, whatever the shipped settings say: the keys below are the English ones.
        QFile language(DataFolder() + QStringLiteral("Orvan.ini"));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        language.write("[configuration]\nlanguage=en\n");
    }
    const platform::tasks::TaskStore store(storeFolder);
    ASSERT_TRUE(store.list().items.isEmpty());
    const RunnerStop stopsRunner;

    installtest::VirtualDisplay display;
    ASSERT_TRUE(display.start()) << display.errorString().toStdString();
    InstalledProgram program(display, installed(QStringLiteral("bin/orvan-backup")), {});
    const QStringList windows = display.waitForWindows(QStringLiteral("LxBackup"), 1, 60s);
    ASSERT_EQ(windows.size(), 1) << program.output().toStdString();
    QThread::sleep(1);
    EXPECT_TRUE(display.saveWindow(windows.first(), screenshotPath("installed-backup"), 60s));
    // The job's row (the first below the list's header), clicked, is the current one; Enter edits it.
    ASSERT_TRUE(display.click(windows.first(), 40, 119));
    ASSERT_TRUE(display.key(QStringLiteral("Return")));
    const QStringList withEditor = display.waitForWindows(QStringLiteral("LxBackup"), 2, 60s);
    ASSERT_EQ(withEditor.size(), 2) << program.output().toStdString();
    // "Weekly / Daily" clicked (where the editor lays it out in English), then Enter saves.
    QThread::sleep(1);
    ASSERT_TRUE(display.click(withEditor.last(), 125, 553));
    ASSERT_TRUE(display.key(QStringLiteral("Return")));
    // The editor closes once the tasks are saved.
    ASSERT_EQ(display.waitForWindows(QStringLiteral("LxBackup"), 1, 60s).size(), 1) << program.output().toStdString();

    const QList<platform::tasks::WorkItem> tasks = store.list().items;
    ASSERT_EQ(tasks.size(), 2) << program.output().toStdString();
    for (const platform::tasks::WorkItem& task : tasks) {
        SCOPED_TRACE(task.name.toStdString());
        EXPECT_EQ(task.application.toStdString(), (programFolder + QStringLiteral("OrvanBackupAgent")).toStdString());
        EXPECT_EQ(task.workingDirectory.toStdString(), programFolder.toStdString());
    }

    // The runner, started on demand, is the installed one: so is the autostart entry it writes.
    const QString autostart
        = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/orvan-taskd.desktop");
    const QDeadlineTimer entryDeadline(60s);
    while (!QFileInfo::exists(autostart) && !entryDeadline.hasExpired())
        QThread::msleep(100);
    const QString exec = desktopEntry(autostart).value(QStringLiteral("Exec"));
    EXPECT_TRUE(exec.contains(programFolder + QStringLiteral("orvan-taskd"))) << exec.toStdString();
}
