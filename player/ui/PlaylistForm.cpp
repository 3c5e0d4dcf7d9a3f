/*
 * Shows a playlist as rows in a frameless window docked to the player, lets the user play, select
 * and remove tracks, and loads and stores the list as a settings file on the server. The playlist
 * object holds the tracks; RefreshList copies their texts into a list model, and a delegate paints
 * those rows, asking the window for the colours and the current track. Code that changes the
 * tracks must therefore call RefreshList before the view shows it. Mouse and key input arrives
 * through one event filter and leads to SelectTrack, the player or the removal of rows. A store
 * state, paired with the login it belongs to, decides whether SaveToServer uploads anything and
 * whether LoadFromServer may replace the list.
 */
#include "player/ui/PlaylistForm.h"

#include "foundation/BgrColor.h"
#include "foundation/LxDebugUtils.h"
#include "foundation/LxSkinsGlobal.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "foundation/ui/SkinObjects.h"
#include "player/LxPlaylist.h"
#include "player/ui/PlayerForm.h"
#include "session/Session.h"
#include "session/SessionServices.h"

#include <QAbstractListModel>
#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The list box's own colour, unless the user-interface values say otherwise.
constexpr int kListColor = 0xD6D6D6;
// Used for the model's size hint and the delegate's alike; the view is told that its rows are
// uniform, so both must stay the same for every row.
constexpr int kRowHeight = 13;
const QString kPlaylistFile = QStringLiteral(".playlist");

} // namespace

// Turns a stored colour number into a QColor. Zero and above is a plain colour with blue in the
// high byte; a negative number carries a system colour index in its low byte. For example
// -16777201 is 0xFF00000F, its low byte is 15, and the palette's button colour comes back.
QColor StoredColor(int Value, const QPalette& Palette)
{
    if (Value >= 0)
        return foundation::BgrColor(quint32(Value));
    // The system colour indexes of the stored form, mapped onto the palette that plays their part here.
    switch (Value & 0xFF) {
    case 1: // desktop
    case 15: // button face
        return Palette.color(QPalette::Button);
    case 2: // active caption
    case 13: // highlight
        return Palette.color(QPalette::Highlight);
    case 9: // caption text
    case 14: // highlight text
        return Palette.color(QPalette::HighlightedText);
    case 17: // grey text
        return Palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return Palette.color(QPalette::ButtonText);
    case 23: // info text
        return Palette.color(QPalette::ToolTipText);
    case 24: // info background
        return Palette.color(QPalette::ToolTipBase);
    case 8: // window text
        return Palette.color(QPalette::Text);
    default: // window and whatever else
        return Palette.color(QPalette::Base);
    }
}

namespace player {

// The rows of the list as RefreshList last filled them: each track's text without and with its duration, and the
// duration alone. Hints show the text without duration.
class PlaylistRows : public QAbstractListModel
{
public:
    struct Row
    {
        // The text without the duration; the delegate draws it and the hint shows it, so a title
        // that was cut can still be read in full.
        QString Title;
        QString Duration;
        QString Full;
    };

