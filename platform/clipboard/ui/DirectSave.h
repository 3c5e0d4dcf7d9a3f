#pragma once

#include "platform/clipboard/DragPayload.h"

#include <QString>
#include <QUrl>

namespace platform::clipboard {

// The X direct-save protocol (XDS) of a drag out of this program (its data: DragPayload), on X11: the drop target names
// the file to save through the property "XdndDirectSave0" of the drag's source window (the owner of the XdndSelection),
// and asks for the data of the type "XdndDirectSave0", which answers "S" (saved), "F" (failed: the target may fall back
// to the data itself) or "E" (an error the source has told the user of). Main thread; on any other platform each call
// does nothing and fails.

// Offers FileName (a name without a folder) as the name to save under, on the running drag's source window. False
// when no drag of this program runs on X11.
bool offerDirectSave(const QString& FileName);

// The file the drop target asked to be saved (its file URL), read from the source window; empty when it named none.
QUrl directSaveTarget();

// Takes the offer off the source window, once the drag is over.
void endDirectSave();

} // namespace platform::clipboard
