#include "blog/BlogViewCore.h"

#include "blog/BlogEntryModel.h"
#include "blog/BlogText.h"
#include "blog/LxBlog.h"
#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "blog/LxBlogSettings.h"
#include "foundation/DialogService.h"
#include "foundation/Translate.h"
#include "session/Session.h"

#include <QtGlobal>

namespace blog {

namespace {

// The status of a handler that ends with nothing to say: one blank, so that the bar keeps its height.
const QString kBlankStatus = QStringLiteral(" ");

} // namespace

BlogViewCore::BlogViewCore(session::Session& Core, BlogViewWindow& Window, BlogEntryModel& Rows,
    std::function<QString()> UrlWebBlog, std::shared_ptr<platform::Clock> Clock)
    : FCore(Core)
    , FWindow(Window)
    , FRows(Rows)
    , FUrlWebBlog(std::move(UrlWebBlog))
    , FClock(std::move(Clock))
{
}

BlogViewCore::~BlogViewCore()
{
    FRows.SetEntries(nullptr);
}

void BlogViewCore::InitBlog(TLxFtpClient& Ftp)
{
    // The blog works on the session, whose main client Ftp is.
    Q_ASSERT(&Ftp == &FCore.ftp());
    FFtp = &Ftp;
    FRows.SetEntries(nullptr);
    // The old blog goes first: a blog takes the process's notifier and server time, and gives them up at its end.
    FBlog.reset();
    FBlog = std::make_unique<TLxBlog>(FCore, FUrlWebBlog ? FUrlWebBlog() : QString(), FClock);
    FBlog->SetOnBusyChanged([this] { FCore.Window().UpdateUI(); });
    FBlog->Entries().OnChange = [this] { EntriesChanged(); };
    FRows.SetEntries(&FBlog->Entries());
}

void BlogViewCore::EntriesChanged()
{
    if (!FBlog || FLoading)
        return;
    FRows.SetRowCount(FBlog->Entries().Count());
    FWindow.UpdateActions();
}

void BlogViewCore::SetUIEnabled(bool Value)
{
    if (Value == FUIEnabled)
        return;
    FUIEnabled = Value;
    FWindow.SetViewEnabled(Value);
    FWindow.SetActionsSuspended(!Value);
    if (Value)
        FWindow.UpdateActions();
}

void BlogViewCore::SetStatusText(const QString& Text)
{
    FStatusText = Text;
    FWindow.ShowStatusText(Text);
}

void BlogViewCore::SuspendActions()
{
    FWindow.SetActionsSuspended(true);
}

void BlogViewCore::ShowError(const QString& Text)
{
    FCore.Window().Dialogs().messageDialog(FWindow.DialogOwner(), Text, foundation::MsgDlgType::Error,
        { foundation::MsgDlgBtn::OK }, QString(), QString());
}

bool BlogViewCore::Ask(const QString& Text)
{
    return FCore.Window().Dialogs().messageDialog(FWindow.DialogOwner(), Text, foundation::MsgDlgType::Confirmation,
               { foundation::MsgDlgBtn::Yes, foundation::MsgDlgBtn::No }, QString(), QString())
        == foundation::mrYes;
}

void BlogViewCore::Repaint()
{
    FRows.Repaint();
    FWindow.UpdateActions();
}

TLxBlogEntry* BlogViewCore::SelectedEntry() const
{
    const QList<int> rows = FWindow.SelectedRows();
    return rows.isEmpty() ? nullptr : FRows.EntryOfRow(rows.first());
}

void BlogViewCore::FormShow()
{
    SetUIEnabled(true);
    AcBlogRefreshExecute();
}

void BlogViewCore::AcBlogRefreshExecute()
{
    // Before the first login there is nothing to load.
    if (!FBlog || !FUIEnabled)
        return;
    SetUIEnabled(false);
    SetStatusText(_("Refreshing entries..."));
    FRows.SetRowCount(0);
    TLxBlogEntryList& entries = FBlog->Entries();
    // The rows stay empty while the load builds the list, and after a load that failed half-way.
    FLoading = true;
    const bool loaded = entries.Load();
    FLoading = false;
    if (loaded) {
        entries.SortBy(0);
        SetUIEnabled(true);
        SetStatusText(entries.Count() > 0 ? kBlankStatus : _("Click New to create a new blog entry."));
        return;
    }
    SetUIEnabled(true);
    const QString failure = _("Unable to load blog entries. Please contact support if problem persists.");
    SetStatusText(failure);
    ShowError(failure);
    SuspendActions();
}

bool BlogViewCore::SaveEdited(TLxBlogEntry& Entry, const QString& FailureMessage, bool Listed)
{
    bool failed = false;
    while (FWindow.EditEntry(Entry)) {
        SetStatusText(_("Saving entry..."));
        const QByteArray folder = Entry.FolderName;
        if (Entry.Save())
            return true;
        // The folder may have been renamed before a later step failed: the index must name the folder that is
        // there, or the entry would show as published at the next load.
        if (Listed && Entry.FolderName != folder && !FBlog->Entries().SaveBlogIndex())
            ShowError(_("Unable to save blog index!"));
        Repaint();
        ShowError(FailureMessage);
        // What the user wrote is still in the entry: the editor opens on it again, to save again or give up.
        SetStatusText(_("Editing entry..."));
        failed = true;
    }
    // Given up: the title names the folder that is on the server, so that no later index names one that is not.
    if (failed)
        Entry.Title = DecodeUtf8OrAnsi(Entry.FolderName);
    return false;
}

void BlogViewCore::AcEntryNewExecute()
{
    if (!FBlog || !FUIEnabled)
        return;
    SetUIEnabled(false);
    SetStatusText(_("Creating new entry..."));
    TLxBlogEntryList& entries = FBlog->Entries();
    auto entry = std::make_unique<TLxBlogEntry>(FBlog->Blog(), &entries);
    if (!entry->Save()) {
        SetUIEnabled(true);
        SetStatusText(kBlankStatus);
        ShowError(_("Unable to create new blog entry!"));
        return;
    }
    SetStatusText(_("Editing entry..."));
    if (SaveEdited(*entry, _("Unable to save new blog entry!"), false)) {
        entries.Add(std::move(entry));
        // Without its line in the index the entry would show as published at the next load.
        if (!entries.SaveBlogIndex())
            ShowError(_("Unable to save blog index!"));
        Repaint();
    } else {
        entries.Remove(*entry);
        entry->Delete();
    }
    SetStatusText(kBlankStatus);
    SetUIEnabled(true);
}

void BlogViewCore::AcEntryEditExecute()
{
    if (!FBlog || !FUIEnabled)
        return;
    SetUIEnabled(false);
    if (TLxBlogEntry* entry = SelectedEntry()) {
        SetStatusText(_("Loading entry..."));
        if (!entry->Load()) {
            ShowError(_("Unable to load blog entry!"));
        } else {
            if (SaveEdited(*entry, _("Unable to save blog entry!"), true) && !FBlog->Entries().SaveBlogIndex())
                ShowError(_("Unable to save blog index!"));
            Repaint();
        }
    }
    SetStatusText(kBlankStatus);
    SetUIEnabled(true);
}

void BlogViewCore::AcEntryCommentsEditExecute()
{
    if (!FBlog || !FUIEnabled)
        return;
    SetUIEnabled(false);
    if (TLxBlogEntry* entry = SelectedEntry()) {
        SetStatusText(_("Loading comments..."));
        entry->Comments.Load();
        if (FWindow.EditComments(entry->Comments)) {
            SetStatusText(_("Saving comments..."));
            if (!entry->Comments.Save())
                ShowError(_("Unable to save blog comment list!"));
        }
    }
    SetStatusText(kBlankStatus);
    SetUIEnabled(true);
}

void BlogViewCore::AcEntryDeleteExecute()
{
    if (!FBlog || !FUIEnabled)
        return;
    SetUIEnabled(false);
    TLxBlogEntry* entry = SelectedEntry();
    if (entry && Ask(_("Permanently delete blog entry from server?"))) {
        if (entry->Delete()) {
            TLxBlogEntryList& entries = FBlog->Entries();
            const std::unique_ptr<TLxBlogEntry> removed = entries.Remove(*entry);
            if (!entries.SaveBlogIndex())
                ShowError(_("Unable to save blog index!"));
        } else {
            ShowError(_("Unable to delete blog entry!"));
        }
    }
    SetUIEnabled(true);
}

void BlogViewCore::SetPublished(bool Published)
{
    if (!FBlog || !FUIEnabled)
        return;
    TLxBlogEntry* entry = SelectedEntry();
    if (!entry)
        return;
    SetUIEnabled(false);
    SetStatusText(Published ? _("Publishing entry...") : _("Unpublishing entry..."));
    const bool before = entry->Published;
    entry->Published = Published;
    if (!FBlog->Entries().SaveBlogIndex()) {
        // The row must not show a state that the server does not have.
        entry->Published = before;
        SetUIEnabled(true);
        ShowError(_("Unable to update blog entry list!"));
    }
    SetStatusText(kBlankStatus);
    Repaint();
    SetUIEnabled(true);
}

void BlogViewCore::AcEntryPublishExecute()
{
    SetPublished(true);
}

void BlogViewCore::AcEntryUnPublishExecute()
{
    SetPublished(false);
}

void BlogViewCore::AcBlogSettingsExecute()
{
    if (!FBlog || !FUIEnabled)
        return;
    SetUIEnabled(false);
    TLxBlogSettings& settings = FBlog->Settings();
    if (FWindow.EditSettings(settings) && !settings.Save()) {
        SetUIEnabled(true);
        ShowError(_("Unable to save blog settings."));
    }
    SetUIEnabled(true);
}

void BlogViewCore::AcBlogViewExecute()
{
    if (!FBlog)
        return;
    const QList<int> rows = FWindow.SelectedRows();
    const TLxBlogEntry* entry = rows.size() == 1 ? FRows.EntryOfRow(rows.first()) : nullptr;
    if (entry && entry->Published)
        entry->OpenInBrowser();
    else
        FBlog->OpenInBrowser();
}

BlogActionStates BlogViewCore::alBlogUpdate() const
{
    const QList<int> rows = FWindow.SelectedRows();
    const TLxBlogEntry* selected = rows.size() == 1 ? FRows.EntryOfRow(rows.first()) : nullptr;
    BlogActionStates states;
    states.New = states.Refresh = states.Settings = states.View = FUIEnabled;
    states.Edit = states.CommentsEdit = FUIEnabled && rows.size() == 1;
    states.Delete = FUIEnabled && !rows.isEmpty();
    states.Publish = selected && !selected->Published;
    states.UnPublish = selected && selected->Published;
    return states;
}

void BlogViewCore::LVColumnClick(int Column)
{
    if (FBlog && Column >= 0 && Column < BlogEntryModel::ColumnCount)
        FBlog->Entries().SortBy(Column + 1);
}

} // namespace blog
