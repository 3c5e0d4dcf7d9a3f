#pragma once

#include "session/AppMonitor.h"
#include "session/LxTransfer.h"
#include "session/Session.h"
#include "tests/support/ScriptedDialogService.h"

#include <QStringList>

#include <functional>

namespace testsupport {

// Every peer of a session for the session routines' tests (its window, progress, keep-alive and client side), and the
// save-back of their watches: the scripted dialogs, and one log of every reaction the routines ask for, in order
// ("SetSessionState 2", "UpdateUI", "AliveTimer off", ...). A session is made on it as on its peers. Main thread.
class FakeSessionWindow : public session::SessionWindow,
                          public session::ProgressView,
                          public session::KeepAlive,
                          public session::SessionClient,
                          public session::SaveBack
{
public:
    operator session::SessionPeers() { return { *this, *this, *this, *this }; }

    void SessionStateChanged(quint8 State) override;
    void BringToFront() override { events.append(QStringLiteral("BringToFront")); }
    void UpdateUI() override { events.append(QStringLiteral("UpdateUI")); }
    void ShowBusyCursor() override { events.append(QStringLiteral("BusyCursor")); }
    void ShowDefaultCursor() override { events.append(QStringLiteral("DefaultCursor")); }
    void SetStatusText(const QString& Text) override { events.append(QStringLiteral("Status ") + Text); }
    foundation::DialogService& Dialogs() override { return dialogs; }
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
    void SetDirectoryCaption(const QString& Text) override { events.append(QStringLiteral("Folder ") + Text); }
    void ShowCurrentDir() override { events.append(QStringLiteral("ShowCurrentDir")); }

    // Throws when asked to switch the timer off while throwOnAliveTimerOff is set (after logging it).
    void SetAliveTimerEnabled(bool Enabled) override;
    bool AliveTimerEnabled() const override { return aliveTimer; }
    void tmAliveTimer() override { events.append(QStringLiteral("AliveTick")); }

    void RefreshList() override { events.append(QStringLiteral("RefreshList")); }
    void ConnectionLost() override;

    // Logs the call and, with lockSession set, sends "rellock" on its `ftp`.
    void ReleaseFileLock(const QString& Name) override;
    bool UploadChangedFile(
        const QString& Name, const QString& LocalFolder, const QString& RemoteFolder, bool& Cancelled) override;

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
