// The path tree: nodes made from divided paths, found again by path, and their paths.
#include "mail/ui/PathTreeView.h"

#include "tests/support/TestPrinters.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tree as indented lines, one node a line, two blanks per level.
QStringList shape(const TPathTreeView& tree)
{
    QStringList lines;
    for (QTreeWidgetItem* node : tree.AllNodes()) {
        int depth = 0;
        for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
            ++depth;
        lines.append(QString(depth * 2, QLatin1Char(' ')) + node->text(0));
    }
    return lines;
}

int add(TPathTreeView& tree, const QString& path)
{
    tree.DestPath = path;
    return tree.AddDestPath();
}

TEST(PathTreeView, AddDestPathMakesWhatIsMissingAndReturnsTheLastNodesIndex)
{
    TPathTreeView tree;
    tree.DividerChar = QLatin1Char('.');
    struct Step
    {
        const char* path;
        int index;
    };
    const Step steps[] = {
        { "Inbox", 0 },
        { "Inbox.Sent", 1 },
        { "Inbox.Work.2026.Q4", 4 },
        // Existing parts are reused, the first match among children.
        { "Inbox.Work.2026", 3 },
        { "Inbox.Work.Old", 5 },
        // Case counts.
        { "Inbox.sent", 6 },
        { "Archive", 7 },
        // A trailing divider as the only one is dropped.
        { "Notes.", 8 },
        { "Archive.", 7 },
        // After another divider it ends the path with an empty part, which adds nothing.
        { "Inbox.Work.", 2 },
    };
    for (const Step& step : steps)
        EXPECT_EQ(add(tree, QString::fromUtf8(step.path)), step.index) << step.path;
    EXPECT_EQ(shape(tree),
        (QStringList { "Inbox", "  Sent", "  Work", "    2026", "      Q4", "    Old", "  sent", "Archive", "Notes" }));
}

TEST(PathTreeView, FindNodeAndNodePath)
{
    TPathTreeView tree;
    tree.DividerChar = QLatin1Char('.');
    for (const char* path : { "Inbox", "Inbox.Work", "Inbox.Work.Work", "Work", "Inbox.Drafts" })
        add(tree, QString::fromUtf8(path));

    const std::pair<const char*, int> cases[] = {
        { "Inbox", 0 },
        { "Inbox.Work", 1 },
        { "Inbox.Work.Work", 2 },
        { "Work", 4 },
        { "Inbox.Drafts", 3 },
        { "inbox", -1 },
        { "Inbox.Missing", -1 },
        { "Drafts", -1 },
        { "", -1 },
    };
    for (const auto& [path, index] : cases) {
        QTreeWidgetItem* node = tree.FindNode(QString::fromUtf8(path), false);
        EXPECT_EQ(tree.AbsoluteIndex(node), index) << path;
        if (node) {
            EXPECT_EQ(tree.NodePath(node), QString::fromUtf8(path));
        }
    }
    EXPECT_EQ(tree.NodePath(nullptr), QString());

    QTreeWidgetItem* deep = tree.FindNode(QStringLiteral("Inbox.Work.Work"), true);
    EXPECT_TRUE(deep->parent()->isExpanded());
    EXPECT_TRUE(deep->parent()->parent()->isExpanded());
}

TEST(PathTreeView, AClickShowsThePathInTheLabel)
{
    TPathTreeView tree;
    tree.DividerChar = QLatin1Char('/');
    add(tree, QStringLiteral("a/b"));
    auto label = std::make_unique<QLabel>();
    tree.LabelPath = label.get();
    tree.resize(200, 200);
    tree.show();
    tree.expandAll();
    QTreeWidgetItem* node = tree.FindNode(QStringLiteral("a/b"), true);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    EXPECT_EQ(tree.Path(), QStringLiteral("a/b"));
    EXPECT_EQ(label->text(), QStringLiteral("a/b"));

    // A label that went is no longer written to.
    label.reset();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.topLevelItem(0)).center());
    EXPECT_EQ(tree.Path(), QStringLiteral("a"));
}

} // namespace
