#pragma once

#include "backup/RunViews.h"
#include "foundation/ui/LxForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TLxLabel;

// The progress dialog of a manual run: the status line, a progress bar, a note, and Cancel while the run goes on,
// OK once it has ended. It stays on top without holding the rest of the program; the run updates it on the main
// thread and keeps events flowing meanwhile, so Cancel is noticed at the run's next status call. Closing the
// window while the run goes on presses Cancel and keeps the dialog open; after the end it closes as OK does.
//
// Made by the backup program, which hands it to each manual run of a job; main thread only.
class TdlgBackupRun : public TLxForm, public backup::RunDialog
{
    Q_OBJECT

public:
    // Owner: the main window, on which the dialog centres when shown.
    explicit TdlgBackupRun(QWidget* Owner = nullptr);

    // Resets the dialog for a run of Job and shows it.
    void Start(const QString& Job, const QString& Note) override;
    // True once the user has pressed Cancel; then OK replaces Cancel.
    bool UpdateStatus(int Percent, const QString& Text, bool Finished) override;
    // Makes the end of the run acknowledgeable: OK replaces Cancel.
    void Finish();

    QString JobName;
    bool CancelPressed = false;

    QProgressBar* ProgressBar = nullptr;
    TLxLabel* lblStatus = nullptr;
    QLabel* LblNote = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool CloseQuery() override;
    void showEvent(QShowEvent* event) override;

private:
    void btnCancelClick();
    void btnOKClick();
    void showOK();
    void fitHeight();
};
