#pragma once

#include <QPoint>
#include <QRect>
#include <QStatusBar>

// The skinned status bar; with SizeGrip on it has a grip in its bottom-right corner (a child named "SizeGrip",
// drawn by the skin) by which the user sizes its window, also a frameless one. Over the grip the cursor is the
// diagonal sizing cursor; a press on it starts the desktop's own sizing of the window from that corner, or, where
// the desktop offers none, sizes the window with the mouse itself. A maximised window is not sized. A press
// elsewhere on the bar does nothing of its own. Main thread only.
class TLxSkinStatusbar : public QStatusBar
{
    Q_OBJECT

public:
    explicit TLxSkinStatusbar(QWidget* Parent = nullptr);

    bool SizeGrip() const { return m_grip != nullptr && !m_grip->isHidden(); }
    void SetSizeGrip(bool Value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool startSizing(const QPoint& globalPos);
    void placeGrip();

    QWidget* m_grip = nullptr;
    bool m_sizing = false;
    QPoint m_pressPos;
    QRect m_pressGeometry;
};
