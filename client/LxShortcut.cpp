#include "client/LxShortcut.h"

#include "foundation/LxDebugUtils.h"

bool LoginFromShortcut(const QString& FileName)
{
    DebugTrace(QStringLiteral("LoginFromShortcut: opening from a desktop shortcut is not built yet: ") + FileName);
    return false;
}
