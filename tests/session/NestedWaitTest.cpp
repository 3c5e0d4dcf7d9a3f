// Waits that keep events flowing, run inside a posted event, still deliver the events queued before that event.

#include "session/LxTransferList.h"
#include "session/WaitWithMessages.h"
#include "tests/support/InsideEvent.h"
#include "tests/support/TestPrinters.h"

#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct NestedWaitCase : NamedCase
{
    // Returns once the wait under test is over; TEST_P calls it from within the posted event.
    std::function<void()> wait;
};

class NestedWait : public ::testing::TestWithParam<NestedWaitCase>
{
};

TEST_P(NestedWait, DeliversWhatWasQueuedBeforeIt)
{
    bool queuedRan = false;
    bool ranDuringTheWait = false;
    testsupport::InsideEvent wait([&] {
        GetParam().wait();
        // Copied as soon as the wait returns, so a delivery that comes only after the outer event
        // has ended leaves this false and fails the test.
        ranDuringTheWait = queuedRan;
    });
    // Declared after the flags and the wait, so it is destroyed first and takes any undelivered
    // call with it; the lambda cannot write to dead flags.
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver, [&] { queuedRan = true; }, Qt::QueuedConnection);

    EXPECT_TRUE(wait.run());
    EXPECT_TRUE(ranDuringTheWait);
}

INSTANTIATE_TEST_SUITE_P(Session, NestedWait,
    ::testing::Values(NestedWaitCase { "wait_with_messages",
                          [] {
                              QElapsedTimer waited;
                              waited.start();
                              session::WaitWithMessages(50);
                              // Delivering the queued call must not cut the wait short.
                              EXPECT_GE(waited.elapsed(), 50);
                          } },
        NestedWaitCase { "wait_with_messages_zero", [] { session::WaitWithMessages(0); } },
        NestedWaitCase { "transfer_list_add",
            [] {
                TLxTransferList list;
                // No explicit wait here: Add itself must let the queued call run before it
                // returns.
                list.Add(tdDownload, { QStringLiteral("a.txt") }, QStringLiteral("/users/alice"),
                    QStringLiteral("/tmp"), session::TFileFoundList(), 0);
            } }),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
