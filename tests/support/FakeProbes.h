#pragma once

#include "platform/netstate/Probes.h"

#include <QUrl>

#include <functional>
#include <vector>

namespace testsupport {

// Probes for tests: record every probe with its time-outs and answer as the test sets, without any traffic. They
// install themselves for their lifetime and put the previous ones back afterwards. Main thread.
class FakeProbes : public platform::netstate::Probes
{
public:
    struct Call
    {
        // The server address for a ping, empty for a page.
        QString server {};
        // The page's address, empty for a ping.
        QUrl page {};
        std::chrono::milliseconds timeout {}; // ping; for a page its connect time-out
        std::chrono::milliseconds readTimeout {}; // page only

        bool operator==(const Call&) const = default;
    };

    FakeProbes();
    ~FakeProbes() override;
    FakeProbes(const FakeProbes&) = delete;
    FakeProbes& operator=(const FakeProbes&) = delete;

    bool serverAnswer = true;
    bool pageAnswer = true;
    // Runs inside each probe, as the events that a real probe pumps would.
    std::function<void()> duringProbe;

    const std::vector<Call>& calls() const { return m_calls; }

    bool serverAnswers(const QString& ServerAddress, std::chrono::milliseconds Timeout) override;
    bool pageAnswers(
        const QUrl& Url, std::chrono::milliseconds ConnectTimeout, std::chrono::milliseconds ReadTimeout) override;

private:
    platform::netstate::Probes* m_previous;
    std::vector<Call> m_calls;
};

} // namespace testsupport
