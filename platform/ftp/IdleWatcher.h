#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace platform::ftp {

// A thread that watches a client's control connection while no call runs on it, so that a server
// closing an idle connection (or announcing 421) is noticed at once rather than at the next
// command. The client calls watch(fd) when a call ends with the connection open and watch(-1)
// before a call starts; activity runs on the watcher's thread.
class IdleWatcher
{
public:
    explicit IdleWatcher(std::function<void(int fd)> activity);
    ~IdleWatcher();
    IdleWatcher(const IdleWatcher&) = delete;
    IdleWatcher& operator=(const IdleWatcher&) = delete;

    void watch(int fd);
    bool watching(int fd);
    // Ends the thread once the activity running on it, if any, has returned. The owner calls it
    // before taking down what the activity uses, this watcher included.
    void stop();

private:
    void run();
    void wakeThread();

    std::function<void(int fd)> m_activity;
    std::mutex m_mutex;
    int m_fd = -1;
    bool m_stop = false;
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace platform::ftp
