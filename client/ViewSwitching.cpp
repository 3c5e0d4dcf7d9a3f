/*
 * Switches the window between numbered views and moves the session's current directory to match.
 * The two file views, 2 and 6, share one RemoteDir, so SetActiveView stores the folder of the one
 * being left, and the execute methods change directory only after it returns. OpenFolder makes the
 * directory changes and reports success only when RemoteDir equals the resolved target.
 */
#include "client/ViewSwitching.h"

#include "client/FileListing.h"
#include "foundation/Format.h"
#include "foundation/LxDebugUtils.h"
#include "session/LxFtpUtils.h"
#include "session/Session.h"

namespace client {

namespace {

const QString kWebFolder = QStringLiteral("/._mywebfiles_");

bool showsFileList(quint8 View)
{
    return View == 2 || View == 6;
}

} // namespace

ViewSwitching::ViewSwitching(session::Session& Core, ViewWindow& Window, QString& WebFilesDir)
    : FCore(Core)
    , FWindow(Window)
    , FWebFilesDir(WebFilesDir)
{
}

QString ViewSwitching::ViewButton(quint8 View)
{
    switch (View) {
    case 2:
        return QStringLiteral("btnAppFiles");
    case 3:
        return QStringLiteral("btnAppMail");
    case 5:
    case 6:
        return QStringLiteral("btnAppMobile");
    default:
        return QString();
    }
}

QString ViewSwitching::ViewAction(quint8 View)
{
    switch (View) {
    case 1:
        return QStringLiteral("acWelcome");
    case 3:
        return QStringLiteral("acMail");
    case 4:
        return QStringLiteral("AcSearch");
    case 5:
        return QStringLiteral("acBlog");
    case 6:
        return QStringLiteral("acWebFiles");
    // View 2 and unlisted numbers land here, so the way back has an action for any PreviousView.
    default:
        return QStringLiteral("acFiles");
    }
}

void ViewSwitching::ShowViewButton()
{
    FWindow.ShowActiveButton(ViewButton(ActiveView));
}

void ViewSwitching::SetActiveView(quint8 View)
{
    const quint8 left = ActiveView;
    // Showing the active view again must not lose where it was reached from (Cancel in a search goes back there).
    if (View != ActiveView) {
        PreviousView = ActiveView;
        ActiveView = View;
    }
    ShowViewButton();
    const bool fileList = showsFileList(View);
    // Resumed before the view shows, so that the window's update reaches the file list's actions.
    if (fileList)
        FWindow.SetFileActionsSuspended(false);
    FWindow.ShowView(View);
    if (View == 2)
        FWindow.FocusFileList();
    if (!fileList)
        FWindow.SetFileActionsSuspended(true);
    FWindow.ShowStatusText();
    // RemoteDir is still the folder of the view that was left. Activating view 2 from view 2
    // stores the current folder too, so AcFilesExecute then finds nothing to open.
    if (left == 2)
        FCore.files.ReturnFolder = FCore.session.RemoteDir;
    else if (left == 6)
        FWebFilesDir = FCore.session.RemoteDir;
}

void ViewSwitching::GoToPreviousView()
{
    // Going from 2 to 4 sets PreviousView to 2, so this runs acFiles.
    FWindow.RunAction(ViewAction(PreviousView));
}

void ViewSwitching::AcFilesExecute()
{
    if (FWindow.IsSearching())
        return;
    SetActiveView(2);
    // A reference is enough: view 2 is active by now, so OpenFolder does not call SetActiveView,
    // which could rewrite ReturnFolder.
    const QString& folder = FCore.files.ReturnFolder;
    if (!folder.isEmpty() && FCore.session.RemoteDir != folder)
        OpenFolder(folder, ofShow);
}

void ViewSwitching::AcMailExecute()
{
    if (FCore.files.Refreshing) {
        DebugTrace(QStringLiteral("AcMailExecute: inFtpList = true -> Exiting"));
        return;
    }
    SetActiveView(3);
}

void ViewSwitching::AcSearchExecute()
{
    if (FCore.FIsTransferring || FCore.files.Refreshing)
        return;
    SetActiveView(4);
}

void ViewSwitching::acWebFilesExecute()
{
    SetActiveView(6);
    // A stored home folder is replaced by the web folder below it: with HomeDir "/u", "/u" becomes
    // "/u/._mywebfiles_".
    if (FWebFilesDir == FCore.session.HomeDir)
        FWebFilesDir = FCore.session.HomeDir + kWebFolder;
    if (FCore.session.RemoteDir != FWebFilesDir)
        OpenFolder(FWebFilesDir, ofShow);
}

bool ViewSwitching::OpenFolder(const QString& Path, OpenFolderMode Mode)
{
    if (!FCore.IsLoggedIn())
        return false;
    DebugTrace(Format(QStringLiteral("OpenFolder('%s', %d)"), { Path, int(Mode) }));
    const QString target = protectedCDPath(FCore, Path);
    // The list and the view stay as they are, so the caller has to bring the connection back to
    // the folder on show, as OpenFileAt does after success and failure alike.
    if (Mode == ofConnectionOnly) {
        ProtectedCD(FCore, Path);
        return FCore.session.RemoteDir == target;
    }
    FCore.Progress().SetDirectoryCaption(QString());
    if (Mode == ofShow && !showsFileList(ActiveView))
        SetActiveView(2);
    session::ClearList(FCore.ListedFiles);
    ProtectedCD(FCore, Path);
    const bool there = FCore.session.RemoteDir == target;
    // Runs even when the change failed: the list was emptied above and has to be filled again from
    // whichever folder is current.
    FCore.Client().RefreshList();
    return there;
}

void ViewSwitching::OpenFileAt(const QString& FileName, const QString& Folder, bool ShowFolder)
{
    if (!FCore.IsLoggedIn())
        return;
    const TFileFoundData entry(FileName, false, 0, 0);
    if (ShowFolder) {
        // OpenFolder alone would stay in view 6; switching first shows the folder in view 2 and
        // stores the web folder before RemoteDir changes.
        SetActiveView(2);
        if (OpenFolder(Folder, ofShow))
            FWindow.OpenFile(entry);
        else
            DebugTrace(QStringLiteral("OpenFileAt: could not enter ") + Folder);
        return;
    }
    const QString shown = FCore.session.RemoteDir;
    if (OpenFolder(Folder, ofConnectionOnly))
        FWindow.OpenFile(entry);
    else
        DebugTrace(QStringLiteral("OpenFileAt: could not enter ") + Folder);
    OpenFolder(shown, ofConnectionOnly);
}

bool ViewSwitching::FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (Key == Qt::Key_F3 && Modifiers == Qt::NoModifier) {
        if (!FCore.IsLoggedIn())
            return false;
        // F3 toggles: an idle search view goes back to the files; anything else, a running search
        // included, runs AcSearch.
        if (!IsSearchView() || FWindow.IsSearching())
            FWindow.RunAction(ViewAction(4));
        else
            FWindow.RunAction(ViewAction(2));
        return true;
    }
    if (Key != Qt::Key_Escape || (Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // A running transfer takes Escape first, so dropping the cut marks then needs another press.
    if (FCore.FIsTransferring) {
        FWindow.AbortSingleTransfer();
        return true;
    }
    TLxAppFiles& files = FCore.files;
    if (!IsFilesView() || files.Refreshing || files.CutList.isEmpty())
        return false;
    files.CutList.clear();
    FWindow.RunAction(QStringLiteral("AcRefreshDir"));
    return true;
}

} // namespace client
