#pragma once

#include "session/LxTransfer.h"
#include "session/Session.h"
#include "tests/support/ScriptedDialogService.h"

#include <QStringList>

#include <functional>

namespace testsupport {

// A SessionWindow for the session routines' tests: the scripted dialogs, and a log of every window reaction the
// routines ask for, in order ("SetSessionState 2", "UpdateUI", "AliveTimer off", ...). Main thread.
class FakeSessionWindow : public session::SessionWindow
{
public:
    void SessionStateChanged(quint8 State) override;
    // Throws when asked to switch the timer off while throwOnAliveTimerOff is set (after logging it).
    void SetAliveTimerEnabled(bool Enabled) override;
    bool AliveTimerEnabled() const override { return aliveTimer; }
    void tmAliveTimer() override { events.append(QStringLiteral("AliveTick")); }
    void BringToFront() override { events.append(QStringLiteral("BringToFront")); }
    void RefreshList() override { events.append(QStringLiteral("RefreshList")); }
    void UpdateUI() override { events.append(QStringLiteral("UpdateUI")); }
    void ShowBusyCursor() override { events.append(QStringLiteral("BusyCursor")); }
    void ShowDefaultCursor() override { events.append(QStringLiteral("DefaultCursor")); }
    void SetStatusText(const QString& Text) override { events.append(QStringLiteral("Status ") + Text); }
    void ConnectionLost() override;
    foundation::DialogService& Dialogs() override { return dialogs; }
    // Logs the call and, with lockSession set, sends "rellock" on its `ftp`.
    void ReleaseFileLock(const QString& Name) override;
    bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled) override;
    void ShowMailAlert(const QString& Message) override { events.append(QStringLiteral("MailAlert ") + Message); }
    void SetProgressTimerEnabled(bool Enabled) override
    {
        events.append(Enabled ? QStringLiteral("ProgressTimer on") : QStringLiteral("ProgressTimer off"));
    }
    void ShowProgressGauge(bool Visible) override
    {
        events.append(Visible ? QStringLiteral("Gauge shown") : QStringLiteral("Gauge hidden"));
    }
    void SetProgressGauge(int Percent) override { events.append(QStringLiteral("Gauge ") + QString::number(Percent)); }
    void SetFileListEnabled(bool Enabled) override
    {
        events.append(Enabled ? QStringLiteral("FileList on") : QStringLiteral("FileList off"));
    }
    void SetDirectoryCaption(const QString& Text) override { events.append(QStringLiteral("Caption ") + Text); }
    void ShowCurrentDir() override { events.append(QStringLiteral("ShowCurrentDir")); }

    ScriptedDialogService dialogs;
    QStringList events;
    bool aliveTimer = true;
    bool throwOnAliveTimerOff = false;
    // When set, UploadChangedFile runs this engine's real modal upload (after logging the call); else it fails.
    TLxTransfer* uploadEngine = nullptr;
    session::Session* lockSession = nullptr;
    // Run by ConnectionLost after it is logged: the test's stand-in for the window's question and reconnect.
    std::function<void()> onConnectionLost;
};

// What the main window sets up at start: the special folders' names and captions, and the home folder on show;
// with Home, the session record's home and current folder as a login into that home leaves them.
void LoadStartState(session::Session& Core, const QString& Home = QString());

} // namespace testsupport
