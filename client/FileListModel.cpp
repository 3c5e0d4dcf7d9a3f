/*
 * Turns server entries into display rows and serves them to Qt's views as a flat table.
 * MakeListRow works out texts, icon and marks once per row, so data() mostly just hands out stored
 * values. Rows move when sorted, while each keeps its ImageIndex; that number ties a row to its
 * slot in FThumbnails and lets selections follow it. SetRows therefore drops rows and thumbnails
 * together, and SetThumbnail has to come after the SetRows whose rows it belongs to.
 */
#include "client/FileListModel.h"

#include "client/ClipboardText.h"

#include "foundation/LxDateUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"
#include "session/ListedFiles.h"
#include "session/ServerNames.h"
#include "session/Session.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <numeric>

namespace client {

namespace {

const QString kUp = QStringLiteral("..");

// Reduces a 64-bit difference to -1, 0 or 1. A plain cast to int could lose it: a size difference
// of 4294967296 would become 0 and the two files would count as equal.
int sign(qint64 Value)
{
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

// The first match wins, so the order matters: folders with a picture of their own are tested
// before IsDirectory, which would give them the plain folder icon, and ".mp3" before the general
// MIME lookup.
FileIcon rowIcon(const session::Session& Core, const TFileFoundData& Entry, const RowContext& Context)
{
    const QString& name = Entry.Name();
    if (name == kUp)
        return { FileIcon::Own, kUp };
    if (!Context.SearchView && (session::IsGroupFolder(Core, name) || session::IsSharedFolder(Core, name)))
        return { FileIcon::Own, QStringLiteral("_XyAQ23__9ui") };
    if (session::IsSpecialFolderHere(Core, name))
        return { FileIcon::Own, name };
    if (Entry.IsDirectory())
        return { FileIcon::Folder, QString() };
    if (session::IsMp3(name))
        return { FileIcon::Own, QStringLiteral(".mp3") };
    static const QMimeDatabase types;
    // MatchExtension goes by the name alone. The file is on the server, so there is no local
    // content to inspect.
    return { FileIcon::FileType, types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name() };
}

QImage halfTransparent(const QImage& Picture)
{
    QImage ghost(Picture.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels, so it must be cleared before anything is blended
    // onto it.
    ghost.fill(Qt::transparent);
    QPainter painter(&ghost);
    // Opacity scales the alpha already there: an opaque pixel drops from 255 to about 115, and a
    // transparent one stays transparent.
    painter.setOpacity(0.45);
    painter.drawImage(0, 0, Picture);
    return ghost;
}

// A cut row's picture, as the row's icon or thumbnail but half transparent.
QVariant ghosted(const QVariant& Picture)
{
    if (Picture.metaType() == QMetaType::fromType<QImage>())
        return halfTransparent(Picture.value<QImage>());
    if (Picture.metaType() == QMetaType::fromType<QIcon>()) {
        const QIcon icon = Picture.value<QIcon>();
        // An icon may report no fixed sizes, as scalable ones can. Without the two fallback sizes
        // the loop would add no pixmap and the cut row would lose its picture.
        QList<QSize> sizes = icon.availableSizes();
        if (sizes.isEmpty())
            sizes = { QSize(16, 16), QSize(32, 32) };
        QIcon ghost;
        for (const QSize& size : sizes)
            ghost.addPixmap(QPixmap::fromImage(halfTransparent(icon.pixmap(size).toImage())));
        return ghost;
    }
    // Other values, including the invalid one a missing provider yields, pass through unchanged.
    return Picture;
}

} // namespace

FileListRow MakeListRow(const session::Session& Core, const TFileFoundData& Entry, const RowContext& Context)
{
    // The values follow the declaration order of FileListRow's fields, so the two must change
    // together. The final 0 is a provisional ImageIndex that the listing overwrites.
    FileListRow row { Entry, session::ToDisplayNames(Core, Entry.Name(), true), QString(), QString(), QString(), false,
        rowIcon(Core, Entry, Context), 0 };
    row.WebBackground = Context.WebFilesView || session::HasWebLink(Core, Entry.Name());
    // Cut entries are known by full path, so a folder listed again while a cut is pending shows
    // its ghosted rows at once, without a call to MarkCut.
    row.Cut = Core.files.CutList.contains(EntryPath(Core.session.RemoteDir, Entry.Name()));
    if (row.WebBackground)
        row.Mode = _("Web");
    const bool up = Entry.Name() == kUp;
    // A size of 0 is still shown as text; a negative one leaves the column empty.
    if (!Entry.IsDirectory() && !up && Entry.Size() >= 0)
        row.SizeText = FormatByteSize(Entry.Size());
    if (session::IsGroupFolder(Core, Entry.Name()))
        row.ModifiedText = _("Group Folder");
    else if (!up)
        row.ModifiedText = ServerTimeToLocalText(Entry.Date(), Core.session.ServerTimeDelta);
    return row;
}

int CompareRows(const FileListRow& A, const FileListRow& B, int Column, bool Ascending)
{
    const bool upA = A.Entry.Name() == kUp;
    const bool upB = B.Entry.Name() == kUp;
    // Decided before the direction is applied, which is what keeps ".." on top in a descending
    // list too.
    if (upA || upB)
        return upA == upB ? 0 : (upA ? -1 : 1);
    int result = 0;
    const bool folderA = A.Entry.IsDirectory();
    // Folder against file settles the result whatever the column. Ascending, a folder gives -1
    // against a file; descending, that becomes 1 and files come first.
    if (folderA != B.Entry.IsDirectory()) {
        result = folderA ? -1 : 1;
    } else {
        switch (Column) {
        case FileListModel::colName:
            result = QString::localeAwareCompare(A.Caption.toLower(), B.Caption.toLower());
            break;
        case FileListModel::colMode:
            result = QString::localeAwareCompare(A.Mode, B.Mode);
            break;
        case FileListModel::colSize:
            result = sign(A.Entry.Size() - B.Entry.Size());
            break;
        case FileListModel::colModified:
            // The later date gives -1, so dates 200 and 100 sort in that order when ascending.
            // Equal dates fall back to the caption, and that result is reversed with the rest when
            // descending.
            result = A.Entry.Date() > B.Entry.Date() ? -1 : (A.Entry.Date() < B.Entry.Date() ? 1 : 0);
            if (result == 0)
                result = QString::localeAwareCompare(A.Caption.toLower(), B.Caption.toLower());
            break;
        default:
            break;
        }
    }
    // localeAwareCompare promises just a sign, not a range; reducing it first means the negation
    // cannot overflow.
    return Ascending ? sign(result) : -sign(result);
}

QImage FramedThumbnail(const QImage& Picture, QPoint At)
{
    QImage framed(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(At, Picture);
    painter.setPen(QColor::fromRgb(kThumbnailFrameColour));
    painter.setBrush(Qt::NoBrush);
    // Drawn last, so the frame covers the picture's edge. A one-pixel outline reaches one pixel
    // beyond the given width, so 95 ends on pixel 95, the last of 96.
    painter.drawRect(0, 0, kThumbnailSize - 1, kThumbnailSize - 1);
    return framed;
}

FileListModel::FileListModel(QObject* Parent)
    : QAbstractTableModel(Parent)
{
}

int FileListModel::rowCount(const QModelIndex& Parent) const
{
    // A table's cells have no children, so a valid parent must report 0 or views would take the
    // rows for a tree.
    return Parent.isValid() ? 0 : int(FRows.size());
}

int FileListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ColumnCount;
}

// In thumbnail mode a null image means no thumbnail has arrived for the row, and the provider's
// picture stands in until SetThumbnail announces one.
QVariant FileListModel::decoration(const FileListRow& Row) const
{
    if (FThumbnailMode) {
        const QImage picture = Thumbnail(Row.ImageIndex);
        if (!picture.isNull())
            return picture;
    }
    return DecorationProvider ? DecorationProvider(Row, FThumbnailMode) : QVariant();
}

void FileListModel::MarkCut(const QStringList& CutPaths, const QString& Folder)
{
    for (FileListRow& row : FRows)
        row.Cut = CutPaths.contains(EntryPath(Folder, row.Entry.Name()));
    // No roles are named, so views refresh them all: a cut changes the text colour in every column
    // as well as the picture. An empty model has no last cell to name.
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QVariant FileListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= int(FRows.size()))
        return QVariant();
    const FileListRow& row = FRows[size_t(Index.row())];
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case colName:
            return row.Caption;
        case colMode:
            return row.Mode;
        case colSize:
            return row.SizeText;
        case colModified:
            return row.ModifiedText;
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        return Index.column() == colSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        return row.WebBackground ? QVariant(QColor::fromRgb(kWebRowColour)) : QVariant();
    case Qt::DecorationRole:
        if (Index.column() != colName)
            return QVariant();
        return row.Cut ? ghosted(decoration(row)) : decoration(row);
    case Qt::ForegroundRole:
        return row.Cut ? QVariant(QColor(Qt::gray)) : QVariant();
    case EntryRole:
        return row.Entry.Name();
    default:
        return QVariant();
    }
}

QVariant FileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QVariant();
    switch (Section) {
    case colName:
        return _("Name");
    case colMode:
        return _("Mode");
    case colSize:
        return _("Size");
    case colModified:
        return _("Modified");
    default:
        return QVariant();
    }
}

