#pragma once

#include <QToolBar>

#include <initializer_list>

class QAction;
class QLabel;
class TLxSkinSpeedButton;

// The skinned tool bar of the windows and views; the skin styles it by its class name. Its icon size is the image
// size of its buttons' pictures, which TLxSkinSpeedButton counts for a button without a glyph of its own.
class TLxSkinToolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit TLxSkinToolbar(QWidget* Parent = nullptr);

    // Adds a speed button named Name that stands for Action; without an action the caller gives the button its
    // caption and what it does.
    TLxSkinSpeedButton* AddButton(const QString& Name, QAction* Action);
    // Adds a speed button for each action, named "btn" and the action's name after its "Ac". While the mouse is
    // over an enabled one, HintLabel shows the button's hint in place of its own text, which comes back when the
    // mouse leaves.
    void AddActionButtons(std::initializer_list<QAction*> Actions, QLabel* HintLabel);
};
