#pragma once

#include "agent/BackupAgent.h"
#include "tests/backup/RecordingRunViews.h"

#include <QString>

namespace testsupport {

// The agent's windows as a test sees them: the run's views record into one list, with the icon's showing and
// hiding and the offer of the default job among them.
class RecordingAgentViews : public agent::AgentViews
{
public:
    backup::RunAlert& Alert() override { return run; }
    backup::RunTrayIcon& TrayIcon() override { return run; }
    void ShowTrayIcon(bool Visible) override
    {
        run.calls << (Visible ? QStringLiteral("Icon|shown") : QStringLiteral("Icon|hidden"));
    }
    backup::CredentialsDialog& Credentials() override { return run; }
    bool ConfirmDefaultJob() override
    {
        run.calls << QStringLiteral("Offer");
        return confirm;
    }

    testsupport::RecordingRunViews run;
    bool confirm = true;
};

} // namespace testsupport
