#pragma once

#include "session/ListedFiles.h"

#include <QString>
#include <Qt>

namespace session {
class Session;
}

namespace client {

// What switching between the main window's views asks of the client. client::ClientApp is the one implementation,
// which passes what only the window does on as its events; tests use a fake. Main thread.
class ViewWindow
{
public:
    virtual ~ViewWindow() = default;

    // Shows view 1, 3, 4 or 5 in the view panel; for 2 and 6 hides the view panel so that the file list shows, and
    // brings the window's states up to date.
    virtual void ShowView(quint8 View) = 0;
    // The file list's actions: suspended (their keys dead) or running, with their states brought up to date.
    virtual void SetFileActionsSuspended(bool Suspended) = 0;
    // The title strip's view button Name shows as the active one, the others as not; none for an empty Name.
    virtual void ShowActiveButton(const QString& Name) = 0;
    // The file list takes the focus when it can.
    virtual void FocusFileList() = 0;
    // The file list's status text into its status bar.
    virtual void ShowStatusText() = 0;
    // A search runs in the search view.
    virtual bool IsSearching() const = 0;
    // Runs the window's action Name ("acFiles", "AcSearch", "AcRefreshDir", ...) when it is enabled and its list
    // runs.
    virtual void RunAction(const QString& Name) = 0;
    // Opens the file Entry of the folder on show in its program.
    virtual void OpenFile(const TFileFoundData& Entry) = 0;
    // Stops the single upload or download running on the main connection.
    virtual void AbortSingleTransfer() = 0;
};

// The main window's views and the roads between them: 1 welcome, 2 file list, 3 mail, 4 search, 5 blog, 6 web
// files (the file list in the account's web folder); 0 before the first. The file list's folder is remembered when
// the list is left and shown again when it comes back, and the web files view keeps its own folder. Works on the
// session object and reaches the window through ViewWindow and the session's window. Main thread.
//
// The roads that list a folder let events run (every FTP call does).
class ViewSwitching
{
public:
    // WebFilesDir: the folder the web files view shows, kept by the login for each session.
    ViewSwitching(session::Session& Core, ViewWindow& Window, QString& WebFilesDir);

    quint8 ActiveView = 0;
    // The view shown before the active one; a switch to the view already active keeps it.
    quint8 PreviousView = 0;

    // Shows View: its title strip button active, the view or the file list, the file list's actions running only in
    // views 2 and 6. Leaving the file list remembers its folder (TLxAppFiles::ReturnFolder), leaving the web files
    // view its folder (WebFilesDir).
    void SetActiveView(quint8 View);
    bool IsActiveView(quint8 View) const { return ActiveView == View; }
    bool IsFilesView() const { return IsActiveView(2); }
    bool IsSearchView() const { return IsActiveView(4); }
    bool IsWebFilesView() const { return IsActiveView(6); }

    // The title strip button of View: "btnAppFiles", "btnAppMail", "btnAppMobile" (blog and web files), or none.
    static QString ViewButton(quint8 View);
    // The active view's button shows as active.
    void ShowViewButton();
    // The action that shows View: "acFiles" (also for 0), "acWelcome", "acMail", "AcSearch", "acBlog", "acWebFiles".
    static QString ViewAction(quint8 View);
    // Runs the action of the previous view.
    void GoToPreviousView();

    // The view actions.
    void acWelcomeExecute() { SetActiveView(1); }
    // Nothing while a search runs; else the file list, in the folder it was left in.
    void AcFilesExecute();
    // Nothing while a listing runs.
    void AcMailExecute();
    // Nothing while the main connection is busy or a listing runs.
    void AcSearchExecute();
    void AcBlogExecute() { SetActiveView(5); }
    // The web files view in its folder: the account's web folder the first time.
    void acWebFilesExecute();

    // How OpenFolder changes folder.
    enum OpenFolderMode : quint8 {
        // The file list (unless the web files view shows) lists the folder.
        ofShow = 0,
        // Only the main connection changes folder: the view, the list and the folder line stay.
        ofConnectionOnly = 1,
        // The view on show lists the folder.
        ofList = 2,
    };
    // Changes the main connection's folder to Path (see ProtectedCD), while logged in. True when the connection is
    // in that folder afterwards.
    bool OpenFolder(const QString& Path, OpenFolderMode Mode);
    // Opens FileName of the server folder Folder in its program, while logged in. ShowFolder: the file list shows
    // that folder first; else the main connection goes there behind the list's back and returns to the folder on
    // show afterwards. Nothing is opened when the folder cannot be entered, so that a file of the same name in
    // another folder never opens in its place.
    void OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder);

    // The window's key preview: F3 while logged in switches to the search view, or back to the file list from an
    // idle search view; Esc (without Shift, Ctrl or Alt) stops the single transfer on the main connection, or in
    // the file list takes the cut marks away. True when the key was taken.
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers);

private:
    session::Session& FCore;
    ViewWindow& FWindow;
    QString& FWebFilesDir;
};

} // namespace client
