#pragma once

#include "platform/web/PaneFactory.h"
#include "tests/support/FakeWebPane.h"

#include <QList>
#include <QPointer>

namespace testsupport {

// A pane factory for window tests: makes fake panes (FakeWebPane) shown by a plain widget, and keeps them for the
// test to look at. It installs itself for its lifetime and puts the previous factory back afterwards. Main thread.
class FakePaneFactory : public platform::web::PaneFactory
{
public:
    FakePaneFactory();
    ~FakePaneFactory() override;
    FakePaneFactory(const FakePaneFactory&) = delete;
    FakePaneFactory& operator=(const FakePaneFactory&) = delete;

    platform::web::MadePane makePane(QWidget* Parent) override;

    // Every pane made, oldest first; a pane whose widget went is null.
    const QList<QPointer<FakeWebPane>>& panes() const { return m_panes; }

private:
    platform::web::PaneFactory* m_previous;
    QList<QPointer<FakeWebPane>> m_panes;
};

} // namespace testsupport
