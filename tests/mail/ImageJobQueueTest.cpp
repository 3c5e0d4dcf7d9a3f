#include "foundation/Boss.h"
#include "mail/LxMCThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The picture queue lives as long as the program's ImageJobs object, and its end stops the downloads still running.
TEST(ImageJobQueueTest, LivesWithTheProgramAndStopsItsJobs)
{
    EXPECT_EQ(ImageJobQueue(), nullptr);
    std::atomic<bool> started { false };
    std::atomic<bool> returned { false };
    std::atomic<bool> completed { false };
    {
        const mail::ImageJobs jobs;
        ASSERT_NE(ImageJobQueue(), nullptr);
        ImageJobQueue()->Start(
            0, QThread::NormalPriority,
            [&](TWorker* worker) {
                started = true;
                while (!worker->IsKilled())
                    std::this_thread::yield();
                returned = true;
            },
            [&](TWorker*) { completed = true; });
        while (!started)
            std::this_thread::yield();
        EXPECT_EQ(ImageJobQueue()->Count(), 1);
    }
    EXPECT_EQ(ImageJobQueue(), nullptr);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(completed);
}

} // namespace
