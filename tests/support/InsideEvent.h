#pragma once

#include "tests/support/EventWait.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace testsupport {

// Wakes the main thread when a call has not returned in time, so that a call stuck waiting for an event that
// its nesting never delivers fails its test instead of blocking the suite; a call that even the waking does not
// free ends the program.
class Watchdog
{
public:
    Watchdog()
        : m_thread([this] { run(); })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return m_fired.load(); }

private:
    void run()
    {
        using namespace std::chrono_literals;
        std::unique_lock lock(m_mutex);
        for (int wakes = 0; !m_changed.wait_for(lock, 2s, [this] { return m_done; }); ++wakes) {
            if (wakes == 4) {
                std::fputs("Watchdog: the call under test is still blocked; giving up\n", stderr);
                std::abort();
            }
            m_fired = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::atomic<bool> m_fired { false };
    std::thread m_thread;
};

// Runs call inside an event posted now, under a Watchdog, so that whatever the caller queues before run() waits
// behind that event. Main thread.
class InsideEvent
{
public:
    explicit InsideEvent(std::function<void()> call)
    {
        QMetaObject::invokeMethod(
            &m_receiver,
            [this, call = std::move(call)] {
                const Watchdog watchdog;
                call();
                m_unaided = !watchdog.fired();
                m_ran = true;
            },
            Qt::QueuedConnection);
    }

    // Processes events until the call has returned; true when it returned without the watchdog's help.
    bool run()
    {
        return processEventsUntil([this] { return m_ran; }, std::chrono::seconds(15)) && m_unaided;
    }

private:
    QObject m_receiver;
    bool m_ran = false;
    bool m_unaided = false;
};

} // namespace testsupport
