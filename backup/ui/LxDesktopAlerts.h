#pragma once

#include "backup/RunViews.h"
#include "platform/notify/DesktopAlert.h"

// The backup agent's desktop alert: the desktop's notifications, or where the desktop has none, our own alert
// window in the agent's colours. Made by the agent and handed to its run; main thread only.
class TLxDesktopAlert : public platform::notify::DesktopAlert, public backup::RunAlert
{
    Q_OBJECT

public:
    explicit TLxDesktopAlert(QObject* Owner = nullptr);

    // The colours of our own alert window.
    static platform::notify::AlertColours Colours();

    // Shows the alert for DurationMs; with Wait it returns once the alert has gone (after the duration and the
    // fade, at most 10 s later whatever the desktop does), processing events meanwhile.
    void DoShowAlert(const QString& Header, const QString& Text, int DurationMs, bool Wait);
    void ShowAlert(const QString& Header, const QString& Text, int DurationMs) override;
    void ShowAlertAndWait(const QString& Header, const QString& Text, int DurationMs) override;
};
