#pragma once

#include "platform/registry/RegistryHive.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace foundation {

// The border kinds a window is designed with. Only the kinds the user can size (and the frameless
// windows, which size themselves) remember their placement; fixed dialogs always open as designed.
enum class FormBorder { None, Single, Sizeable, Dialog, ToolWindow, SizeableToolWindow };

bool storesPlacement(FormBorder border);

// The window state as the placement record names it.
enum class FormWindowState { Normal, Minimized, Maximized };

QString windowStateName(FormWindowState state); // "wsNormal", "wsMinimized", "wsMaximized"
std::optional<FormWindowState> parseWindowStateName(const QString& name); // none for any other text

// True when (X, Y) lies on the desktop, all four edges inclusive: the right edge is Desktop.x() + width and the
// bottom edge Desktop.y() + height, one pixel beyond QRect's own right() and bottom().
bool IsOnDesktop(const QRect& Desktop, int X, int Y);

// Where a window of DialogSize goes to sit centred on a window with the frame FormFrame (halves rounded toward
// zero).
QPoint CentredOn(const QRect& FormFrame, const QSize& DialogSize);

// What one window class's placement record holds. A value that is absent or unusable (not a decimal number,
// or a width or height of 0 or below) is left empty, so the window keeps what it was designed with. An absent
// state reads as normal; a state name that is not one of the three is left empty.
struct StoredPlacement
{
    std::optional<int> left;
    std::optional<int> top;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<FormWindowState> state;
};

// The bounds a window takes from its record: each stored value replaces the current one. None when the
// resulting top-left corner is off the desktop (a monitor was removed); the window then keeps its bounds.
std::optional<QRect> placementBounds(const StoredPlacement& stored, const QRect& current, const QRect& desktop);

// The placement records of the windows, one key per window class below "Software\Orvan" of the user's
// registry hive (a fixed key, independent of the vendor record). Main thread in practice; each call reads or
// writes the hive afresh.
class PlacementStore
{
public:
    explicit PlacementStore(platform::registry::RegistryHive hive = platform::registry::RegistryHive());

    // "Software\Orvan\" followed by the class name.
    static QString keyPath(const QString& className);

    // With create, a missing key is made, as a window that restores its placement does; without it the hive is
    // only read.
    StoredPlacement read(const QString& className, bool create) const;

    // Writes "Left", "Top", "Width", "Height" as decimal text and "State"; false when the hive refused a value.
    bool write(const QString& className, const QRect& normal, FormWindowState state) const;

private:
    platform::registry::RegistryHive m_hive;
};

} // namespace foundation
