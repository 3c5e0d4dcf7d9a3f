#pragma once

#include "blog/LxBlogComment.h"
#include "foundation/ui/LxForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// One comment: its writer's name and e-mail address and its text; the date is shown, never changed. Works on a
// copy, handed back on Save. No field is checked. Main thread.
class TDlgBlogCommentEditor : public TLxForm
{
public:
    explicit TDlgBlogCommentEditor(QWidget* Owner = nullptr);

    // True, Comment holding the edited values, on Save.
    static bool Execute(TLxBlogComment& Comment, QWidget* Owner = nullptr);

    // The fields from Comment, then the working comment := a copy.
    void ShowComment(const TLxBlogComment& Comment);

    TLxBlogComment Working;

    QGroupBox* GbFrom = nullptr;
    QLineEdit* EdName = nullptr;
    QLineEdit* EdMail = nullptr;
    QLabel* LblDateValue = nullptr;
    QGroupBox* GbComment = nullptr;
    QPlainTextEdit* MoComment = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void DetailsChange();

    bool FLoading = false;
};
