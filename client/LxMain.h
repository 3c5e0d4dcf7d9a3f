#pragma once

#include "foundation/LxForm.h"

#include <QMainWindow>

// The client's main window. Its construction sets the whole window up; when the configuration cannot be read it
// asks the program to end (foundation::requestTerminate) and the program block's loop ends at its first turn.
// Main thread only.
class TfrmMain : public foundation::TLxFormOf<QMainWindow>
{
public:
    explicit TfrmMain(QWidget* Owner = nullptr);
    ~TfrmMain() override;

    // Started with "/open": the window stays hidden, and a failed login from the shortcut closes it.
    bool OpenMode = false;
};
