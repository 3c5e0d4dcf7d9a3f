#include "foundation/ui/SkinFrame.h"

#include "foundation/Translate.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace foundation {

namespace {

// The tool tip, and the name by which assistive technology finds the button: the frame's buttons show only a picture.
void setHint(QPushButton* Button, const QString& Hint)
{
    Button->setToolTip(Hint);
    Button->setAccessibleName(Hint);
}

} // namespace

SkinFrame::SkinFrame(QWidget* Window, int Buttons)
    : QObject(Window)
    , m_window(Window)
    , m_strip(new QWidget(Window))
    , m_caption(new QLabel(Window->windowTitle(), m_strip))
{
    m_window->setWindowFlag(Qt::FramelessWindowHint);
    // Without a frame of the desktop's, the skin draws the window's edge; a plain widget draws a styled
    // background and border only when asked to.
    m_window->setAttribute(Qt::WA_StyledBackground);
    m_strip->setObjectName(QStringLiteral("TitleStrip"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_caption->setObjectName(QStringLiteral("Caption"));

    auto* layout = new QHBoxLayout(m_strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption, 1);
    m_ownButtons = new QHBoxLayout;
    m_ownButtons->setSpacing(0);
    layout->addLayout(m_ownButtons);

    if (Buttons & Minimize) {
        QPushButton* button = makeButton(QStringLiteral("Minimize"), _("Minimize"));
        connect(button, &QPushButton::clicked, m_window, &QWidget::showMinimized);
        layout->addWidget(button);
    }
    if (Buttons & Maximize) {
        m_maximize = makeButton(QStringLiteral("Maximize"), _("Maximize"));
        connect(m_maximize, &QPushButton::clicked, m_window, [this] {
            if (m_window->isMaximized())
                m_window->showNormal();
            else
                m_window->showMaximized();
        });
        layout->addWidget(m_maximize);
    }
    if (Buttons & Close) {
        QPushButton* button = makeButton(QStringLiteral("Close"), _("Close"));
        connect(button, &QPushButton::clicked, m_window, &QWidget::close);
        layout->addWidget(button);
    }
    updateMaximizeButton();
    m_window->installEventFilter(this);
}

QPushButton* SkinFrame::makeButton(const QString& Name, const QString& Hint)
{
    auto* button = new QPushButton(m_strip);
    button->setObjectName(Name);
    setHint(button, Hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* SkinFrame::AddButton(const QString& Name, const QString& Hint)
{
    QPushButton* button = makeButton(Name, Hint);
    m_ownButtons->addWidget(button);
    return button;
}

void SkinFrame::updateMaximizeButton()
{
    if (!m_maximize)
        return;
    // The skin draws "restore" on a maximised window's button by this property (QWidget's own "maximized" is
    // the button's).
    const bool maximized = m_window->isMaximized();
    if (m_maximize->property("windowMaximized").toBool() == maximized)
        return;
    m_maximize->setProperty("windowMaximized", maximized);
    setHint(m_maximize, maximized ? _("Restore") : _("Maximize"));
    m_maximize->style()->unpolish(m_maximize);
    m_maximize->style()->polish(m_maximize);
}

bool SkinFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowTitleChange:
        m_caption->setText(m_window->windowTitle());
        break;
    case QEvent::WindowStateChange:
        updateMaximizeButton();
        break;
    case QEvent::MouseButtonPress: {
        // Presses reach the window itself only from its bare surface: every widget that works with the mouse
        // has taken its own.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || m_window->isMaximized())
            break;
        QWindow* handle = m_window->windowHandle();
        if (handle && handle->startSystemMove())
            return true;
        m_moving = true;
        m_pressOffset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (m_moving) {
            m_window->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_pressOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_moving) {
            m_moving = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace foundation