void FileListModel::SetRows(std::vector<FileListRow> Rows)
{
    beginResetModel();
    FRows = std::move(Rows);
    // Each listing numbers its images from 0 again, so a thumbnail left here would appear on an
    // unrelated new row.
    FThumbnails.clear();
    endResetModel();
}

void FileListModel::Sort(int Column, bool Ascending)
{
    // Must come before the persistent indexes are read, because views and selection models may
    // create theirs in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Selection and focus follow their rows, known by their image index, which no two rows share.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> images;
    images.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        images.push_back(FRows[size_t(index.row())].ImageIndex);
    // Indexes are sorted, not the rows: a row is many strings, and moving it costs more than comparing it.
    std::vector<size_t> order(FRows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stability keeps the previous order among ties: sorting by name and then by size leaves files
    // of equal size in name order.
    std::stable_sort(order.begin(), order.end(),
        [&](size_t A, size_t B) { return CompareRows(FRows[A], FRows[B], Column, Ascending) < 0; });
    std::vector<FileListRow> sorted;
    sorted.reserve(FRows.size());
    // Each index occurs once in order, so each row is moved once, and no comparison runs after the
    // rows have been emptied.
    for (size_t index : order)
        sorted.push_back(std::move(FRows[index]));
    FRows = std::move(sorted);
    QHash<int, int> rowOfImage;
    rowOfImage.reserve(qsizetype(FRows.size()));
    for (size_t i = 0; i < FRows.size(); ++i)
        rowOfImage.insert(FRows[i].ImageIndex, int(i));
    QModelIndexList after;
    after.reserve(before.size());
    // Entry i of both lists must describe the same cell. If the row with image 7 moves from row 0
    // to row 3, index (0, 1) becomes (3, 1).
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(createIndex(rowOfImage.value(images[size_t(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::SetThumbnail(int ImageIndex, const QImage& Picture)
{
    if (ImageIndex < 0)
        return;
    // Thumbnails can arrive with gaps, as folders have none. Setting image 5 first makes six
    // slots, and the null images in 0 to 4 let those rows keep their icons.
    if (size_t(ImageIndex) >= FThumbnails.size())
        FThumbnails.resize(size_t(ImageIndex) + 1);
    FThumbnails[size_t(ImageIndex)] = Picture;
    // The row has to be searched for, since sorting separates row numbers from image indexes.
    for (size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].ImageIndex == ImageIndex) {
            const QModelIndex cell = index(int(i), colName);
            emit dataChanged(cell, cell, { Qt::DecorationRole });
        }
    }
}

QImage FileListModel::Thumbnail(int ImageIndex) const
{
    return ImageIndex >= 0 && size_t(ImageIndex) < FThumbnails.size() ? FThumbnails[size_t(ImageIndex)] : QImage();
}

void FileListModel::SetThumbnailMode(bool On)
{
    if (FThumbnailMode == On)
        return;
    // A reset makes views ask for every picture and size hint again. FThumbnails is left alone, so
    // switching back shows the thumbnails already loaded.
    beginResetModel();
    FThumbnailMode = On;
    endResetModel();
}

} // namespace client
