/*
 * Draws a small alert window and runs its life: the constructor builds the labels and fixes the
 * size, showFor() places the window and starts a timer, fadeAway() animates the opacity, and
 * gone() comes after the window is hidden. The window does not delete itself; AlertShowing, which
 * makes it, does so in its destructor.
 */
#include "platform/notify/AlertPopup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace platform::notify {

namespace {

constexpr int popupWidth = 330;
constexpr int popupMinimumHeight = 110;
constexpr int screenMargin = 8;

QLabel* makeLabel(const QString& name, const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps "<" or "&" in a file name from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

AlertPopup::AlertPopup(const QString& header, const QString& text, const AlertColours& colours)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_colours(colours)
{
    setObjectName(QStringLiteral("DesktopAlertPopup"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    QLabel* headerLabel = makeLabel(QStringLiteral("lblHeader"), header, colours.headerFont, this);
    QFont bold = headerLabel->font();
    bold.setBold(true);
    headerLabel->setFont(bold);
    QLabel* textLabel = makeLabel(QStringLiteral("lblText"), text, colours.messageFont, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, captionHeight + 8, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(headerLabel);
    layout->addWidget(textLabel, 1, Qt::AlignTop);

    setFixedWidth(popupWidth);
    // The width is fixed, so the height follows from how the text wraps at 330 pixels; short
    // messages still get 110.
    setFixedHeight(std::max(popupMinimumHeight, layout->heightForWidth(popupWidth)));
}

void AlertPopup::showFor(int durationMs)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last column inside: for an area 1920 wide from 0 it is 1919, so x
        // is 1582 and the window ends at 1911, leaving 8 columns free.
        move(area.right() - popupWidth - screenMargin + 1, area.bottom() - height() - screenMargin + 1);
    }
    show();
    QTimer::singleShot(std::max(durationMs, 0), this, &AlertPopup::fadeAway);
}

void AlertPopup::fadeAway()
{
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(DesktopAlert::fadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        emit gone();
    });
    fade->start();
}

void AlertPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The gradient starts below the caption strip, which is painted over the first rows
    // afterwards.
    QLinearGradient window(0, captionHeight, 0, height());
    window.setColorAt(0, m_colours.windowFrom);
    window.setColorAt(1, m_colours.windowTo);
    painter.fillRect(rect(), window);

    QLinearGradient caption(0, 0, width(), 0);
    caption.setColorAt(0, m_colours.captionFrom);
    caption.setColorAt(1, m_colours.captionTo);
    painter.fillRect(QRect(0, 0, width(), captionHeight), caption);

    painter.setPen(m_colours.frame);
    // The pen draws a rectangle one pixel wider and higher than given, so without the adjustment
    // the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace platform::notify