    // Roles of this model's own, numbered above Qt::UserRole so that they can't collide with Qt's.
    // The delegate fetches the title and the duration separately through them, to place each at
    // its own edge.
    enum RowRole { DurationRole = Qt::UserRole + 1, TitleRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces all rows inside a model reset. The reset makes the view drop its current row and
    // its selection, which is why RefreshList notes the current row before the call and sets it
    // again afterwards.
    void SetRows(std::vector<Row> Rows)
    {
        beginResetModel();
        FRows = std::move(Rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override
    {
        // A flat list: a row has no children, so a valid parent answers 0.
        return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }

    QVariant data(const QModelIndex& Index, int Role) const override
    {
        // An index past the end gives an empty value instead of reading beyond the vector.
        if (!Index.isValid() || Index.row() >= rowCount())
            return {};
        const Row& row = FRows[static_cast<size_t>(Index.row())];
        switch (Role) {
        case Qt::DisplayRole:
            return row.Full;
        case Qt::ToolTipRole:
        case TitleRole:
            return row.Title;
        case DurationRole:
            return row.Duration;
        case Qt::SizeHintRole:
            return QSize(0, kRowHeight);
        default:
            return {};
        }
    }

private:
    // Replaced only as a whole. Row n stands for track n of the playlist as of the last refresh,
    // and the window uses row numbers directly as track indexes.
    std::vector<Row> FRows;
};

} // namespace player

namespace {

// Draws a row as the playlist shows it: the current track in its own colour, a selected row on its own background,
// the title cut with "..." so that it never reaches the duration at the right edge.
class PlaylistRowDelegate : public QStyledItemDelegate
{
public:
    explicit PlaylistRowDelegate(TfrmPlaylist& Window)
        : QStyledItemDelegate(&Window)
        , FWindow(Window)
    {
    }

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        Painter->save();
        const QRect rect = Option.rect;
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->fillRect(rect, selected ? FWindow.SelectedColor : FWindow.ListColor);
        // The current track is read from the playlist at paint time, not from the model, so a
        // change of track needs a repaint to show.
        Painter->setPen(Index.row() == FWindow.CurrentTrackIndex() ? FWindow.CurrentColor : FWindow.NormalColor);
        Painter->setFont(Option.font);
        const QFontMetrics metrics(Option.font);
        // The room for the title: the row less the widest usual duration and a margin of 4 on each
        // side. In a row 200 wide where "99:99" takes 30, 162 are left, so the title spans 4 to
        // 166, just where a duration of that width begins.
        const int room = rect.width() - metrics.horizontalAdvance(QStringLiteral("99:99")) - 8;
        const QString title = Index.data(player::PlaylistRows::TitleRole).toString();
        if (!title.isEmpty()) {
            const QString shown = ShortenToWidth(
                title, [&metrics](const QString& Text) { return metrics.horizontalAdvance(Text); }, room);
            // In a very narrow row the room is negative; the rectangle is then given width 0.
            Painter->drawText(QRect(rect.left() + 4, rect.top(), std::max(room, 0), rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        const QString duration = Index.data(player::PlaylistRows::DurationRole).toString();
        if (!duration.isEmpty()) {
            const int width = metrics.horizontalAdvance(duration);
            // QRect::right() is left plus width minus 1, so the 1 is added back before the text
            // width and the margin of 4 come off.
            Painter->drawText(QRect(rect.right() + 1 - width - 4, rect.top(), width, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, duration);
        }
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        Q_UNUSED(Option);
        Q_UNUSED(Index);
        return QSize(0, kRowHeight);
    }

private:
    TfrmPlaylist& FWindow;
};

} // namespace

// Builds the model before the view and the view before the actions that hang on its selection. The
// playlist starts as an empty object, so the methods that use it need no null check.
TfrmPlaylist::TfrmPlaylist(session::Session& Core, const TSkinData& Skin, const GuiInteger& Colours)
    : TLxFormOf(QStringLiteral("TfrmPlaylist"), foundation::FormBorder::None, nullptr,
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FCore(Core)
    , FPlaylist(std::make_shared<TLxPlaylist>())
    , FRandom(player::SystemRandomIndex())
{
    setObjectName(QStringLiteral("frmPlaylist"));
    setWindowTitle(_("Playlist"));
    setStyleSheet(Skin.StyleSheet);

    FRows = new player::PlaylistRows(this);
    lbPlaylist = new QListView(this);
    lbPlaylist->setObjectName(QStringLiteral("lbPlaylist"));
    lbPlaylist->setModel(FRows);
    // The view does not own its delegate; the delegate is made a child of the window, whose
    // colours and current track it reads through a reference.
    lbPlaylist->setItemDelegate(new PlaylistRowDelegate(*this));
    lbPlaylist->setUniformItemSizes(true);
    lbPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbPlaylist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbPlaylist->setFrameShape(QFrame::NoFrame);
    lbPlaylist->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Keys arrive at the list itself, but mouse and context menu events at its viewport, so the
    // filter has to watch both.
    lbPlaylist->installEventFilter(this);
    lbPlaylist->viewport()->installEventFilter(this);

    // The system colours are the desktop's, whatever the skin gives the list.
    const QPalette palette = QGuiApplication::palette();
    const QRgb font = palette.color(QPalette::Text).rgb();
    // The font colour as stored: blue in the high byte.
    const int storedFont = (qBlue(font) << 16) | (qGreen(font) << 8) | qRed(font);
    // Each colour is looked up by name and falls back to the given default. The stored font colour
    // is never negative, so as a default it takes the plain colour branch of StoredColor: red
    // 0x10, green 0x20, blue 0x30 is stored as 0x302010.
    ListColor = StoredColor(Colours(QStringLiteral("playlist.color"), kListColor), palette);
    NormalColor = StoredColor(Colours(QStringLiteral("playlist.font.color.normal"), storedFont), palette);
    CurrentColor = StoredColor(Colours(QStringLiteral("playlist.font.color.current"), storedFont), palette);
    SelectedColor = StoredColor(Colours(QStringLiteral("playlist.background.color.selected"), storedFont), palette);
    // The list's own sheet wins over the skin's for the room below the rows.
    lbPlaylist->setStyleSheet(QStringLiteral("QListView { background: %1; }").arg(ListColor.name()));

    pmPlaylist = new QMenu(this);
    pmPlaylist->setObjectName(QStringLiteral("pmPlaylist"));
    miRemove = new QAction(_("Remove from playlist"), this);
    miRemove->setObjectName(QStringLiteral("miRemove"));
    miRemove->setShortcut(QKeySequence(Qt::Key_Delete));
    miRemove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pmPlaylist->addAction(miRemove);
    // The action belongs to the list as well as to the menu, because its shortcut works only while
    // the focus is in a widget that holds it or in a child of that widget.
    lbPlaylist->addAction(miRemove);
    connect(miRemove, &QAction::triggered, this, [this] { miRemoveClick(); });
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(lbPlaylist->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateRemoveItem(); });

    FResizeButton = new QPushButton(this);
    FResizeButton->setObjectName(QStringLiteral("resizebutton"));
    // A click on the button leaves the keyboard focus where it was, so the list goes on receiving
    // keys.
    FResizeButton->setFocusPolicy(Qt::NoFocus);
    FResizeButton->setCursor(Qt::SizeFDiagCursor);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(lbPlaylist, 1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 0, 0);
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(FResizeButton, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    DSF = new foundation::SkinObjects(this);
    // After the skin objects' own watch, so that this one sees the press first.
    FResizeButton->installEventFilter(this);
    UpdateRemoveItem();
}

TfrmPlaylist::~TfrmPlaylist() = default;

// Links the player, or unlinks it with null, and sizes this window after it. A player of 300 by
// 120 caps the width at 300, sets the least height to 120 and opens the window at 300 by 240. The
// limits are taken once here and do not follow a later change of the player's size.
void TfrmPlaylist::SetPlayer(TfrmPlayer* Player)
{
    FPlayer = Player;
    if (!FPlayer)
        return;
    const QSize player = FPlayer->size();
    setMaximumWidth(player.width());
    setMinimumHeight(player.height());
    resize(player.width(), 2 * player.height());
}

// Takes over a list handed in from outside; null becomes an empty playlist, so FPlaylist is never
// null. The list counts as unsaved from the start, so the next SaveToServer uploads it even if
// nobody edits it.
void TfrmPlaylist::SetPlaylist(std::shared_ptr<TLxPlaylist> Playlist)
{
    FPlaylist = Playlist ? std::move(Playlist) : std::make_shared<TLxPlaylist>();
    startStoreState(StoreState::Unsaved);
    RefreshList();
    if (!FCore.IsLoggedIn())
        return;
    // The tags come one command at a time with events running; the rows show the file names meanwhile.
    const std::weak_ptr<TLxPlaylist> shown = FPlaylist;
    // Events run during this call, so another playlist may have been set before it returns. The
    // weak pointer does not keep the old list alive, and the comparison below skips the refresh
    // when the list was replaced; an expired pointer gives null, which never equals FPlaylist.
    TLxPlaylist::FetchTags(FCore, shown);
    if (shown.lock() == FPlaylist)
        RefreshList();
}

int TfrmPlaylist::Count() const
{
    return FPlaylist->Count();
}

int TfrmPlaylist::CurrentTrackIndex() const
{
    return FPlaylist->CurrentTrack;
}

QString TfrmPlaylist::FileNameOf(int Index) const
{
    return FPlaylist->GetItem(Index).FileName;
}

QString TfrmPlaylist::CurrentTrackText() const
{
    return FPlaylist->CurrentTrackText(FCore);
}

int TfrmPlaylist::CurrentDuration() const
{
    return FPlaylist->CurrentDuration();
}

// Makes a track the current one and repaints; starting it is left to the caller. An empty playlist
// is left alone.
void TfrmPlaylist::SelectTrack(int Index)
{
    if (FPlaylist->Count() == 0)
        return;
    FPlaylist->SetCurrentTrack(Index);
    RefreshList();
}

int TfrmPlaylist::NextTrackIndex(int Repeat, bool Shuffle)
{
    return player::NextTrackIndex(*FPlaylist, Repeat, Shuffle, FRandom);
}

int TfrmPlaylist::PrevTrackIndex(int Repeat, bool Shuffle) const
{
    // The repeat mode has no say in going back; only shuffle does.
    Q_UNUSED(Repeat);
    return player::PrevTrackIndex(*FPlaylist, Shuffle);
}

int TfrmPlaylist::RandomTrackIndex(int Repeat)
{
    return player::RandomTrackIndex(*FPlaylist, Repeat, FRandom);
}

// Replaces the list by the one stored on the server. The exception is a list whose save failed
// under this same login: loading would lose the only copy of those changes, so it stays.
void TfrmPlaylist::LoadFromServer()
{
    if (FStoreState == StoreState::SaveFailed && FCore.IsLoggedIn() && FStoreAccount == account()) {
        DebugTrace(QStringLiteral("LoadFromServer: the playlist that was not saved is kept"));
        RefreshList();
        return;
    }
    // The empty list is put in place first and marked as stored. If the download or the reading
    // fails, SaveToServer then has nothing to do and doesn't overwrite the server's file with an
    // empty list.
    FPlaylist = std::make_shared<TLxPlaylist>();
    startStoreState(StoreState::Stored);
    if (FCore.IsLoggedIn()) {
        QString localPath;
        if (FCore.Services().DownloadSettingsFile(kPlaylistFile, localPath)) {
            const auto loaded = std::make_shared<TLxPlaylist>();
            // Loaded into an object of its own, so that a file that fails halfway never becomes
            // the shown playlist.
            if (loaded->LoadFromFile(localPath)) {
                FPlaylist = loaded;
                // An empty list (or a file that only parses as one) is not worth storing back untouched.
                if (loaded->Count() > 0)
                    startStoreState(StoreState::Unsaved);
            } else {
                DebugTrace(QStringLiteral("LoadFromServer: the playlist file could not be read"));
            }
        }
        // The download may have set a path even where it or the reading failed, so the removal
        // depends on the path alone.
        if (!localPath.isEmpty())
            QFile::remove(localPath);
    }
    RefreshList();
}

// Uploads the list if it has changes to store. True means that there is nothing left to try, which
// includes being logged out and a list of another login; false means that a save failed and the
// state stays SaveFailed, so a later call tries again.
bool TfrmPlaylist::SaveToServer()
{
    if (FStoreState == StoreState::Stored || !FCore.IsLoggedIn())
        return true;
    // Without this check, a list made under one login would replace the playlist file of the next
    // one.
    if (FStoreAccount != account()) {
        DebugTrace(QStringLiteral("SaveToServer: the playlist belongs to another login and is not stored"));
        return true;
    }
    // Common exit for the failures: it traces, marks the state, tells the user and returns false
    // for the caller to pass on.
    const auto failed = [this](const QString& Trace) {
        DebugTrace(Trace);
        FStoreState = StoreState::SaveFailed;
        lblStatus->setText(_("The playlist was not saved. Closing the player tries again."));
        return false;
    };
    // A lost connection that the user chose not to restore ends the session: no login again just to store this.
    if (!FCore.IsFtpConnected())
        return failed(QStringLiteral("SaveToServer: not connected, the playlist is not stored"));
    const QString localPath = FCore.files.TempFileName(kPlaylistFile);
    // The path is tested first, so SaveToFile is never called with an empty one. A file that was
    // only partly written is removed.
    if (localPath.isEmpty() || !FPlaylist->SaveToFile(localPath)) {
        if (!localPath.isEmpty())
            QFile::remove(localPath);
        return failed(QStringLiteral("SaveToServer: the playlist file could not be written"));
    }
    if (!FCore.Services().UploadSettingsFile(localPath))
        return failed(QStringLiteral("SaveToServer: the server did not take the playlist"));
    FStoreState = StoreState::Stored;
    lblStatus->clear();
    return true;
}

// Records an edit. Only a stored list changes state: one already unsaved or failed keeps its state
// and the login it was first tied to, so an edit can't move a list over to another login.
void TfrmPlaylist::markChanged()
{
    if (FStoreState == StoreState::Stored) {
        FStoreState = StoreState::Unsaved;
        FStoreAccount = account();
    }
}

// Sets the state for a list that has just been put in place, ties it to the present login and
// clears the message of an earlier failed save.
void TfrmPlaylist::startStoreState(StoreState State)
{
    FStoreState = State;
    FStoreAccount = account();
    lblStatus->clear();
}

// Identifies a login by server and home directory. The line break keeps the parts apart: without
// it, "ab" with "c" and "a" with "bc" would give the same key.
QString TfrmPlaylist::account() const
{
    return FCore.session.ServerAddress + QLatin1Char('\n') + FCore.session.HomeDir;
}

// Fills the rows anew from the playlist. The current row is kept by its number, not by its track,
// and other selected rows are not selected again.
void TfrmPlaylist::RefreshList()
{
    const int itemIndex = lbPlaylist->currentIndex().row();
    std::vector<player::PlaylistRows::Row> rows;
    rows.reserve(static_cast<size_t>(FPlaylist->Count()));
    for (int i = 0; i < FPlaylist->Count(); ++i) {
        const TLxPlaylistItem item = FPlaylist->GetItem(i);
        rows.push_back({ item.DisplayText(FCore, false), item.DurationText(), item.DisplayText(FCore, true) });
    }
    FRows->SetRows(std::move(rows));
    // The row may be gone: with row 4 current in a list of 5, removing one track leaves rows 0 to
    // 3, and no row is made current.
    if (itemIndex >= 0 && itemIndex < FRows->rowCount())
        lbPlaylist->setCurrentIndex(FRows->index(itemIndex));
    lbPlaylist->viewport()->update();
    // Called directly because a model reset clears the selection without a selectionChanged
    // signal.
    UpdateRemoveItem();
}

// Removal is allowed only with a selection that leaves out the current track; one selection that
// includes it disables the whole action, not just that row.
void TfrmPlaylist::UpdateRemoveItem()
{
    const QModelIndexList selected = lbPlaylist->selectionModel()->selectedRows();
    const int current = FPlaylist->CurrentTrack;
    const bool holdsCurrent = std::any_of(
        selected.cbegin(), selected.cend(), [current](const QModelIndex& Index) { return Index.row() == current; });
    miRemove->setEnabled(!selected.isEmpty() && !holdsCurrent);
}

void TfrmPlaylist::miRemoveClick()
{
    // The Delete key in eventFilter calls this without going through the action, so the rule is
    // worked out afresh here rather than left to the disabled action.
    UpdateRemoveItem();
    if (!miRemove->isEnabled())
        return;
    std::vector<int> rows;
    for (const QModelIndex& index : lbPlaylist->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Last to first, so that the rows still to go keep their indexes.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // With rows 1 and 3 selected, 3 goes first and then 1. The other way round, the track at 3
    // would have moved to 2 and the wrong one would go.
    for (const int row : rows)
        FPlaylist->RemoveItem(row);
    markChanged();
    lbPlaylist->clearSelection();
    RefreshList();
}

// Handles the resize button, the list's mouse input and its keys. Returning true keeps the event
// from the widget; whatever isn't consumed goes on to the base class.
bool TfrmPlaylist::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FResizeButton && Event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton) {
            startResize(mouse->globalPosition().toPoint());
            return true;
        }
    }
    if (Watched == FResizeButton && FResizing) {
        if (Event->type() == QEvent::MouseMove) {
            const QPoint moved = static_cast<QMouseEvent*>(Event)->globalPosition().toPoint() - FResizeFrom;
            // Worked out from the size and pointer position at the press, not from the last step,
            // so the limits on the size cause no drift. Starting at 300 by 240, a pointer moved by
            // -20 and 50 asks for 280 by 290.
            resize(FResizeSize.width() + moved.x(), FResizeSize.height() + moved.y());
            return true;
        }
        if (Event->type() == QEvent::MouseButtonRelease)
            FResizing = false;
    }
    if (Watched == lbPlaylist->viewport() && Event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::RightButton) {
            // The popup acts on the row under the pointer, alone.
            const QModelIndex index = lbPlaylist->indexAt(mouse->position().toPoint());
            // A right press on the empty area leaves the selection as it is. The press is consumed
            // in either case, so the view doesn't apply its own selection rules to it.
            if (index.isValid()) {
                lbPlaylist->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            }
            return true;
        }
    }
    if (Watched == lbPlaylist->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton) {
            // Below the last row the index is invalid and its row is -1, which playIndex ignores.
            playIndex(lbPlaylist->indexAt(mouse->position().toPoint()).row());
            return true;
        }
    }
    if (Watched == lbPlaylist && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Delete reaches the list only where the window's shortcut did not take it (the window not active).
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            miRemoveClick();
            return true;
        }
        // The list still moves its selection by the arrows; the player's keys act as well.
        if (FPlayer)
            FPlayer->HandleKey(key->key(), key->modifiers());
    }
    if (Watched == lbPlaylist->viewport() && Event->type() == QEvent::ContextMenu) {
        // Brings the remove entry up to date before the menu shows, as the current track can
        // change without any change of the selection.
        UpdateRemoveItem();
        pmPlaylist->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
        return true;
    }
    return TLxFormOf::eventFilter(Watched, Event);
}

void TfrmPlaylist::showEvent(QShowEvent* Event)
{
    // Placed before the base class handles the event, directly below the player and flush with its
    // left edge.
    if (FPlayer)
        move(FPlayer->x(), FPlayer->y() + FPlayer->height());
    TLxFormOf::showEvent(Event);
}

void TfrmPlaylist::moveEvent(QMoveEvent* Event)
{
    TLxFormOf::moveEvent(Event);
    followPlayer();
}

// Leaves the resizing to the window system where it can do it. Otherwise, or without a native
// window, it notes the starting point and size, and eventFilter resizes on each mouse move until
// the button is released.
void TfrmPlaylist::startResize(const QPoint& From)
{
    if (windowHandle() && windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge))
        return;
    FResizing = true;
    FResizeFrom = From;
    FResizeSize = size();
}

void TfrmPlaylist::playIndex(int Index)
{
    if (Index < 0 || Index >= FRows->rowCount())
        return;
    // Must come before PlayCurrentTrack, which takes no index and relies on the current track set
    // here.
    SelectTrack(Index);
    if (FPlayer)
        FPlayer->PlayCurrentTrack();
}

// Moves the player along when this window is moved, so the two stay together. With this window at
// 100, 320 and a player 120 high, the player belongs at 100, 200. Moving only when the position
// differs is what ends the back and forth between the two windows' move events.
void TfrmPlaylist::followPlayer()
{
    if (!FPlayer || !FPlayer->isVisible())
        return;
    const QPoint above(x(), y() - FPlayer->height());
    // The player docks this window below itself as it moves: a player already in place stays.
    if (FPlayer->pos() != above) {
        FPlayer->move(above);
        FPlayer->update();
    }
}
