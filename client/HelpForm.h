#pragma once

#include <QWidget>

// The help panel beside the main window. For now an empty window that the program block makes and nothing shows:
// the panel's page and its sliding are not built yet. Main thread only.
class TfrmHelp : public QWidget
{
public:
    explicit TfrmHelp(QWidget* Owner = nullptr);
};
