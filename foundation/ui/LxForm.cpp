#include "foundation/ui/LxForm.h"

#include "foundation/LxDebugUtils.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace foundation {

namespace {

// Wayland leaves the position of a window to the compositor; there a stored position is neither applied
// nor meaningful.
bool windowsArePlaced()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

FormWindowState stateOf(const QWidget& window)
{
    if (window.isMinimized())
        return FormWindowState::Minimized;
    if (window.isMaximized())
        return FormWindowState::Maximized;
    return FormWindowState::Normal;
}

} // namespace

FormBehaviour::FormBehaviour(QWidget& Window, const QString& ClassName, FormBorder Border)
    : m_window(Window)
    , m_className(ClassName)
    , m_border(Border)
{
    if (Border == FormBorder::None)
        m_window.setWindowFlag(Qt::FramelessWindowHint);
}

void FormBehaviour::restore(bool withSize)
{
    const StoredPlacement stored = m_store.read(m_className, withSize);
    StoredPlacement used = stored;
    if (!withSize) {
        used.width.reset();
        used.height.reset();
    }
    const QRect current = m_window.geometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect();
    if (const std::optional<QRect> bounds = placementBounds(used, current, desktop)) {
        if (windowsArePlaced())
            m_window.setGeometry(*bounds);
        else
            m_window.resize(bounds->size());
    }
    applyState(stored.state);
}

void FormBehaviour::applyState(std::optional<FormWindowState> state)
{
    if (!state)
        return;
    Qt::WindowStates states = m_window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (*state == FormWindowState::Minimized)
        states |= Qt::WindowMinimized;
    else if (*state == FormWindowState::Maximized)
        states |= Qt::WindowMaximized;
    m_window.setWindowState(states);
}

void FormBehaviour::RestorePlacement()
{
    restore(true);
}

void FormBehaviour::RestorePosition()
{
    restore(false);
}

void FormBehaviour::SavePlacement()
{
    if (!m_store.write(m_className, m_window.normalGeometry(), stateOf(m_window)))
        DebugTrace(QStringLiteral("TLxForm.SavePlacement: the placement of ") + m_className
            + QStringLiteral(" was not stored"));
}

void FormBehaviour::beforeShow()
{
    if (!m_shown) {
        m_shown = true;
        if (storesPlacement(m_border))
            RestorePlacement();
    }
    // Actions and shortcuts may be added at any time before a show; each show ties the new ones too.
    for (QAction* action : m_window.findChildren<QAction*>()) {
        if (action->shortcutContext() == Qt::ApplicationShortcut)
            action->setShortcutContext(Qt::WindowShortcut);
    }
    for (QShortcut* shortcut : m_window.findChildren<QShortcut*>()) {
        if (shortcut->context() == Qt::ApplicationShortcut)
            shortcut->setContext(Qt::WindowShortcut);
    }
    if (OwnTaskbarEntry) {
        // Qt ties a window with an owner to it when it makes the native window; untie it before the window
        // reaches the screen, where the desktop reads the tie.
        m_window.winId();
        if (QWindow* window = m_window.windowHandle())
            window->setTransientParent(nullptr);
    }
}

void FormBehaviour::closeAccepted()
{
    if (StorePlacement && storesPlacement(m_border))
        SavePlacement();
}

bool FormBehaviour::IsOnDesktop(int X, int Y)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && foundation::IsOnDesktop(screen->virtualGeometry(), X, Y);
}

void FormBehaviour::CenterOnForm(const QWidget& Other)
{
    m_window.move(CentredOn(Other.frameGeometry(), m_window.frameGeometry().size()));
}

void FormBehaviour::SafeSetFocus(QWidget* Control)
{
    if (!Control || Control->hasFocus())
        return;
    Control->setFocus(Qt::OtherFocusReason);
}

} // namespace foundation

void TLxForm::done(int result)
{
    if (!CloseQuery())
        return;
    behaviour().closeAccepted();
    QDialog::done(result);
}

void TLxForm::closeEvent(QCloseEvent* event)
{
    // QDialog turns a close of its window into reject(), which runs the close query in done().
    QDialog::closeEvent(event);
}
