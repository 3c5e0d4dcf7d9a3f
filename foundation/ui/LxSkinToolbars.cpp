/*
 * Builds a tool bar whose buttons can show their hints in a label. AddActionButtons creates one
 * relay for the whole group and installs it as event filter on each new button. The relay swaps
 * the label's text on Enter and restores it on Leave, so the buttons share one saved text.
 */
#include "foundation/ui/LxSkinToolbars.h"

#include "foundation/ui/LxSkinSpeedButton.h"

#include <QAction>
#include <QEvent>
#include <QLabel>

namespace {

// Puts the hint of the hovered button into the label and the label's own text back afterwards.
class HintRelay : public QObject
{
public:
    explicit HintRelay(QLabel* Label)
        : QObject(Label)
        , m_label(Label)
    {
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const auto* button = static_cast<QWidget*>(Watched);
        if (Event->type() == QEvent::Enter && button->isEnabled()) {
            // Save only while no hint is showing; a second Enter without a Leave would otherwise
            // store a hint as the label's own text.
            if (!m_shown)
                m_ownText = m_label->text();
            m_shown = true;
            m_label->setText(button->toolTip());
        } else if (Event->type() == QEvent::Leave && m_shown) {
            m_shown = false;
            m_label->setText(m_ownText);
        }
        return false;
    }

private:
    QLabel* m_label;
    QString m_ownText;
    bool m_shown = false;
};

} // namespace

TLxSkinToolbar::TLxSkinToolbar(QWidget* Parent)
    : QToolBar(Parent)
{
    setMovable(false);
    setFloatable(false);
}

TLxSkinSpeedButton* TLxSkinToolbar::AddButton(const QString& Name, QAction* Action)
{
    auto* button = new TLxSkinSpeedButton(this);
    button->setObjectName(Name);
    if (Action)
        button->SetAction(Action);
    addWidget(button);
    return button;
}

void TLxSkinToolbar::AddActionButtons(std::initializer_list<QAction*> Actions, QLabel* HintLabel)
{
    auto* relay = new HintRelay(HintLabel);
    // An action named "AcReply" gives a button named "btnReply": mid(2) drops the first two
    // characters.
    for (QAction* action : Actions)
        AddButton(QStringLiteral("btn") + action->objectName().mid(2), action)->installEventFilter(relay);
}
