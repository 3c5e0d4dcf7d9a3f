#pragma once

#include "session/FileFoundData.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace session {
class Session;
}

namespace client {

// Which picture a row of the file list shows; the window turns it into an icon of its skin or of the icon theme.
struct FileIcon
{
    enum Kind : quint8 {
        // One of the window's own icons (FolderIcons), by Name: "..", the shared-folder mark, ".mp3" or a special
        // folder's server name.
        Own,
        // A folder without an icon of its own.
        Folder,
        // A file of the MIME type Name (by its name's extension).
        FileType,
    };
    Kind kind = Folder;
    QString Name;

    bool operator==(const FileIcon&) const = default;
};

// One row of the file list: its entry (a value of its own) and what the row shows of it.
struct FileListRow
{
    TFileFoundData Entry;
    QString Caption;
    // The translated "Web" for an entry with web access, else empty.
    QString Mode;
    // Empty for folders and for a size the listing could not give.
    QString SizeText;
    QString ModifiedText;
    // Drawn on the web colour (entries with web access, and every row of the web files view).
    bool WebBackground = false;
    FileIcon Icon;
    // The row's picture in the list's images: the order in which the listing made it.
    int ImageIndex = 0;
    // The entry is cut for a later paste: the row is drawn ghosted.
    bool Cut = false;
};

// Where a row is made: the view it shows in changes the Mode column, the background and the shared-folder icon.
struct RowContext
{
    // The web files view (every row there has web access).
    bool WebFilesView = false;
    // The search view, where shared and group folders keep the plain folder icon.
    bool SearchView = false;
};

// The row of Entry in the folder on show (the session's home flag, folder lists, web links and clock offset).
FileListRow MakeListRow(const session::Session& Core, const TFileFoundData& Entry, const RowContext& Context);

// The file list's order: negative when A comes before B. ".." comes first in either direction; then folders before
// files and the column's order (0 caption, 1 mode, 2 size, 3 time with the newest first), both reversed when not
// Ascending.
int CompareRows(const FileListRow& A, const FileListRow& B, int Column, bool Ascending);

// The web colour of a row's background, and the colour of a thumbnail's frame.
constexpr QRgb kWebRowColour = 0xFFB1DFE4;
constexpr QRgb kThumbnailFrameColour = 0xFFE0DFE3;
// Thumbnails are square pictures of this size; an icon sits at (32, 32) in one.
constexpr int kThumbnailSize = 96;

// Picture (drawn at At, unscaled, on white) inside the thumbnail frame.
QImage FramedThumbnail(const QImage& Picture, QPoint At);

// The rows of the file list over the entries of the folder on show, with the columns "Name", "Mode", "Size" and
// "Modified", and the list's thumbnails by image index. A listing fills it at once (SetRows), so views redraw once
// per listing. Main thread.
//
// Roles: the display texts per column; Qt::BackgroundRole the web colour; Qt::DecorationRole of the first column
// what DecorationProvider gives (nothing without one); EntryRole the row's entry name. A cut row is ghosted: grey
// text (Qt::ForegroundRole) and its picture half transparent.
class FileListModel : public QAbstractTableModel
{
public:
    enum FileColumn { colName, colMode, colSize, colModified, ColumnCount };
    static constexpr int EntryRole = Qt::UserRole + 1;

    explicit FileListModel(QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    // Replaces every row; the thumbnails go with the old rows.
    void SetRows(std::vector<FileListRow> Rows);
    void Clear() { SetRows({}); }
    const std::vector<FileListRow>& Rows() const { return FRows; }
    const FileListRow& Row(int Index) const { return FRows.at(size_t(Index)); }

    // Marks the rows whose entries of Folder are in CutPaths (full server paths) as cut, and clears the mark of the
    // others.
    void MarkCut(const QStringList& CutPaths, const QString& Folder);

    // Orders the rows by CompareRows.
    void Sort(int Column, bool Ascending);

    // The thumbnail of image ImageIndex; shown in thumbnail mode instead of the row's icon.
    void SetThumbnail(int ImageIndex, const QImage& Picture);
    QImage Thumbnail(int ImageIndex) const;
    // Thumbnail mode: the decoration is the row's thumbnail or its framed icon.
    void SetThumbnailMode(bool On);
    bool ThumbnailMode() const { return FThumbnailMode; }

    // The picture of a row's first column (an icon, or in thumbnail mode a framed picture); set by the window.
    std::function<QVariant(const FileListRow&, bool ThumbnailMode)> DecorationProvider;

private:
    QVariant decoration(const FileListRow& Row) const;

    std::vector<FileListRow> FRows;
    std::vector<QImage> FThumbnails;
    bool FThumbnailMode = false;
};

} // namespace client
