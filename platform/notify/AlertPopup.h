#pragma once

#include "platform/notify/DesktopAlert.h"

#include <QWidget>

class QLabel;

namespace platform::notify {

// Our own alert window, for desktops without a notification service: frameless, on top, never taking the focus,
// in the bottom right corner of the screen's free area. Its header is "lblHeader" and its message "lblText".
class AlertPopup : public QWidget
{
    Q_OBJECT

public:
    static constexpr int captionHeight = 16;

    AlertPopup(const QString& header, const QString& text, const AlertColours& colours);

    // Shows the window; after durationMs it fades away over DesktopAlert::fadeMs, closes and emits gone().
    void showFor(int durationMs);

signals:
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fadeAway();

    AlertColours m_colours;
};

} // namespace platform::notify
