#include "foundation/LxMCForms.h"

#include <QWindow>

TLxMCForm::TLxMCForm(const QString& ClassName, foundation::FormBorder Border, QWidget* Owner)
    : TLxFormOf(ClassName, Border, Owner)
{
}

void TLxMCForm::setVisible(bool visible)
{
    if (visible) {
        // Qt ties a window with an owner to it when it makes the native window; untie it before the window
        // reaches the screen, where the desktop reads the tie.
        create();
        if (QWindow* window = windowHandle())
            window->setTransientParent(nullptr);
    }
    TLxFormOf::setVisible(visible);
}
