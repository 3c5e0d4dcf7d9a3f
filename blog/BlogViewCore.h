#pragma once

#include "platform/clock/Clock.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class TLxBlog;
class TLxBlogCommentList;
class TLxBlogEntry;
class TLxBlogSettings;
class TLxFtpClient;

namespace session {
class Session;
}

namespace blog {

class BlogEntryModel;

// What the blog view's logic asks of its window: the selected rows, the enabling of the view and of its actions,
// the status text, and the three editing dialogs. Main thread.
class BlogViewWindow
{
public:
    virtual ~BlogViewWindow() = default;

    // The selected rows of the list, in row order.
    virtual QList<int> SelectedRows() const = 0;
    // Every control of the view takes input, or none does.
    virtual void SetViewEnabled(bool Enabled) = 0;
    // A suspended action list runs no action and gives up its keys.
    virtual void SetActionsSuspended(bool Suspended) = 0;
    virtual bool ActionsSuspended() const = 0;
    // The action states are to be computed again (alBlogUpdate).
    virtual void UpdateActions() = 0;
    virtual void ShowStatusText(const QString& Text) = 0;
    // The owner of the messages and dialogs.
    virtual QObject* DialogOwner() = 0;
    // The entry editor, the comments dialog and the settings dialog on the object; true when saved there.
    virtual bool EditEntry(TLxBlogEntry& Entry) = 0;
    virtual bool EditComments(TLxBlogCommentList& Comments) = 0;
    virtual bool EditSettings(TLxBlogSettings& Settings) = 0;
};

// Enabled states of the view's actions (alBlogUpdate).
struct BlogActionStates
{
    bool New = false;
    bool Edit = false;
    bool CommentsEdit = false;
    bool Refresh = false;
    bool Delete = false;
    bool Settings = false;
    bool View = false;
    bool Publish = false;
    bool UnPublish = false;

    bool operator==(const BlogActionStates&) const = default;
};

// The blog view without its widgets: the blog of the session, the rows of its list, and every action of the view,
// each one running its operations on the server with the view disabled and its actions suspended, and ending with
// both given back on every path. Messages go to the session window's dialogs; the blog's busy spans tell the
// window to update its own actions. Main thread; the view owns it.
class BlogViewCore
{
public:
    // UrlWebBlog: the vendor's blog web address when a blog is made (the configuration is read after the view);
    // Clock: that of every blog it makes; the program hands its own in.
    BlogViewCore(session::Session& Core, BlogViewWindow& Window, BlogEntryModel& Rows,
        std::function<QString()> UrlWebBlog, std::shared_ptr<platform::Clock> Clock = platform::Clock::system());
    ~BlogViewCore();
    BlogViewCore(const BlogViewCore&) = delete;
    BlogViewCore& operator=(const BlogViewCore&) = delete;

    // The blog of the current session; null before the first login.
    TLxBlog* Blog() const { return FBlog.get(); }
    TLxFtpClient* Ftp() const { return FFtp; }
    bool UIEnabled() const { return FUIEnabled; }
    QString StatusText() const { return FStatusText; }

    // A new blog on Ftp (the session's main client) in place of the previous one.
    void InitBlog(TLxFtpClient& Ftp);
    // The rows follow the entry list.
    void EntriesChanged();
    void SetUIEnabled(bool Value);
    void SetStatusText(const QString& Text);
    void SuspendActions();

    // Each showing of the view: enabled, and the list loaded again.
    void FormShow();
    void AcBlogRefreshExecute();
    void AcEntryNewExecute();
    void AcEntryEditExecute();
    void AcEntryCommentsEditExecute();
    void AcEntryDeleteExecute();
    void AcEntryPublishExecute();
    void AcEntryUnPublishExecute();
    void AcBlogSettingsExecute();
    void AcBlogViewExecute();
    BlogActionStates alBlogUpdate() const;
    // A click on the header of column 0..4.
    void LVColumnClick(int Column);

    // The entry of the first selected row; null without one.
    TLxBlogEntry* SelectedEntry() const;

private:
    void ShowError(const QString& Text);
    bool Ask(const QString& Text);
    void Repaint();
    void SetPublished(bool Published);
    // Saves an edited entry until it is stored or the user gives up; true when stored.
    bool SaveEdited(TLxBlogEntry& Entry, const QString& FailureMessage, bool Listed);

    session::Session& FCore;
    BlogViewWindow& FWindow;
    BlogEntryModel& FRows;
    std::function<QString()> FUrlWebBlog;
    std::shared_ptr<platform::Clock> FClock;
    std::unique_ptr<TLxBlog> FBlog;
    TLxFtpClient* FFtp = nullptr;
    bool FUIEnabled = true;
    // A load runs: the rows wait for its end.
    bool FLoading = false;
    QString FStatusText;
};

} // namespace blog
