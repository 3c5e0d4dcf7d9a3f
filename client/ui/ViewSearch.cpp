/*
 * Presents the file search: an input strip on top, the hits in a list below and a status line at
 * the bottom. The input and the commands go to FSearch, which holds the hits in Rows and calls
 * back into this view to show them, set the status or move the focus. Each list item carries the
 * index of its row, and opening a hit, going to its folder and the state of the menu all rest on
 * that index. ShowHits therefore has to run again whenever Rows changes.
 */
#include "client/ui/ViewSearch.h"

#include "client/ui/WindowLook.h"
#include "foundation/Translate.h"
#include "foundation/ui/ActionList.h"
#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinSpeedButton.h"
#include "foundation/ui/LxSkinStatusbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kEditWidth = 220;

} // namespace

TSearchView::TSearchView(TEmbeddedFormPanel* Panel, session::Session& Core, session::SessionServices& Services,
    client::SearchWindow& Window, std::function<QIcon(const client::FileIcon&)> IconOf)
    : TLxView(Panel)
    , FSearch(Core, Services, Window, *this)
    , FIconOf(std::move(IconOf))
{
    setObjectName(QStringLiteral("SearchView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    outer->addWidget(pnlSearch);
    auto* column = new QVBoxLayout(pnlSearch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QHBoxLayout* strip = client::AddViewStrip(*pnlSearch, *column, pnlTop, pnlLogin);

    lblUsername = new TLxLabel(pnlLogin);
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    lblUsername->setText(_("Enter a filename or part of a filename."));
    edSearchStr = new QLineEdit(pnlLogin);
    edSearchStr->setObjectName(QStringLiteral("edSearchStr"));
    edSearchStr->setFixedWidth(kEditWidth);

    alSearch = new foundation::ActionList(this);
    alSearch->setObjectName(QStringLiteral("alSearch"));
    acStartSearch = new QAction(_("Search"), this);
    acStartSearch->setObjectName(QStringLiteral("acStartSearch"));
    alSearch->OnExecute(acStartSearch, [this] { acStartSearchExecute(); });
    acCancel = new QAction(_("Cancel"), this);
    acCancel->setObjectName(QStringLiteral("acCancel"));
    acCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // Esc cancels only while the focus is in this view or one of its children. The shortcut works
    // because addAction() attaches the action to the view.
    acCancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acCancel);
    alSearch->OnExecute(acCancel, [this] { acCancelExecute(); });
    ActionList = alSearch;

    const auto makeButton = [this](const char* Name, QAction* Action) {
        auto* button = new TLxSkinSpeedButton(pnlLogin);
        button->setObjectName(QLatin1String(Name));
        // Lets the buttons take the focus by Tab as well as by a click.
        button->setFocusPolicy(Qt::StrongFocus);
        button->SetAction(Action);
        return button;
    };
    btnStartSearch = makeButton("btnStartSearch", acStartSearch);
    btnCancel = makeButton("btnCancel", acCancel);

    strip->addWidget(lblUsername);
    strip->addWidget(edSearchStr);
    strip->addWidget(btnStartSearch);
    strip->addWidget(btnCancel);
    strip->addStretch();

    lvSearch = new QTreeWidget(pnlSearch);
    lvSearch->setObjectName(QStringLiteral("lvSearch"));
    lvSearch->setRootIsDecorated(false);
    lvSearch->setItemsExpandable(false);
    // All rows have the same height, which spares the list from measuring each one.
    lvSearch->setUniformRowHeights(true);
    lvSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    client::ApplyListViewStyle(*lvSearch);
    lvSearch->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSearch->setHeaderLabels({ _("Name"), _("Folder"), _("Size"), _("Modified") });
    QHeaderView* header = lvSearch->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    // The name column takes the width that the other columns leave over.
    header->setSectionResizeMode(client::scName, QHeaderView::Stretch);
    lvSearch->setColumnWidth(client::scFolder, 150);
    lvSearch->setColumnWidth(client::scSize, 70);
    lvSearch->setColumnWidth(client::scModified, 100);
    header->setMinimumSectionSize(70);
    lvSearch->headerItem()->setTextAlignment(client::scSize, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(lvSearch, 1);

    sbSearch = client::AddViewStatusBar(
        *pnlSearch, *column, QStringLiteral("sbSearch"), QStringLiteral("spSearchStatusText"), spSearchStatusText);

    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popup"));
    miOpen = popup->addAction(_("Open"));
    miOpen->setObjectName(QStringLiteral("miOpen"));
    // Never offered: an MP3 hit plays when it is opened.
    miStream = popup->addAction(_("Stream MP3 file"));
    miStream->setObjectName(QStringLiteral("miStream"));
    miStream->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    miStream->setEnabled(false);
    miStream->setVisible(false);
    miGotoFolder = popup->addAction(_("Go to folder"));
    miGotoFolder->setObjectName(QStringLiteral("miGotoFolder"));
    miGotoFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    miGotoFolder->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Attached to the list too, so that Ctrl+G works without opening the menu first.
    lvSearch->addAction(miGotoFolder);
    connect(miOpen, &QAction::triggered, this, [this] { FSearch.miOpenClick(SelectedRow()); });
    connect(miGotoFolder, &QAction::triggered, this, [this] { FSearch.miGotoFolderClick(SelectedRow()); });
    connect(popup, &QMenu::aboutToShow, this, [this] { popupPopup(); });

    // Return goes through the action, so it does nothing while the action is disabled.
    connect(edSearchStr, &QLineEdit::returnPressed, acStartSearch, &QAction::trigger);
    connect(lvSearch, &QTreeWidget::itemDoubleClicked, this, [this] { lvSearchDblClick(); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int Column) { lvSearchColumnClick(Column); });
    // The position arrives in the coordinates of the viewport, not of the whole list with its
    // header, so the viewport maps it to the screen.
    connect(lvSearch, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& At) { popup->popup(lvSearch->viewport()->mapToGlobal(At)); });
    // The state is also updated at each change of selection, because the shortcut of miGotoFolder
    // depends on the action being enabled even when the menu is never opened.
    connect(lvSearch, &QTreeWidget::itemSelectionChanged, this, [this] { popupPopup(); });
    // Brings the list's key presses to eventFilter, which handles Return, Enter, "+" and "-".
    lvSearch->installEventFilter(this);
    popupPopup();
    DefaultFocusControl = edSearchStr;
}

TSearchView::~TSearchView() = default;

void TSearchView::ClearSearch()
{
    edSearchStr->clear();
    FSearch.ClearSearch();
}

QString TSearchView::StatusText() const
{
    return spSearchStatusText->text();
}

void TSearchView::SetSearchStatus(const QString& Text)
{
    spSearchStatusText->setText(Text);
}

// Replaces the whole list by the current FSearch.Rows; no hits leave it empty.
void TSearchView::ShowHits()
{
    lvSearch->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(FSearch.Rows.size()));
    for (size_t i = 0; i < FSearch.Rows.size(); ++i) {
        const client::SearchHitTexts& texts = FSearch.Rows[i].Texts;
        auto* item
            = new QTreeWidgetItem(QStringList { texts.Caption, texts.Folder, texts.SizeText, texts.ModifiedText });
        item->setTextAlignment(client::scSize, Qt::AlignRight | Qt::AlignVCenter);
        // Calling an empty std::function would throw, so without an icon source the items stay
        // without icons.
        if (FIconOf)
            item->setIcon(client::scName, FIconOf(texts.Icon));
        // The index leads from the item back to its entry in FSearch.Rows; SelectedRow reads it.
        item->setData(client::scName, Qt::UserRole, int(i));
        items.append(item);
    }
    // The items are added in one go, which costs the list less than inserting them one by one.
    lvSearch->addTopLevelItems(items);
    // The dates in the user's format may want more than the column's 100 pixels.
    lvSearch->resizeColumnToContents(client::scModified);
    // Fitting to the contents may also shrink the column, so 100 is kept as the minimum: a wanted
    // 80 becomes 100, while 130 stays.
    lvSearch->setColumnWidth(client::scModified, std::max(100, lvSearch->columnWidth(client::scModified)));
    // Nothing is selected after the refill, so this disables the menu's commands until a hit is
    // chosen.
    popupPopup();
}

void TSearchView::FocusHits()
{
    lvSearch->setFocus(Qt::OtherFocusReason);
}

void TSearchView::acStartSearchExecute()
{
    FSearch.Search(edSearchStr->text());
}

// Returns the selected hit's index in FSearch.Rows, or -1 without a selection; the open and go to
// folder commands pass that -1 on to FSearch.
int TSearchView::SelectedRow() const
{
    const QVariant row = client::SelectedItemData(*lvSearch);
    return row.isValid() ? row.toInt() : -1;
}

void TSearchView::lvSearchDblClick()
{
    FSearch.OpenHit(SelectedRow());
}

// Fits the menu to the selection: a file offers both commands with Open as the default, a folder
// only "Go to folder", and no selection neither.
void TSearchView::popupPopup()
{
    const int row = SelectedRow();
    const bool selected = row >= 0;
    // The test of selected comes first, since -1 must not be used as an index.
    const bool folder = selected && FSearch.Rows[size_t(row)].Hit.IsDirectory;
    miOpen->setEnabled(selected);
    miOpen->setVisible(selected && !folder);
    miGotoFolder->setEnabled(selected);
    miGotoFolder->setVisible(selected);
    popup->setDefaultAction(folder ? miGotoFolder : miOpen);
}

// Returning true consumes a key, while false lets the list handle it, so the arrow keys and the
// like still move the selection.
bool TSearchView::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != lvSearch || Event->type() != QEvent::KeyPress)
        return TLxView::eventFilter(Watched, Event);
    const auto& key = static_cast<const QKeyEvent&>(*Event);
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        lvSearchDblClick();
        return true;
    }
    // Compares the typed character and not the key code, so the keys of the main block and the
    // number pad work alike.
    if (key.text() != QLatin1String("+") && key.text() != QLatin1String("-"))
        return false;
    QFont font = lvSearch->font();
    // The typed sign itself tells SteppedListFontSize which way to step from the current size.
    font.setPointSize(client::SteppedListFontSize(font.pointSize(), key.text()));
    lvSearch->setFont(font);
    return true;
}
