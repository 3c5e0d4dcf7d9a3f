#pragma once

#include <QToolButton>

// A tool bar button that sizes its width to its glyph and caption: the glyph (its icon, or without one the image
// size of the TLxSkinToolbar it sits on), plus the caption's width in its font, plus AutoSizeMargin. The width
// follows every caption change (SetCaption, or the text of the action linked by SetAction) and every change of the two
// properties; with AutoSize off the width stays as set. Its accessible name is its hint (the tool tip, which a linked
// action sets), kept up to date, and assistive technology can press it and open its menu. Main thread only.
class TLxSkinSpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TLxSkinSpeedButton(QWidget* Parent = nullptr);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    int AutoSizeMargin() const { return m_autoSizeMargin; }
    void SetAutoSizeMargin(int Value);

    // The caption; QAbstractButton::setText gives no notice of a change, so callers set it here.
    void SetCaption(const QString& Caption);
    // The linked action, whose text and icon the button shows; later changes of the action resize it too.
    void SetAction(QAction* Action);

    void AdjustWidth();

protected:
    void actionEvent(QActionEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool m_autoSize = true;
    int m_autoSizeMargin = 10;
};
