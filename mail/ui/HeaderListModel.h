#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <array>

class TLxMessage;
class TLxMessageList;

namespace mail {

// The message list's rows over the selected folder's headers, newest of the list's order on top: row r shows
// message Count - r - 1. Like a virtual list it has an item count of its own, which the frame sets when a download
// has finished, so that a list being filled on another thread is never read. Columns: Subject (with the row's
// icon), From or To, Date, Size. Main thread.
class HeaderListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { colSubject = 0, colFrom = 1, colDate = 2, colSize = 3 };
    enum Image { imgAttachment = 0, imgDraft = 1, imgPlain = 2 };

    explicit HeaderListModel(QObject* Parent = nullptr);

    // The list shown; not owned. Resets the item count to 0.
    void SetList(TLxMessageList* List);
    TLxMessageList* List() const { return m_list; }

    // The number of rows; a count beyond the list's is cut to it.
    void SetItemCount(int Count);
    int ItemCount() const { return m_count; }
    // Repaints every row.
    void Refresh();

    // Sent and Drafts: column 1 is "To" with the recipients.
    void SetShowRecipients(bool Value);
    bool ShowRecipients() const { return m_showRecipients; }
    // Every row in the normal font.
    void SetReadStateHidden(bool Value);
    bool ReadStateHidden() const { return m_readStateHidden; }

    // The message of a row, null outside the item count; the row of a message, -1 when not shown.
    TLxMessage* MessageAt(int Row) const;
    int RowOf(const TLxMessage* Message) const;

    // Index by Image.
    std::array<QIcon, 3> Icons;

    // The private type under which rows are dragged, so that no other program takes them for something it knows.
    static const QString RowsMimeType;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    TLxMessageList* m_list = nullptr;
    int m_count = 0;
    bool m_showRecipients = false;
    bool m_readStateHidden = false;
};

} // namespace mail
