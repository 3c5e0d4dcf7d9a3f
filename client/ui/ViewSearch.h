#pragma once

#include "client/AccountSearch.h"
#include "foundation/ui/LxViews.h"

#include <QIcon>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidget;
class TLxLabel;
class TLxSkinSpeedButton;
class TLxSkinStatusbar;

// The search view of the main window (view 4): the search strip (text, Search, Cancel) over the list of hits and a
// status bar. It turns events into calls on its client::AccountSearch and shows its rows. It takes the session, its
// services and the window's side of the search (client::SearchWindow); IconOf turns a row's icon into a picture.
// Main thread only; the view panel owns it.
class TSearchView : public TLxView, public client::SearchDisplay
{
    Q_OBJECT

public:
    TSearchView(TEmbeddedFormPanel* Panel, session::Session& Core, session::SessionServices& Services,
        client::SearchWindow& Window, std::function<QIcon(const client::FileIcon&)> IconOf);
    ~TSearchView() override;

    client::AccountSearch& Searching() { return FSearch; }
    bool IsSearching() const { return FSearch.IsSearching; }
    void Search(const QString& Text) { FSearch.Search(Text); }
    // An empty field, status and list.
    void ClearSearch();
    QString StatusText() const;

    void SetSearchStatus(const QString& Text) override;
    void ShowHits() override;
    void FocusHits() override;

    void acStartSearchExecute();
    void acCancelExecute() { FSearch.acCancelExecute(); }
    void lvSearchDblClick();
    void lvSearchColumnClick(int Column) { FSearch.ColumnClick(Column); }
    void popupPopup();

    QWidget* pnlSearch;
    QWidget* pnlTop;
    QWidget* pnlLogin;
    TLxLabel* lblUsername;
    QLineEdit* edSearchStr;
    TLxSkinSpeedButton* btnStartSearch;
    TLxSkinSpeedButton* btnCancel;
    // Columns "Name", "Folder", "Size" and "Modified"; each item's data is the index of its row.
    QTreeWidget* lvSearch;
    TLxSkinStatusbar* sbSearch;
    QLabel* spSearchStatusText;
    QMenu* popup;
    QAction* miOpen;
    QAction* miStream;
    QAction* miGotoFolder;
    foundation::ActionList* alSearch;
    QAction* acStartSearch;
    QAction* acCancel;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The row of the selected item, -1 without one.
    int SelectedRow() const;

    client::AccountSearch FSearch;
    std::function<QIcon(const client::FileIcon&)> FIconOf;
};
