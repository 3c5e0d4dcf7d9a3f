#include "foundation/ui/LxSkinStatusbar.h"

#include <QMouseEvent>
#include <QWindow>

TLxSkinStatusbar::TLxSkinStatusbar(QWidget* Parent)
    : QStatusBar(Parent)
{
    // Qt's own grip would compete with ours.
    setSizeGripEnabled(false);
    SetSizeGrip(true);
}

void TLxSkinStatusbar::SetSizeGrip(bool Value)
{
    if (Value && !m_grip) {
        m_grip = new QWidget(this);
        m_grip->setObjectName(QStringLiteral("SizeGrip"));
        m_grip->setAttribute(Qt::WA_StyledBackground);
        m_grip->setCursor(Qt::SizeFDiagCursor);
        m_grip->setFixedSize(14, 14);
        m_grip->installEventFilter(this);
    }
    if (m_grip) {
        m_grip->setVisible(Value);
        placeGrip();
    }
}

void TLxSkinStatusbar::placeGrip()
{
    // The grip sits in the corner, outside the bar's layout, so that it stays right of every panel; the layout
    // keeps its place free.
    const bool shown = m_grip && !m_grip->isHidden();
    setContentsMargins(0, 0, shown ? m_grip->width() : 0, 0);
    if (shown) {
        m_grip->move(width() - m_grip->width(), height() - m_grip->height());
        m_grip->raise();
    }
}

void TLxSkinStatusbar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    placeGrip();
}

bool TLxSkinStatusbar::startSizing(const QPoint& globalPos)
{
    QWidget* form = window();
    if (form->isMaximized() || form->isFullScreen())
        return false;
    QWindow* handle = form->windowHandle();
    if (handle && handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge))
        return false;
    m_pressPos = globalPos;
    m_pressGeometry = form->geometry();
    return true;
}

bool TLxSkinStatusbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_grip)
        return QStatusBar::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_sizing = startSizing(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseMove:
        if (m_sizing) {
            const QPoint delta = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_pressPos;
            window()->resize(m_pressGeometry.size() + QSize(delta.x(), delta.y()));
        }
        return true;
    case QEvent::MouseButtonRelease:
        m_sizing = false;
        return true;
    default:
        return QStatusBar::eventFilter(watched, event);
    }
}

void TLxSkinStatusbar::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so that the press does not reach a frameless window, which would start moving.
    event->accept();
}
