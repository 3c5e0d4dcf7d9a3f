#pragma once

#include "player/AudioOutput.h"

#include <QStringList>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// An audio layer whose opens wait for the test: each Open blocks until the test finishes it (with a new handle or
// a failure) or until StopAll, Shutdown or the open's stop token cancels it (then 0). It logs every other call in
// order ("play 1", "pause 1", "volume 1 50", "stop 1", "free 1", "stopAll"; calls on handle 0 are left out), keeps
// each handle's activity and position as the test sets them, and sends events from a thread of its own, as the
// real layer does. Any thread.
class ScriptedAudio : public player::AudioOutput
{
public:
    bool Init() override { return initResult; }
    void SetNetBuffer(int Ms) override
    {
        std::lock_guard lock(m_mutex);
        netBuffer = Ms;
    }
    void SetEventSink(EventSink Sink) override
    {
        std::lock_guard lock(m_mutex);
        m_sink = std::move(Sink);
    }

    Handle Open(const QString& Url, const StatusLine& Status, std::stop_token Stop) override
    {
        int index = 0;
        {
            std::lock_guard lock(m_mutex);
            index = static_cast<int>(m_opens.size());
            m_opens.push_back({ Url, Pending });
        }
        // Made outside the lock: a stop requested already runs the callback at once.
        std::stop_callback cancel(Stop, [this, index] { cancelOpen(index); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_opens[index].result != Pending; });
        const Handle handle = m_opens[index].result == Failed ? 0 : m_opens[index].result;
        lock.unlock();
        if (Status)
            Status(handle ? QStringLiteral("HTTP 200") : QStringLiteral("HTTP 404"));
        return handle;
    }
    void Play(Handle Stream) override { call("play", Stream, ActivityPlaying); }
    void Pause(Handle Stream) override { call("pause", Stream, ActivityPaused); }
    void SetVolume(Handle Stream, int Volume) override
    {
        std::lock_guard lock(m_mutex);
        if (Stream)
            m_calls.append(QStringLiteral("volume %1 %2").arg(Stream).arg(Volume));
    }
    void Stop(Handle Stream) override { call("stop", Stream, 0); }
    void Free(Handle Stream) override
    {
        call("free", Stream, 0);
        std::lock_guard lock(m_mutex);
        m_position.erase(Stream);
    }
    int Activity(Handle Stream) const override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_activity.find(Stream);
        return found == m_activity.end() ? 0 : found->second;
    }
    double PositionSeconds(Handle Stream) const override
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_position.find(Stream);
        return found == m_position.end() ? 0 : found->second;
    }
    void StopAll() override
    {
        std::lock_guard lock(m_mutex);
        m_calls.append(QStringLiteral("stopAll"));
        for (auto& [handle, activity] : m_activity)
            activity = 0;
        cancelPendingLocked();
    }
    void Shutdown() override
    {
        std::lock_guard lock(m_mutex);
        cancelPendingLocked();
    }

    // --- for the test (its main thread) ---

    // The number of opens so far, pending or not.
    int opens() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_opens.size());
    }
    QString openUrl(int Index) const
    {
        std::lock_guard lock(m_mutex);
        return m_opens.at(Index).url;
    }
    bool isPending(int Index) const
    {
        std::lock_guard lock(m_mutex);
        return m_opens.at(Index).result == Pending;
    }
    // Lets the pending open Index succeed with a new handle, which it returns; 0 when it was no longer pending.
    Handle succeed(int Index)
    {
        std::lock_guard lock(m_mutex);
        if (m_opens.at(Index).result != Pending)
            return 0;
        const Handle handle = ++m_lastHandle;
        m_opens[Index].result = handle;
        m_changed.notify_all();
        return handle;
    }
    void fail(int Index)
    {
        std::lock_guard lock(m_mutex);
        if (m_opens.at(Index).result == Pending)
            m_opens[Index].result = Failed;
        m_changed.notify_all();
    }
    void setPosition(Handle Stream, double Seconds)
    {
        std::lock_guard lock(m_mutex);
        m_position[Stream] = Seconds;
    }
    // Sends the event from another thread.
    void send(Handle Stream, Event What)
    {
        EventSink sink;
        {
            std::lock_guard lock(m_mutex);
            sink = m_sink;
        }
        std::thread([sink, Stream, What] {
            if (sink)
                sink(Stream, What);
        }).join();
    }
    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    bool initResult = true;
    int netBuffer = 0;

private:
    static constexpr Handle Pending = ~Handle(0);
    static constexpr Handle Failed = ~Handle(0) - 1;

    struct OpenCall
    {
        QString url;
        Handle result;
    };

    void call(const char* Name, Handle Stream, int Activity)
    {
        std::lock_guard lock(m_mutex);
        if (!Stream)
            return;
        m_calls.append(QStringLiteral("%1 %2").arg(QLatin1String(Name)).arg(Stream));
        m_activity[Stream] = Activity;
    }
    void cancelOpen(int Index)
    {
        std::lock_guard lock(m_mutex);
        if (m_opens[Index].result == Pending)
            m_opens[Index].result = Failed;
        m_changed.notify_all();
    }
    void cancelPendingLocked()
    {
        for (OpenCall& open : m_opens) {
            if (open.result == Pending)
                open.result = Failed;
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<OpenCall> m_opens;
    std::map<Handle, int> m_activity;
    std::map<Handle, double> m_position;
    QStringList m_calls;
    EventSink m_sink;
    Handle m_lastHandle = 0;
};

} // namespace testsupport
