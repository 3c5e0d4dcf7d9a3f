#include "backup/ui/LxDesktopAlerts.h"

namespace {

// A colour in the 0x00BBGGRR form the alert's colours were first chosen in.
QColor fromBgr(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

TLxDesktopAlert::TLxDesktopAlert(QObject* Owner)
    : DesktopAlert(Colours(), Owner)
{
}

platform::notify::AlertColours TLxDesktopAlert::Colours()
{
    const QColor font = fromBgr(0xF4EDAE);
    return {
        .frame = fromBgr(0x948F65),
        .windowFrom = fromBgr(0x333011),
        .windowTo = fromBgr(0x9F9537),
        .headerFont = font,
        .messageFont = font,
        .captionFrom = fromBgr(0),
        .captionTo = fromBgr(0),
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
