/*
 * Sets up Qt and its dialogs for LxBackupProgram, whose result becomes the exit code.
 */
#include "backup/ui/LxBackup.h"
#include "foundation/ui/QtDialogService.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    foundation::QtDialogService dialogs;
    return LxBackupProgram(dialogs);
}
