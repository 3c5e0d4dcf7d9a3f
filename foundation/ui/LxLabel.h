#pragma once

#include <QLabel>

// A one-line label that fits its caption to its width when it is drawn: with ShortenCaption the caption loses
// characters from its end behind "..." (down to "..." alone), otherwise with MinimizePath it is shortened as a
// path; text() always keeps the whole caption. With ShowAccelChar (on by default) "&&" draws as "&" and "&x"
// underlines x. A disabled label draws in the palette's disabled colours. Main thread only.
class TLxLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TLxLabel(QWidget* Parent = nullptr);

    bool ShortenCaption() const { return m_shortenCaption; }
    void SetShortenCaption(bool Value);
    bool MinimizePath() const { return m_minimizePath; }
    void SetMinimizePath(bool Value);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool Value);

    // The text as drawn at the label's current width.
    QString DrawnText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textFlags() const;

    bool m_shortenCaption = false;
    bool m_minimizePath = false;
    bool m_showAccelChar = true;
};
