#pragma once

#include "foundation/LxViews.h"

class QLabel;

namespace session {
class Session;
}

namespace client {

// A view of the main window that shows its heading only, until the view itself is built. It takes the session
// object, as the real views do, never the main window. Main thread only; the view panel owns it.
class StandInView : public TLxView
{
    Q_OBJECT

public:
    StandInView(TEmbeddedFormPanel* Panel, session::Session& ACore, const QString& Name, const QString& Heading);

    session::Session& Core;
    QLabel* lblTopStatus;
};

} // namespace client
