/*
 * Stores window placements in the registry hive and works out the bounds a window takes from them.
 * Reading turns unusable values into empty ones, and placementBounds then fills those gaps from
 * the current bounds and rejects a corner off the desktop. Names of values and states are defined
 * once here for both reading and writing.
 */
#include "foundation/FormPlacement.h"

namespace foundation {

namespace {

const QString leftName = QStringLiteral("Left");
const QString topName = QStringLiteral("Top");
const QString widthName = QStringLiteral("Width");
const QString heightName = QStringLiteral("Height");
const QString stateName = QStringLiteral("State");

std::optional<int> readNumber(const platform::registry::RegistryHive& hive, const QString& key, const QString& name)
{
    const std::optional<QString> text = hive.readValue(key, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Blanks around the number are accepted; a number too large for int fails like any other bad
    // text.
    const int value = text->trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Applied to width and height only, because left and top may rightly be zero or negative, as on a
// monitor left of the primary one.
std::optional<int> positive(std::optional<int> value)
{
    if (value && *value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

bool storesPlacement(FormBorder border)
{
    return border == FormBorder::None || border == FormBorder::Sizeable || border == FormBorder::SizeableToolWindow;
}

QString windowStateName(FormWindowState state)
{
    switch (state) {
    case FormWindowState::Minimized:
        return QStringLiteral("wsMinimized");
    case FormWindowState::Maximized:
        return QStringLiteral("wsMaximized");
    case FormWindowState::Normal:
        break;
    }
    return QStringLiteral("wsNormal");
}

std::optional<FormWindowState> parseWindowStateName(const QString& name)
{
    // Compares with the names that writing uses, so the two cannot drift apart. Letter case
    // matters.
    for (const FormWindowState state :
        { FormWindowState::Normal, FormWindowState::Minimized, FormWindowState::Maximized }) {
        if (name == windowStateName(state))
            return state;
    }
    return std::nullopt;
}

bool IsOnDesktop(const QRect& Desktop, int X, int Y)
{
    // Computed in 64 bits so that position plus size cannot overflow. A desktop at 0 with width
    // 1920 accepts X from 0 to 1920.
    const qint64 right = qint64(Desktop.x()) + Desktop.width();
    const qint64 bottom = qint64(Desktop.y()) + Desktop.height();
    return X >= Desktop.x() && X <= right && Y >= Desktop.y() && Y <= bottom;
}

QPoint CentredOn(const QRect& FormFrame, const QSize& DialogSize)
{
    // Each half is cut separately: a frame at 100 with width 801 and a dialog of width 300 give
    // 100 + 400 - 150 = 350. The result may lie off the desktop, as nothing is clamped here.
    return QPoint(FormFrame.x() + FormFrame.width() / 2 - DialogSize.width() / 2,
        FormFrame.y() + FormFrame.height() / 2 - DialogSize.height() / 2);
}

std::optional<QRect> placementBounds(const StoredPlacement& stored, const QRect& current, const QRect& desktop)
{
    const QRect bounds(stored.left.value_or(current.x()), stored.top.value_or(current.y()),
        stored.width.value_or(current.width()), stored.height.value_or(current.height()));
    // Only the top-left corner is tested, so a window may still reach past the right or bottom
    // edge.
    if (!IsOnDesktop(desktop, bounds.x(), bounds.y()))
        return std::nullopt;
    return bounds;
}

PlacementStore::PlacementStore(platform::registry::RegistryHive hive)
    : m_hive(std::move(hive))
{
}

QString PlacementStore::keyPath(const QString& className)
{
    return QStringLiteral("Software\\Orvan\\") + className;
}

StoredPlacement PlacementStore::read(const QString& className, bool create) const
{
    const QString key = keyPath(className);
    if (create)
        m_hive.openKey(key, true);
    StoredPlacement stored;
    stored.left = readNumber(m_hive, key, leftName);
    stored.top = readNumber(m_hive, key, topName);
    stored.width = positive(readNumber(m_hive, key, widthName));
    stored.height = positive(readNumber(m_hive, key, heightName));
    const std::optional<QString> state = m_hive.readValue(key, stateName);
    // No stored state means normal, while an unknown name stays empty, so a caller can tell the
    // two apart.
    stored.state = state ? parseWindowStateName(*state) : FormWindowState::Normal;
    return stored;
}

bool PlacementStore::write(const QString& className, const QRect& normal, FormWindowState state) const
{
    const QString key = keyPath(className);
    bool ok = m_hive.writeValue(key, leftName, QString::number(normal.x()));
    // The write stands before "&& ok" so that it runs even after an earlier one failed. A false
    // result can therefore leave a record with some values new and others old.
    ok = m_hive.writeValue(key, topName, QString::number(normal.y())) && ok;
    ok = m_hive.writeValue(key, widthName, QString::number(normal.width())) && ok;
    ok = m_hive.writeValue(key, heightName, QString::number(normal.height())) && ok;
    ok = m_hive.writeValue(key, stateName, windowStateName(state)) && ok;
    return ok;
}

} // namespace foundation
