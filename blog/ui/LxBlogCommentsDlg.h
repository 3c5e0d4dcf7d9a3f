#pragma once

#include "blog/LxBlogCommentList.h"
#include "foundation/ui/LxForm.h"

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QTreeWidget;

// The comments of one entry, newest appended first, with New, Edit and Remove. Works on copies of the comments,
// handed back on Save; the caller stores them. Main thread.
class TDlgComments : public TLxForm
{
public:
    // Entry: the entry whose comments are edited; the dialog's own list belongs to it in name only.
    explicit TDlgComments(TLxBlogEntry& Entry, QWidget* Owner = nullptr);
    ~TDlgComments() override;

    // True, List holding the dialog's comments, on Save; List unchanged otherwise.
    static bool Execute(TLxBlogCommentList& List, QWidget* Owner = nullptr);

    // The dialog's list := copies of List's comments; the rows and the focus follow.
    void ShowComments(const TLxBlogCommentList& List);

    TLxBlogCommentList Comments;

    QGroupBox* GbComments = nullptr;
    QTreeWidget* Lv = nullptr;
    QPushButton* BtnNew = nullptr;
    QPushButton* BtnEdit = nullptr;
    QPushButton* BtnRemove = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;
    QAction* AcCommentNew = nullptr;
    QAction* AcCommentEdit = nullptr;
    QAction* AcCommentRemove = nullptr;
    QMenu* PM = nullptr;

private:
    // The comment row Row shows; -1 for no row.
    int CommentOfRow(int Row) const;
    int SelectedComment() const;
    void FillRows();
    void ALUpdate();
    void AcCommentNewExecute();
    void AcCommentEditExecute();
    void AcCommentRemoveExecute();
};
