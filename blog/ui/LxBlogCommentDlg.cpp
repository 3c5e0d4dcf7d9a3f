/*
 * Edits one blog comment in a modal dialog and hands the result back on Save only. Execute has
 * ShowComment fill the fields and the copy in Working; from then on each change of a field goes
 * straight into Working, which Execute assigns to the caller's comment when the dialog is
 * accepted.
 */
#include "blog/ui/LxBlogCommentDlg.h"

#include "foundation/Format.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxVendor.h"
#include "foundation/Translate.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgBlogCommentEditor::TDlgBlogCommentEditor(QWidget* Owner)
    : TLxForm(QStringLiteral("TDlgBlogCommentEditor"), foundation::FormBorder::Sizeable, Owner)
{
    SetStorePlacement(false);
    setObjectName(QStringLiteral("DlgBlogCommentEditor"));
    setWindowTitle(Format(_("%s Blog Comment Editor"), { VendorInfo().AppName }));

    GbFrom = new QGroupBox(_("From"), this);
    GbFrom->setObjectName(QStringLiteral("GbFrom"));
    EdName = new QLineEdit(GbFrom);
    EdName->setObjectName(QStringLiteral("EdName"));
    EdMail = new QLineEdit(GbFrom);
    EdMail->setObjectName(QStringLiteral("EdMail"));
    LblDateValue = new QLabel(GbFrom);
    LblDateValue->setObjectName(QStringLiteral("LblDateValue"));
    LblDateValue->setTextFormat(Qt::PlainText);
    auto* from = new QGridLayout(GbFrom);
    from->addWidget(new QLabel(_("Name:"), GbFrom), 0, 0);
    from->addWidget(EdName, 0, 1);
    from->addWidget(new QLabel(_("E-Mail:"), GbFrom), 1, 0);
    from->addWidget(EdMail, 1, 1);
    from->addWidget(new QLabel(_("Date:"), GbFrom), 2, 0);
    from->addWidget(LblDateValue, 2, 1);

    GbComment = new QGroupBox(_("Comment"), this);
    GbComment->setObjectName(QStringLiteral("GbComment"));
    MoComment = new QPlainTextEdit(GbComment);
    MoComment->setObjectName(QStringLiteral("MoComment"));
    (new QVBoxLayout(GbComment))->addWidget(MoComment);

    BtnSave = new QPushButton(_("&Save"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnCancel = new QPushButton(_("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GbFrom);
    // The stretch gives all extra height to the comment text.
    layout->addWidget(GbComment, 1);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(BtnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdName, &QLineEdit::textChanged, this, &TDlgBlogCommentEditor::DetailsChange);
    connect(EdMail, &QLineEdit::textChanged, this, &TDlgBlogCommentEditor::DetailsChange);
    connect(MoComment, &QPlainTextEdit::textChanged, this, &TDlgBlogCommentEditor::DetailsChange);
}

void TDlgBlogCommentEditor::ShowComment(const TLxBlogComment& Comment)
{
    // The setters emit textChanged at once, while the other fields still hold their former values;
    // the flag keeps DetailsChange from copying that half-filled state.
    FLoading = true;
    MoComment->setPlainText(Comment.GetText());
    EdName->setText(Comment.Name);
    LblDateValue->setText(FormatDateTime(QStringLiteral("ddddd"), Comment.LocalTime()));
    EdMail->setText(Comment.EMail);
    FLoading = false;
    // Taken from Comment and not from the fields, so a comment saved untouched keeps its exact
    // text, line ends included.
    Working.Assign(Comment);
    // A comment without a name starts at the name field, one with a name at the text.
    if (EdName->text().isEmpty())
        EdName->setFocus();
    else
        MoComment->setFocus();
}

void TDlgBlogCommentEditor::DetailsChange()
{
    if (FLoading)
        return;
    // All three fields are copied whichever one changed. The time is not among them and stays as
    // ShowComment assigned it. The text editor returns its line breaks as "\n".
    Working.SetText(MoComment->toPlainText());
    Working.EMail = EdMail->text();
    Working.Name = EdName->text();
}

bool TDlgBlogCommentEditor::Execute(TLxBlogComment& Comment, QWidget* Owner)
{
    TDlgBlogCommentEditor dialog(Owner);
    dialog.ShowComment(Comment);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Working is complete at this point, since every edit has already reached it; no field has to
    // be read again.
    Comment.Assign(dialog.Working);
    return true;
}
