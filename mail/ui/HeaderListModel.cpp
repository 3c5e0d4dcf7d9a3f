/*
 * Presents a message list to a table view in reverse order, without copying any message. The owner
 * sets the list first, which shows no rows, and then the item count, which makes rows appear;
 * data() reaches a message through MessageAt, and RowOf is the way back. Display switches change
 * what the cells return and notify the view. Dragging hands out row numbers, not messages.
 */
#include "mail/ui/HeaderListModel.h"

#include "mail/ListFrameRules.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include "foundation/Translate.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace mail {

const QString HeaderListModel::RowsMimeType = QStringLiteral("application/x-orvan-mail-rows");

HeaderListModel::HeaderListModel(QObject* Parent)
    : QAbstractTableModel(Parent)
{
}

void HeaderListModel::SetList(TLxMessageList* List)
{
    beginResetModel();
    m_list = List;
    m_count = 0;
    endResetModel();
}

void HeaderListModel::SetItemCount(int Count)
{
    // A count of 50 on a list of 40 becomes 40, a negative one 0, and without a list it is always
    // 0.
    const int count = m_list ? std::clamp(Count, 0, m_list->Count()) : 0;
    beginResetModel();
    m_count = count;
    endResetModel();
}

// Announces changed data without a reset, so the view keeps its selection and position. With no
// rows there is no valid index to announce.
void HeaderListModel::Refresh()
{
    if (m_count > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_count - 1, colSize));
}

void HeaderListModel::SetShowRecipients(bool Value)
{
    if (m_showRecipients == Value)
        return;
    m_showRecipients = Value;
    Q_EMIT headerDataChanged(Qt::Horizontal, colFrom, colFrom);
}

void HeaderListModel::SetReadStateHidden(bool Value)
{
    m_readStateHidden = Value;
    Refresh();
}

TLxMessage* HeaderListModel::MessageAt(int Row) const
{
    // When the list has shrunk below the item count, every row answers null until the count is set
    // again, because the row arithmetic no longer fits.
    if (!m_list || Row < 0 || Row >= m_count || m_count > m_list->Count())
        return nullptr;
    // In a list of 10, row 0 is message 9 and row 9 is message 0.
    return m_list->Items(m_list->Count() - Row - 1);
}

int HeaderListModel::RowOf(const TLxMessage* Message) const
{
    if (!m_list)
        return -1;
    const int index = m_list->IndexOf(Message);
    // The same mapping backwards: in a list of 10, message 7 is on row 2. A row at or beyond the
    // item count is reported as not shown.
    const int row = index < 0 ? -1 : m_list->Count() - index - 1;
    return row >= 0 && row < m_count ? row : -1;
}

int HeaderListModel::rowCount(const QModelIndex& Parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return Parent.isValid() ? 0 : m_count;
}

int HeaderListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : 4;
}

QVariant HeaderListModel::data(const QModelIndex& Index, int Role) const
{
    const TLxMessage* message = MessageAt(Index.row());
    if (!message)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case colSubject:
            return message->subject();
        case colFrom:
            return m_showRecipients ? message->ToText(true) : SenderColumnText(message->header(QStringLiteral("From")));
        case colDate:
            return message->ListDateText();
        case colSize:
            return message->SizeText();
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (Index.column() != colSubject)
            return {};
        // The attachment picture wins over the draft one, so a draft with mixed parts shows as
        // having an attachment.
        if (message->IsMultipartMixed())
            return Icons[imgAttachment];
        return Icons[(message->Flags() & mfDraft) ? imgDraft : imgPlain];
    case Qt::FontRole: {
        // An empty answer leaves the view's own font; unread messages get bold unless the read
        // state is hidden.
        if (m_readStateHidden || (message->Flags() & mfSeen))
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::TextAlignmentRole:
        if (Index.column() == colDate || Index.column() == colSize)
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

QVariant HeaderListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return {};
    switch (Section) {
    case colSubject:
        return _("Subject");
    case colFrom:
        return m_showRecipients ? _("To") : _("From");
    case colDate:
        return _("Date");
    case colSize:
        return _("Size");
    default:
        return {};
    }
}

Qt::ItemFlags HeaderListModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // Rows can be dragged but carry no drop flag, so nothing can be dropped onto them.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList HeaderListModel::mimeTypes() const
{
    return { RowsMimeType };
}

// Writes the distinct row numbers as a QList<int> through QDataStream, in order of first
// appearance: cells of rows 4, 4, 2, 2 give 4, 2. A receiver must read them the same way, and
// while the list is unchanged, since row numbers mean nothing after that. The caller takes over
// the returned object.
QMimeData* HeaderListModel::mimeData(const QModelIndexList& Indexes) const
{
    // A dragged row comes once per column: a set keeps dragging every row of a large folder linear.
    QList<int> rows;
    QSet<int> seen;
    for (const QModelIndex& index : Indexes)
        if (!seen.contains(index.row())) {
            seen.insert(index.row());
            rows.append(index.row());
        }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << rows;
    auto* data = new QMimeData;
    data->setData(RowsMimeType, bytes);
    return data;
}

Qt::DropActions HeaderListModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

} // namespace mail
