#pragma once

#include "blog/BlogEditing.h"
#include "blog/LxBlogEntry.h"
#include "foundation/ui/LxForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QStatusBar;
class QToolBar;
class QToolButton;

// The editor of one blog entry: title, published flag, the body with its formatting tags, and the pictures.
// Works on a copy of the entry, handed back on Save; the caller stores it. Pictures are different: an added one
// is on the server once its upload succeeds and a removed one is deleted at once, whatever the user does then.
//
// The thumbnail fetch and the uploads run inside the editor while events keep flowing, so the user can go on
// typing; Save or Cancel pressed meanwhile closes the editor once that call has returned. Main thread.
class TDlgBlogEntry : public TLxForm
{
public:
    explicit TDlgBlogEntry(TLxBlogEntry& Entry, QWidget* Owner = nullptr);
    ~TDlgBlogEntry() override;

    // True, Entry holding the edited copy, on Save.
    static bool Execute(TLxBlogEntry& Entry, QWidget* Owner = nullptr);

    // The working entry: a copy of the edited one.
    TLxBlogEntry Working;
    // True while pictures are uploaded or thumbnails fetched.
    bool Busy() const { return FBusy; }

    QGroupBox* GbTitle = nullptr;
    QLineEdit* EdTitle = nullptr;
    QCheckBox* CbPublished = nullptr;
    QGroupBox* GbEntry = nullptr;
    QToolBar* ToolBar = nullptr;
    QComboBox* CbSize = nullptr;
    QComboBox* CbAllign = nullptr;
    QPlainTextEdit* MoEntry = nullptr;
    QGroupBox* GbPictures = nullptr;
    QListView* Lv = nullptr;
    QMenu* PmImages = nullptr;
    QToolButton* BBAdd = nullptr;
    QToolButton* BBRemove = nullptr;
    QStatusBar* SB = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnCancel = nullptr;

    QAction* AcSave = nullptr;
    QAction* AcTagColor = nullptr;
    QAction* AcTagBold = nullptr;
    QAction* AcTagItalic = nullptr;
    QAction* AcTagUnderLine = nullptr;
    QAction* AcTagImage = nullptr;
    QAction* AcTagURL = nullptr;
    QAction* AcTagEMail = nullptr;
    QAction* AcPicAdd = nullptr;
    QAction* AcPicRemove = nullptr;

    // The filters of the picture chooser.
    static QString PictureFilter();

    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void DetailsChange();
    void ALUpdate();
    void PicturesChanged();
    void FetchThumbnails();
    void InsertTag(blog::BodyTag Tag, const QVariant& Argument = {});
    void AcTagColorExecute();
    void CbSizeClick(int Item);
    void CbAllignClick(int Item);
    void AcPicAddExecute();
    void AcPicRemoveExecute();
    void SetBusy(bool Value);
    void Status(const QString& Text);
    // Save or Cancel pressed while a call ran: the close happens now that none runs.
    void CloseWhenAsked();

    QStandardItemModel* FPictureRows = nullptr;
    bool FBusy = false;
    // A new entry's title is still the default one: the title field selects it whenever it takes the focus, so that
    // typing replaces it. Typed into, the title is the user's.
    bool FDefaultTitle = false;
    // Calls into the server running inside the editor, and the close asked for while one ran.
    int FCallDepth = 0;
    std::optional<int> FPendingResult;
};
