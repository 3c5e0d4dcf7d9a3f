/*
 * Supplies the colours of the backup agent's alert window and sends both overridden show calls
 * through DoShowAlert, whose Wait flag picks the base class's waiting or returning call.
 */
#include "backup/ui/LxDesktopAlerts.h"

#include "foundation/BgrColor.h"

// Colours() is static, so it can run here, before the base class it feeds is constructed.
TLxDesktopAlert::TLxDesktopAlert(QObject* Owner)
    : DesktopAlert(Colours(), Owner)
{
}

platform::notify::AlertColours TLxDesktopAlert::Colours()
{
    const QColor font = foundation::BgrColor(0xF4EDAE);
    // Designated initialisers must keep the order in which AlertColours declares its fields.
    return {
        .frame = foundation::BgrColor(0x948F65),
        .windowFrom = foundation::BgrColor(0x333011),
        .windowTo = foundation::BgrColor(0x9F9537),
        .headerFont = font,
        .messageFont = font,
        .captionFrom = foundation::BgrColor(0),
        .captionTo = foundation::BgrColor(0),
    };
}

void TLxDesktopAlert::DoShowAlert(const QString& Header, const QString& Text, int DurationMs, bool Wait)
{
    if (Wait)
        showAndWait(Header, Text, DurationMs);
    else
        show(Header, Text, DurationMs);
}

void TLxDesktopAlert::ShowAlert(const QString& Header, const QString& Text, int DurationMs)
{
    DoShowAlert(Header, Text, DurationMs, false);
}

void TLxDesktopAlert::ShowAlertAndWait(const QString& Header, const QString& Text, int DurationMs)
{
    DoShowAlert(Header, Text, DurationMs, true);
}
