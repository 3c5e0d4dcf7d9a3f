#pragma once

#include "foundation/ui/LxForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The agent's offer of the default backup job: what the job does, a tick to create it (ticked at first) and OK.
// There is no Cancel button; closing the window declines. Fixed size; main thread only.
class TDlgConfirmStandardJob : public TLxForm
{
    Q_OBJECT

public:
    explicit TDlgConfirmStandardJob(QWidget* Owner = nullptr);

    // Asks modally: true when the user pressed OK with the tick set.
    bool Execute();

    QGroupBox* GbCreateJob = nullptr;
    QLabel* ImgBackupClock = nullptr;
    QLabel* LblStandardBackupJob = nullptr;
    QLabel* LblInfoText = nullptr;
    QCheckBox* CbCreateJob = nullptr;
    QPushButton* BtnOK = nullptr;

private:
    void BtnOKClick();
};

// Makes the dialog, asks and frees it; false also when anything goes wrong on the way.
bool ConfirmDefaultJob();
