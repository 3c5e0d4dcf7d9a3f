/*
 * Presents the blog's entries as a read-only table, in the reverse order of the list. The model
 * borrows the list and keeps a row count beside it: rowCount answers from that count, while data
 * goes through EntryOfRow, which checks both. SetEntries has to come before SetRowCount, because
 * it sets the count back to 0. The list is not owned, so it has to be taken out with a null
 * SetEntries before it is destroyed.
 */
#include "blog/BlogEntryModel.h"

#include "blog/LxBlogEntry.h"
#include "blog/LxBlogEntryList.h"
#include "foundation/LxDateUtils.h"
#include "foundation/LxStrUtils.h"
#include "foundation/Translate.h"

namespace blog {

BlogEntryModel::BlogEntryModel(QObject* Parent)
    : QAbstractTableModel(Parent)
{
}

void BlogEntryModel::SetEntries(const TLxBlogEntryList* Entries)
{
    beginResetModel();
    FEntries = Entries;
    FRowCount = 0;
    endResetModel();
}

void BlogEntryModel::SetRowCount(int Count)
{
    // This is a full reset even when the count stays the same, so views drop their selection and
    // persistent indexes become invalid.
    beginResetModel();
    FRowCount = FEntries ? qMax(0, Count) : 0;
    endResetModel();
}

void BlogEntryModel::Repaint()
{
    // Without rows there is no valid index to name as a corner of the changed range.
    if (FRowCount > 0)
        emit dataChanged(index(0, 0), index(FRowCount - 1, ColumnCount - 1));
}

TLxBlogEntry* BlogEntryModel::EntryOfRow(int Row) const
{
    if (!FEntries || Row < 0 || Row >= FRowCount)
        return nullptr;
    // With 5 entries, row 0 shows entry 4. The list's count is read anew each time: if the list
    // has shrunk to 3 while FRowCount is still 5, row 3 gives -1 and so no entry.
    const int entry = FEntries->Count() - 1 - Row;
    return entry >= 0 && entry < FEntries->Count() ? &FEntries->Items(entry) : nullptr;
}

int BlogEntryModel::RowOfEntry(int Index) const
{
    // Index is not checked: with 5 entries, index 7 gives -3, so a caller has to test the result.
    return FEntries ? FEntries->Count() - 1 - Index : -1;
}

int BlogEntryModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : FRowCount;
}

int BlogEntryModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : ColumnCount;
}

QStringList BlogEntryModel::RowTexts(const TLxBlogEntry& Entry)
{
    // The order has to match the Column enumeration, since data picks a text by its column number.
    return { Entry.Title, QString::number(Entry.CommentCount), Entry.Published ? _("Yes") : _("No"),
        FormatDateTime(QStringLiteral("ddddd tt"), Entry.LocalModified()), FormatByteSize(Entry.Size) };
}

QVariant BlogEntryModel::data(const QModelIndex& Index, int Role) const
{
    const TLxBlogEntry* entry = Index.isValid() ? EntryOfRow(Index.row()) : nullptr;
    if (!entry)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        return RowTexts(*entry).value(Index.column());
    case Qt::ToolTipRole:
        // A tool tip that looks like markup is drawn as markup: the title goes escaped into a paragraph.
        if (Index.column() == colTitle)
            return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(entry->Title.toHtmlEscaped());
        return {};
    case Qt::DecorationRole:
        return Index.column() == colTitle ? RowIcon : QVariant();
    case Qt::TextAlignmentRole:
        if (Index.column() == colPublished)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant BlogEntryModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // The base class answers for the rest, which includes the row numbers of a vertical header.
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    switch (Section) {
    case colTitle:
        return _("Title");
    case colComments:
        return _("Comments");
    case colPublished:
        return _("Published");
    case colModified:
        return _("Modified");
    case colSize:
        return _("Size");
    default:
        return {};
    }
}

} // namespace blog
