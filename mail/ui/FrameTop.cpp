#include "mail/ui/FrameTop.h"

#include "foundation/ui/LxLabel.h"
#include "foundation/ui/LxSkinToolbars.h"

#include <QVBoxLayout>

namespace mail {

FrameTop MakeFrameTop(
    QWidget* Frame, const QString& Text, const QString& ToolbarName, std::initializer_list<QAction*> Actions)
{
    FrameTop top;
    top.Column = new QVBoxLayout(Frame);
    top.Column->setContentsMargins(0, 0, 0, 0);
    top.Column->setSpacing(0);

    top.Heading = new TLxLabel(Frame);
    top.Heading->setObjectName(QStringLiteral("lblTopStatus"));
    top.Heading->setTextFormat(Qt::PlainText);
    top.Heading->SetShowAccelChar(false);
    top.Heading->setText(Text);
    top.Column->addWidget(top.Heading);

    top.Toolbar = new TLxSkinToolbar(Frame);
    top.Toolbar->setObjectName(ToolbarName);
    // The buttons show their captions alone: room kept for pictures they do not have would push the last ones
    // into the overflow menu of a window of the default width.
    top.Toolbar->setIconSize(QSize(0, 0));
    top.Toolbar->AddActionButtons(Actions, top.Heading);
    top.Column->addWidget(top.Toolbar);
    return top;
}

} // namespace mail
