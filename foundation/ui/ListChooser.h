#pragma once

#include "foundation/DialogService.h"

#include <QDialog>

class QListWidget;

namespace foundation {

// The list chooser of the dialog service: a prompt, the entries with their icons (one the theme lacks shows as the
// theme's program picture), OK and Cancel. OK needs a chosen entry; a double-click on one confirms it. Main thread.
class ListChooser : public QDialog
{
public:
    ListChooser(
        QWidget* Parent, const QString& Caption, const QString& Prompt, const QList<ChoiceItem>& Items, int Index);

    // The chosen entry's index; -1 for none.
    int Chosen() const;

private:
    QListWidget* lbItems;
};

} // namespace foundation
