#include "backup/ui/LxBackup.h"

#include "backup/ui/LxBackupMain.h"
#include "foundation/DialogService.h"
#include "foundation/Format.h"
#include "foundation/LanguageSetting.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/LxVendor.h"
#include "foundation/ProgramObjects.h"
#include "foundation/Translate.h"

#include <QApplication>
#include <QIcon>

namespace {

class InstalledDialogs
{
public:
    explicit InstalledDialogs(foundation::DialogService& service)
        : m_previous(foundation::DialogService::instance())
    {
        foundation::DialogService::setInstance(&service);
    }
    ~InstalledDialogs() { foundation::DialogService::setInstance(m_previous); }
    InstalledDialogs(const InstalledDialogs&) = delete;
    InstalledDialogs& operator=(const InstalledDialogs&) = delete;

private:
    foundation::DialogService* m_previous;
};

} // namespace

int LxBackupProgram(foundation::DialogService& Dialogs)
{
    foundation::ProgramObjects objects(foundation::Program::BackupProgram);
    InstalledDialogs installed(Dialogs);
    // A language file that cannot be read leaves the programs in their source language.
    InitLanguage(foundation::readLanguageSetting().value_or(QStringLiteral("en-us")));
    if (foundation::terminateRequested())
        return 1;

    // The application name is the X11 window class of every window, which the desktop file names.
    QCoreApplication::setApplicationName(TFormLxBackup::CreateParams());
    // Wayland matches the windows to the installed desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvan-backup"));
    QGuiApplication::setApplicationDisplayName(Format(_("%s Backup"), { VendorInfo().AppName }));

    TSkinModule skin;
    skin.LoadSkins();
    QApplication::setWindowIcon(QIcon(skin.SkinPath(QStringLiteral("images/orvan-backup.png"))));
    TFormLxBackup window(&skin.sdMain, nullptr, {}, platform::Clock::system());
    window.show();
    return QApplication::exec();
}
