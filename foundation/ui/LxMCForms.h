#pragma once

#include "foundation/ui/LxForm.h"

#include <QMainWindow>

// The mail client's own windows (reading and writing messages): top-level windows that each get their own
// taskbar entry. An owner still frees the window with itself.
class TLxMCForm : public foundation::TLxFormOf<QMainWindow>
{
public:
    TLxMCForm(const QString& ClassName, foundation::FormBorder Border, QWidget* Owner = nullptr);
};
