#pragma once

#include <QToolBar>

// The skinned tool bar of the windows and views; the skin styles it by its class name. Its icon size is the image
// size of its buttons' pictures, which TLxSkinSpeedButton counts for a button without a glyph of its own.
class TLxSkinToolbar : public QToolBar
{
    Q_OBJECT

public:
    explicit TLxSkinToolbar(QWidget* Parent = nullptr);
};
