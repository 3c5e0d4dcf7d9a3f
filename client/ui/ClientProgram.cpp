#include "client/ui/ClientProgram.h"

#include "client/ClientStart.h"
#include "client/LxShortcut.h"
#include "client/ui/DataModuleMain.h"
#include "client/ui/HelpForm.h"
#include "client/ui/LanguageSelectionForm.h"
#include "client/ui/LxMain.h"
#include "client/ui/ReconnectDlg.h"
#include "client/ui/ServerCopyDlg.h"
#include "client/ui/SplashForm.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/ProgramObjects.h"
#include "session/Processes.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QIcon>
#include <QTimer>

#include <memory>

namespace {

constexpr int splashMilliseconds = 3500;

// Ends the event loop once the main window is closed, whatever other windows are still open. A close that the
// window accepts hides it; a hidden main window (started with "/open") has nothing else to show, so a close of it
// always ends the program. Looked at after the close has run, since the window itself decides whether it closes.
class MainWindowEnd : public QObject
{
public:
    explicit MainWindowEnd(QWidget& Window)
        : m_window(Window)
    {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Close) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_window.isVisible())
                        QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

namespace client {

void holdSplash(TSplash&, int Milliseconds)
{
    QEventLoop wait;
    QTimer::singleShot(Milliseconds, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace client

int RunClientProgram(const QStringList& Arguments, const client::StartSeams& Seams)
{
    const client::TCommandLine commandLine = client::ParseCommandLine(Arguments);

    const std::optional<QString> language = client::GetStartLanguage(SelectLanguage);
    if (!language)
        return 0;
    InitLanguage(*language);

    // Only the main window's close ends the program, as other windows (the player's among them) may stay open.
    QApplication::setQuitOnLastWindowClosed(false);

    client::InitCryptoClient();

    const bool splashShown
        = client::SplashWanted(commandLine, Seams.FirstInstance ? Seams.FirstInstance : session::IsFirstInstance);

    TdmMain dmMain;
    TSkinModule SkinModule;
    SkinModule.LoadSkins();
    // A PNG of the skin, as Qt reads the installed SVG icon only with a further module.
    QApplication::setWindowIcon(QIcon(SkinModule.SkinPath(QStringLiteral("images/orvan.png"))));

    std::unique_ptr<TSplash> Splash;
    if (splashShown) {
        Splash = std::make_unique<TSplash>(SkinModule, dmMain);
        Splash->show();
        Splash->repaint();
        if (Seams.SplashWait)
            Seams.SplashWait(*Splash);
        else
            client::holdSplash(*Splash, splashMilliseconds);
    }

    DebugTrace(QStringLiteral("creating main form"));
    auto frmMain = std::make_unique<TfrmMain>(platform::Clock::system());
    MainWindowEnd end(*frmMain);
    // The main window owns them: they live as long as it does, and stand beside it.
    frmMain->dmMain = &dmMain;
    frmMain->frmHelp = new TfrmHelp(*frmMain, frmMain->App().Clock());
    frmMain->SetServerCopyWindow(new TfrmServerCopy(frmMain.get()));
    frmMain->frmReconnect = new TfrmReconnect(frmMain->Core(), frmMain.get());

    if (commandLine.CmdOpen) {
        frmMain->App().OpenMode = true;
        if (LoginFromShortcut(frmMain->App(), commandLine.CmdOpenFile))
            frmMain->App().CloseWhenOpenedFileCloses();
        else
            frmMain->close();
    } else {
        frmMain->show();
    }

    if (Splash) {
        Splash->hide();
        frmMain->repaint();
        Splash.reset();
    }

    // A program asked to end during the start (its files missing, no server) ends without entering the loop,
    // since the request to leave the loop may have come before the loop ran.
    int exitCode = 0;
    if (!foundation::terminateRequested())
        exitCode = QApplication::exec();
    frmMain.reset();
    return exitCode;
}
