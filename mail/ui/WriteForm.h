#pragma once

#include "mail/ui/MessageWindow.h"

// The window in which one message is written; a compose frame fills it.
class TWriteForm : public mail::MessageWindow
{
public:
    TWriteForm()
        : MessageWindow(QStringLiteral("TWriteForm"))
    {
    }
};
