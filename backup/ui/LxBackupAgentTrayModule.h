#pragma once

#include "backup/RunViews.h"

#include <QIcon>
#include <QObject>

class QSystemTrayIcon;

// The backup agent's notification-area icon, whose hint tells what the agent's run is doing. On a desktop without
// a notification area the icon is simply not seen; nothing fails. The agent shows it when a run starts (ShowIcon);
// it is hidden at the latest when the module goes. Main thread only; needs a QApplication.
class TTrayModule : public QObject, public backup::RunTrayIcon
{
    Q_OBJECT

public:
    explicit TTrayModule(QObject* Owner = nullptr);
    ~TTrayModule() override;

    // Makes the icon visible where the desktop has a notification area; elsewhere there is nothing to show it in.
    void ShowIcon();
    // The icon's hint.
    void SetHint(const QString& Hint) override;

    QIcon ILTrayIcon;
    QSystemTrayIcon* TrayIcon = nullptr;
};
