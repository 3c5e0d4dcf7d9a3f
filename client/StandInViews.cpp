/*
 * Lays out the heading at the top of a column without margins, where the stretch takes the
 * remaining height; Qt's parent ownership frees both label and layout.
 */
#include "client/StandInViews.h"

#include <QLabel>
#include <QVBoxLayout>

namespace client {

StandInView::StandInView(TEmbeddedFormPanel* Panel, session::Session& ACore, const QString& Name, const QString& Heading)
    : TLxView(Panel)
    , Core(ACore)
    , lblTopStatus(new QLabel(Heading, this))
{
    setObjectName(Name);
    lblTopStatus->setObjectName(QStringLiteral("lblTopStatus"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblTopStatus);
    layout->addStretch();
}

} // namespace client
