#pragma once

// Whether a tool bar shows every button: the buttons that it hides in its overflow menu ("»") at its width.
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QApplication>
#include <QStringList>
#include <QToolBar>

namespace mailtest {

inline QStringList overflowingButtons(QToolBar& Bar)
{
    QApplication::processEvents();
    QStringList hidden;
    for (const auto* button : Bar.findChildren<TLxSkinSpeedButton*>()) {
        if (!button->isVisible())
            hidden << button->objectName();
    }
    return hidden;
}

} // namespace mailtest
