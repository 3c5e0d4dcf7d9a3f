#pragma once

#include <QColor>

namespace foundation {

// A colour in the stored 0x00BBGGRR form (red in the low byte) that skins, interface values and the programs'
// own colour choices use; the high byte is ignored. For the windows' code (Qt Gui).
inline QColor BgrColor(quint32 Value)
{
    return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

} // namespace foundation
