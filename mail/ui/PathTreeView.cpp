#include "mail/ui/PathTreeView.h"

#include <QLabel>
#include <QMouseEvent>

TPathTreeView::TPathTreeView(QWidget* Parent)
    : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
}

QString TPathTreeView::Path() const
{
    return NodePath(currentItem());
}

namespace {

// The child of Parent (the top level for null) with exactly Text; the first match among children, the last
// match searched backwards among top-level nodes.
QTreeWidgetItem* childNamed(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QString& Text)
{
    if (!Parent) {
        for (int i = Tree->topLevelItemCount() - 1; i >= 0; --i)
            if (Tree->topLevelItem(i)->text(0) == Text)
                return Tree->topLevelItem(i);
        return nullptr;
    }
    for (int i = 0; i < Parent->childCount(); ++i)
        if (Parent->child(i)->text(0) == Text)
            return Parent->child(i);
    return nullptr;
}

QTreeWidgetItem* childOrNew(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QString& Text)
{
    if (QTreeWidgetItem* found = childNamed(Tree, Parent, Text))
        return found;
    auto* node = new QTreeWidgetItem(QStringList { Text });
    if (Parent)
        Parent->addChild(node);
    else
        Tree->addTopLevelItem(node);
    return node;
}

} // namespace

int TPathTreeView::AddDestPath()
{
    QString text = DestPath;
    const qsizetype first = text.indexOf(DividerChar);
    if (first >= 0 && first == text.size() - 1) {
        text.chop(1);
        return AbsoluteIndex(childOrNew(this, nullptr, text));
    }
    if (first < 0)
        return AbsoluteIndex(childOrNew(this, nullptr, text));
    QTreeWidgetItem* node = childOrNew(this, nullptr, text.left(first));
    QString rest = text.mid(first + 1);
    while (!rest.isEmpty()) {
        const qsizetype next = rest.indexOf(DividerChar);
        const QString part = next < 0 ? rest : rest.left(next);
        rest = next < 0 ? QString() : rest.mid(next + 1);
        node = childOrNew(this, node, part);
    }
    return AbsoluteIndex(node);
}

QList<QTreeWidgetItem*> TPathTreeView::AllNodes() const
{
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(const_cast<TPathTreeView*>(this)); *it; ++it)
        nodes.append(*it);
    return nodes;
}

int TPathTreeView::AbsoluteIndex(const QTreeWidgetItem* Node) const
{
    if (!Node)
        return -1;
    return int(AllNodes().indexOf(const_cast<QTreeWidgetItem*>(Node)));
}

QTreeWidgetItem* TPathTreeView::FindNode(const QString& Path, bool MakeVisible) const
{
    const QString last = Path.mid(Path.lastIndexOf(DividerChar) + 1);
    for (QTreeWidgetItem* node : AllNodes()) {
        if (node->text(0) != last || NodePath(node) != Path)
            continue;
        if (MakeVisible) {
            for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            const_cast<TPathTreeView*>(this)->scrollToItem(node);
        }
        return node;
    }
    return nullptr;
}

QString TPathTreeView::NodePath(const QTreeWidgetItem* Node) const
{
    QStringList parts;
    for (; Node; Node = Node->parent())
        parts.prepend(Node->text(0));
    return parts.join(DividerChar);
}

void TPathTreeView::mousePressEvent(QMouseEvent* Event)
{
    QTreeWidget::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton && LabelPath)
        LabelPath->setText(Path());
}
