/*
 * Paints a one-line caption fitted to the label's current width. The setters store a flag and
 * schedule a repaint; paintEvent then asks DrawnText for the fitted string on each paint, so a
 * resize needs no extra bookkeeping. Measuring and drawing both take their flags from textFlags,
 * which keeps the two widths in agreement.
 */
#include "foundation/ui/LxLabel.h"

#include "foundation/SkinText.h"

#include <QPainter>
#include <QStyle>

TLxLabel::TLxLabel(QWidget* Parent)
    : QLabel(Parent)
{
    setTextFormat(Qt::PlainText);
}

void TLxLabel::SetShortenCaption(bool Value)
{
    m_shortenCaption = Value;
    // minimumSizeHint depends on this flag, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TLxLabel::SetMinimizePath(bool Value)
{
    m_minimizePath = Value;
    updateGeometry();
    update();
}

void TLxLabel::SetShowAccelChar(bool Value)
{
    m_showAccelChar = Value;
    update();
}

int TLxLabel::textFlags() const
{
    // With the mnemonic flag, "&File" is measured without its ampersand, just as it is drawn.
    return int(alignment()) | Qt::TextSingleLine | (m_showAccelChar ? Qt::TextShowMnemonic : 0);
}

QString TLxLabel::DrawnText() const
{
    const QFontMetrics metrics = fontMetrics();
    const int flags = textFlags();
    return foundation::LabelDrawText(text(), m_shortenCaption, m_minimizePath, contentsRect().width(),
        [&metrics, flags](const QString& s) { return metrics.size(flags, s).width(); });
}

QSize TLxLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // A label that shortens its caption can be as narrow as "..." (and narrower, when a layout insists).
    if (m_shortenCaption || m_minimizePath)
        size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("...")));
    return size;
}

void TLxLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), textFlags(), palette(), isEnabled(), DrawnText(), foregroundRole());
}
