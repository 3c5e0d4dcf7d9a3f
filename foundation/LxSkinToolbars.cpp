/*
 * Sets up a tool bar that the user can neither move nor float.
 */
#include "foundation/LxSkinToolbars.h"

TLxSkinToolbar::TLxSkinToolbar(QWidget* Parent)
    : QToolBar(Parent)
{
    setMovable(false);
    setFloatable(false);
}
