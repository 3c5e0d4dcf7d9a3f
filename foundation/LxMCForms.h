#pragma once

#include "foundation/LxForm.h"

#include <QMainWindow>

// The mail client's own windows (reading and writing messages): top-level windows that each get their own
// taskbar entry. An owner still frees the window with itself, but the window is not made transient for it (a
// window the desktop groups under its owner's entry and keeps above it).
class TLxMCForm : public foundation::TLxFormOf<QMainWindow>
{
public:
    TLxMCForm(const QString& ClassName, foundation::FormBorder Border, QWidget* Owner = nullptr);

    void setVisible(bool visible) override;
};
