#pragma once

#include "mail/ui/MessageWindow.h"

// The window in which one message is read; a reading frame fills it.
class TReadForm : public mail::MessageWindow
{
public:
    TReadForm()
        : MessageWindow(QStringLiteral("TReadForm"))
    {
    }
};
