#pragma once

#include "session/LxFtpClient.h"
#include "session/SessionHost.h"
#include "tests/support/ScriptedDialogService.h"

#include <QStringList>

namespace testsupport {

// A SessionHost for the session routines' tests: a real main connection `ftp` (not connected until the
// test connects it), the scripted dialogs, and a log of every window reaction the routines ask for, in
// order ("SetSessionState 2", "UpdateUI", "AliveTimer off", ...). Main thread.
class FakeSessionHost : public SessionHost
{
public:
    FakeSessionHost();

    TLxFtpClient& ftp() override { return m_ftp; }
    void SetSessionState(quint8 State) override;
    bool IsLoggedIn() const override { return session.SessionState == 2; }
    bool IsFtpConnected() override;
    bool InHomeFolder() const override { return homeFolderOnShow; }
    // Throws when asked to switch the timer off while throwOnAliveTimerOff is set (after logging it).
    void SetAliveTimerEnabled(bool Enabled) override;
    bool AliveTimerEnabled() const override { return aliveTimer; }
    void RefreshList() override { events.append(QStringLiteral("RefreshList")); }
    void UpdateUI() override { events.append(QStringLiteral("UpdateUI")); }
    void ShowBusyCursor() override { events.append(QStringLiteral("BusyCursor")); }
    void ShowDefaultCursor() override { events.append(QStringLiteral("DefaultCursor")); }
    void SetStatusText(const QString& Text) override { events.append(QStringLiteral("Status ") + Text); }
    void ConnectionLost() override { events.append(QStringLiteral("ConnectionLost")); }
    foundation::DialogService& Dialogs() override { return dialogs; }
    void ReleaseFileLock(const QString& Name) override { events.append(QStringLiteral("ReleaseFileLock ") + Name); }
    bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled) override;

    ScriptedDialogService dialogs;
    QStringList events;
    bool homeFolderOnShow = true;
    bool aliveTimer = true;
    bool throwOnAliveTimerOff = false;

private:
    TLxFtpClient m_ftp;
};

} // namespace testsupport
