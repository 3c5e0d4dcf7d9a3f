#pragma once

#include <QAbstractTableModel>

class TLxBlogEntry;
class TLxBlogEntryList;

namespace blog {

// The rows of the blog view's list: as many as the entry list had at the last SetRowCount, row r showing entry
// Count - 1 - r, so that the newest entry of a load is on top. Like a list view in owner-data mode it keeps its
// own row count, which its owner sets after every change of the entry list; a row whose entry is gone (while a
// load rebuilds the list) shows nothing. Titles are plain text. Main thread.
class BlogEntryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column : int { colTitle, colComments, colPublished, colModified, colSize, ColumnCount };

    explicit BlogEntryModel(QObject* Parent = nullptr);

    // The list the rows show; null shows none.
    void SetEntries(const TLxBlogEntryList* Entries);
    void SetRowCount(int Count);
    // Every shown cell drawn again from the entries.
    void Repaint();

    // The entry row Row shows; null for a row without one.
    TLxBlogEntry* EntryOfRow(int Row) const;
    // The row that shows the entry at Index of the list.
    int RowOfEntry(int Index) const;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // The texts of a row, in column order (LVData).
    static QStringList RowTexts(const TLxBlogEntry& Entry);

    // The picture of every row's title (the view's row icon).
    QVariant RowIcon;

private:
    const TLxBlogEntryList* FEntries = nullptr;
    int FRowCount = 0;
};

} // namespace blog
