#pragma once

#include "foundation/ui/LxForm.h"

#include <QWidget>

class QLabel;
class QTimer;
class TSkinModule;
class TdmMain;

// The picture shown while a plain interactive start sets the client up: the skin's "splash.png" with the version
// and a notice line in white, centred on the work area, frameless, above the other windows and taking no input (it lets
// it pass through). The picture's transparent parts show what lies behind it through the window's own transparency;
// nothing of the screen is copied. The program block shows it, waits, and frees it; if it is still open after 5000 ms
// of event processing it closes itself. Main thread only.
class TSplash : public foundation::TLxFormOf<QWidget>
{
public:
    TSplash(const TSkinModule& Skins, const TdmMain& DataModule, QWidget* Owner = nullptr);

    QLabel* imgSplash = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCompany = nullptr;
    QTimer* tmClose = nullptr;

    void tmCloseTimer();
};
