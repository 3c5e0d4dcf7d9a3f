/*
 * Prepares the process for one agent start and decides whether it runs with windows or without.
 * BackupAgentProgram sets up the program objects, then the language, and only then hands the
 * command line to RunAgent, whose result it returns. Under a QApplication it passes a
 * DesktopViews, through which the run reaches the tray icon, the alert, the credentials window and
 * the default job's offer; otherwise it passes null.
 */
#include "agent/ui/LxBackupAgent.h"

#include "agent/ui/LxBackupConfirmStandardJobDlg.h"
#include "backup/ui/LxBackupAgentTrayModule.h"
#include "backup/ui/LxBackupCredentialsDlg.h"
#include "backup/ui/LxDesktopAlerts.h"
#include "foundation/LanguageSetting.h"
#include "foundation/LxSharedUtils.h"
#include "foundation/ProgramObjects.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <optional>

namespace {

// The agent's windows, each made when the agent first needs it.
class DesktopViews final : public agent::AgentViews
{
public:
    backup::RunAlert& Alert() override
    {
        if (!m_alert)
            m_alert.emplace();
        return *m_alert;
    }
    backup::RunTrayIcon& TrayIcon() override { return trayModule(); }
    void ShowTrayIcon(bool Visible) override
    {
        // Hiding bypasses trayModule(), so a hide without an earlier show does not build a tray
        // module just to hide its icon.
        if (Visible)
            trayModule().ShowIcon();
        else if (m_trayModule)
            m_trayModule->TrayIcon->hide();
    }
    backup::CredentialsDialog& Credentials() override { return m_credentials; }
    bool ConfirmDefaultJob() override { return ::ConfirmDefaultJob(); }

private:
    TTrayModule& trayModule()
    {
        if (!m_trayModule)
            m_trayModule.emplace();
        return *m_trayModule;
    }

    std::optional<TTrayModule> m_trayModule;
    std::optional<TLxDesktopAlert> m_alert;
    backup::CredentialsWindow m_credentials;
};

} // namespace

QString ReadUiLanguage()
{
    return foundation::readLanguageSetting().value_or(QString());
}

namespace agent {

int BackupAgentProgram(const QStringList& CommandLine, const AgentOptions& Options)
{
    const foundation::ProgramObjects objects(foundation::Program::BackupAgent);
    InitLanguage(ReadUiLanguage());
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return RunAgent(CommandLine, nullptr, Options);
    // Declared after objects, so the windows are destroyed before the program objects.
    DesktopViews views;
    return RunAgent(CommandLine, &views, Options);
}

} // namespace agent
