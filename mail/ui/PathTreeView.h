#pragma once

#include <QPointer>
#include <QString>
#include <QTreeWidget>

class QLabel;

// A tree of paths: each node is one part of a path, its children the parts that follow it. Paths are texts whose
// parts are separated by DividerChar; node texts are compared exactly (letter case counts). Main thread.
class TPathTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TPathTreeView(QWidget* Parent = nullptr);

    // The path that AddDestPath adds.
    QString DestPath;
    QChar DividerChar = QLatin1Char('\\');
    // Shows the selected path after a click; may be null.
    QPointer<QLabel> LabelPath;

    // The selected node's path; empty when none is selected.
    QString Path() const;

    // Adds the nodes of DestPath that are missing (a divider that is its only and last character counts as part of
    // the one name) and returns the index, in tree order over all nodes, of its last node.
    int AddDestPath();
    // The first node in tree order whose text is Path's last part and whose path is Path; null when none. With
    // MakeVisible its ancestors are expanded and it is scrolled to.
    QTreeWidgetItem* FindNode(const QString& Path, bool MakeVisible) const;
    // The node's text after its ancestors' texts, joined by DividerChar; empty for null.
    QString NodePath(const QTreeWidgetItem* Node) const;
    // The index of Node in tree order over all nodes; -1 for null.
    int AbsoluteIndex(const QTreeWidgetItem* Node) const;
    // Every node in tree order.
    QList<QTreeWidgetItem*> AllNodes() const;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
};
