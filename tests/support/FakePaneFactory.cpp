/*
 * Stands in as the pane factory while it lives; nested ones must end in reverse order, as each
 * restores its predecessor.
 */
#include "tests/support/FakePaneFactory.h"

#include <QWidget>

namespace testsupport {

FakePaneFactory::FakePaneFactory()
    : m_previous(platform::web::PaneFactory::setInstance(this))
{
}

FakePaneFactory::~FakePaneFactory()
{
    platform::web::PaneFactory::setInstance(m_previous);
}

platform::web::MadePane FakePaneFactory::makePane(QWidget* Parent)
{
    auto* widget = new QWidget(Parent);
    widget->setObjectName(QStringLiteral("FakeWebPane"));
    auto* pane = new FakeWebPane(widget);
    // Kept as a QPointer, which does not own the pane.
    m_panes.append(pane);
    return { pane, widget };
}

} // namespace testsupport
