#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

// One request to open an audio stream.
struct TLxStreamData
{
    enum : quint8 {
        StateNew = 0,
        StateConnecting = 1, // the open call runs
        StateStarted = 2, // playback began
    };

    int Id = 0;
    quint8 State = StateNew;
    // Overtaken by a later request or by Stop: the stream must not be started.
    bool Stopped = false;
    QString Url;
    QString Path; // the server path of the track
};

// Every stream request that is opening, so that a request overtaken while its blocking open ran does not start
// playing when the open returns. The main thread adds and stops requests; each stream thread sets its state,
// asks whether it was stopped and removes its request. Every operation takes the queue's lock, so any thread
// may call any of them.
class TLxStreamQueue
{
public:
    // Numbers run 0 .. MaxId and then start at 0 again.
    static constexpr int MaxId = 1000;

    // Appends a new request and returns its number.
    int Add(const QString& Url, const QString& Path);
    // A copy of the request with that number (the last one when several carry it); nothing when there is none.
    std::optional<TLxStreamData> Find(int Id) const;
    // Removes the request that Find gives.
    void Remove(int Id);
    // Sets the state of the request that Find gives; nothing without one.
    void SetState(int Id, quint8 State);
    // False when there is no such request.
    bool IsStopped(int Id) const;
    void StopAll();
    // The paths of the requests that started playing, in queue order; they leave the queue.
    QStringList TakeFinished();
    // Every request to the debug trace: "Id State Stopped Url Path" a line and an empty line, or "Empty".
    void PrintTable() const;

    int Count() const;

private:
    mutable std::mutex FLock;
    std::vector<TLxStreamData> FItems;
    int FNextId = -1;
};
