#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace foundation {

// The frame of a skinned frameless window (the main window, the transfer window, the player and the playlist):
// a title strip ("TitleStrip") with the window's caption ("Caption"), the window's own buttons and the frame
// buttons "Minimize", "Maximize" and "Close", each a named skin object. A press on the window's bare surface
// (the strip, labels and other widgets that take no mouse press) moves the window by the desktop's own move,
// or, where the desktop offers none, by following the mouse; the window's size goes by its status bar's grip
// (TLxSkinStatusbar). The window puts TitleStrip() into its own layout. Main thread only; the window owns the
// frame (its QObject parent).
class SkinFrame : public QObject
{
    Q_OBJECT

public:
    enum Button { Minimize = 1, Maximize = 2, Close = 4 };

    // Makes Window frameless and builds the strip with the frame buttons Buttons (a set of Button).
    SkinFrame(QWidget* Window, int Buttons);

    QWidget* TitleStrip() const { return m_strip; }

    // A button of the window's own, placed before the frame buttons; Name is its object name, Hint its tooltip and
    // accessible name.
    QPushButton* AddButton(const QString& Name, const QString& Hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* makeButton(const QString& Name, const QString& Hint);
    void updateMaximizeButton();

    QWidget* m_window;
    QWidget* m_strip;
    QLabel* m_caption;
    QHBoxLayout* m_ownButtons;
    QPushButton* m_maximize = nullptr;
    bool m_moving = false;
    QPoint m_pressOffset;
};

} // namespace foundation
