#pragma once

#include "platform/tasks/ProcessStarter.h"

#include <QDateTime>

#include <memory>

namespace testsupport {

// The runner's clock, showing the time the test sets in the shared value.
class FakeTaskClock : public platform::tasks::TaskClock
{
public:
    explicit FakeTaskClock(std::shared_ptr<QDateTime> time)
        : m_time(std::move(time))
    {
    }
    QDateTime now() const override { return *m_time; }

private:
    std::shared_ptr<QDateTime> m_time;
};

} // namespace testsupport
