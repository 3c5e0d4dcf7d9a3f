/*
 * Sets up a form with its own taskbar entry.
 */
#include "foundation/ui/LxMCForms.h"

TLxMCForm::TLxMCForm(const QString& ClassName, foundation::FormBorder Border, QWidget* Owner)
    : TLxFormOf(ClassName, Border, Owner)
{
    SetOwnTaskbarEntry(true);
}
