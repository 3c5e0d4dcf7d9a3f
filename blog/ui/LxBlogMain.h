#pragma once

#include "blog/BlogViewCore.h"
#include "foundation/ui/LxViews.h"

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTableView;
class TLxBlog;
class TLxFtpClient;
class TLxLabel;
class TLxSkinSpeedButton;
class TLxSkinStatusbar;
class TLxSkinToolbar;

namespace blog {
class BlogEntryModel;
}

namespace foundation {
class ActionList;
}

namespace session {
class Session;
}

// The blog's page of the main window: the list of the user's entries (newest of a load on top) under a tool bar,
// with a status line and a popup menu, from which the user creates, edits, comments, deletes and publishes entries,
// changes the blog's settings and opens the blog in the web browser. The logic is blog::BlogViewCore's; this class
// is its window.
//
// The main window makes it once, hidden, in its view panel; each login hands it the session's main client
// (InitBlog), and each showing reloads the list. It takes the session object, whose window shows its messages
// and updates its own actions at both ends of each operation on the server; never the main window. Main thread;
// the view panel owns it, and it owns its blog.
class TBlogView : public TLxView, private blog::BlogViewWindow
{
    Q_OBJECT

public:
    // AppName: the product's name for the caption; UrlWebBlog: the vendor's blog web address when a blog is made;
    // Clock: the program's, that of the blogs it makes.
    TBlogView(TEmbeddedFormPanel* Panel, session::Session& Core, const QString& AppName,
        std::function<QString()> UrlWebBlog, std::shared_ptr<platform::Clock> Clock);
    ~TBlogView() override;

    // The blog of the current session; null before the first login.
    TLxBlog* Blog() const { return FCore.Blog(); }
    bool UIEnabled() const { return FCore.UIEnabled(); }
    blog::BlogViewCore& Presenter() { return FCore; }
    // The view's title text, which the top label shows while no button's hint does.
    QString Title() const { return FTitle; }

    void InitBlog(TLxFtpClient& Ftp) { FCore.InitBlog(Ftp); }
    void EntriesChanged() { FCore.EntriesChanged(); }
    void SetUIEnabled(bool Value) { FCore.SetUIEnabled(Value); }
    void SetStatusText(const QString& Text) { FCore.SetStatusText(Text); }
    QString StatusText() const { return FCore.StatusText(); }
    void SuspendActions() { FCore.SuspendActions(); }
    // Each showing of the view (run from the event loop after the view switch is complete).
    void FormShow() { FCore.FormShow(); }

    void AcEntryNewExecute() { FCore.AcEntryNewExecute(); }
    void AcEntryEditExecute() { FCore.AcEntryEditExecute(); }
    void AcEntryCommentsEditExecute() { FCore.AcEntryCommentsEditExecute(); }
    void AcBlogRefreshExecute() { FCore.AcBlogRefreshExecute(); }
    void AcEntryDeleteExecute() { FCore.AcEntryDeleteExecute(); }
    void AcBlogSettingsExecute() { FCore.AcBlogSettingsExecute(); }
    void AcBlogViewExecute() { FCore.AcBlogViewExecute(); }
    void AcEntryPublishExecute() { FCore.AcEntryPublishExecute(); }
    void AcEntryUnPublishExecute() { FCore.AcEntryUnPublishExecute(); }
    void alBlogUpdate();
    void LVColumnClick(int Column) { FCore.LVColumnClick(Column); }
    // The top label shows the hint of an enabled tool bar button while the mouse is over it.
    void MouseEnterButton(QObject* Sender);
    void MouseLeaveButton();

    // Row r shows entry Count - 1 - r of the blog's entries.
    QTableView* LV = nullptr;
    blog::BlogEntryModel* LVModel = nullptr;
    TLxLabel* lblTopStatus = nullptr;
    TLxSkinToolbar* spToolbar = nullptr;
    TLxSkinSpeedButton* btnNew = nullptr;
    TLxSkinSpeedButton* btnEdit = nullptr;
    TLxSkinSpeedButton* btnComments = nullptr;
    TLxSkinSpeedButton* btnRefresh = nullptr;
    TLxSkinSpeedButton* btnDelete = nullptr;
    TLxSkinSpeedButton* btnSettings = nullptr;
    TLxSkinSpeedButton* btnView = nullptr;
    TLxSkinStatusbar* SB = nullptr;
    QLabel* spStatusText = nullptr;
    QMenu* PM = nullptr;

    foundation::ActionList* alBlog = nullptr;
    QAction* AcEntryNew = nullptr;
    QAction* AcEntryEdit = nullptr;
    QAction* AcEntryCommentsEdit = nullptr;
    QAction* AcBlogRefresh = nullptr;
    QAction* AcEntryDelete = nullptr;
    QAction* AcBlogSettings = nullptr;
    QAction* AcBlogView = nullptr;
    // Bound to no control.
    QAction* AcEntryPublish = nullptr;
    QAction* AcEntryUnPublish = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void CreateActions();
    void CreateComponents();

    // blog::BlogViewWindow
    QList<int> SelectedRows() const override;
    void SetViewEnabled(bool Enabled) override;
    void SetActionsSuspended(bool Suspended) override;
    bool ActionsSuspended() const override;
    void UpdateActions() override;
    void ShowStatusText(const QString& Text) override;
    QObject* DialogOwner() override { return this; }
    bool EditEntry(TLxBlogEntry& Entry) override;
    bool EditComments(TLxBlogCommentList& Comments) override;
    bool EditSettings(TLxBlogSettings& Settings) override;

    session::Session& FSession;
    blog::BlogViewCore FCore;
    QString FTitle;
    QString FSavedCaption;
};
