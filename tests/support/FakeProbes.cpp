/*
 * Answers probes from values the test sets, and logs each call first.
 */
#include "tests/support/FakeProbes.h"

namespace testsupport {

FakeProbes::FakeProbes()
    : m_previous(platform::netstate::Probes::setInstance(this))
{
}

FakeProbes::~FakeProbes()
{
    platform::netstate::Probes::setInstance(m_previous);
}

bool FakeProbes::serverAnswers(const QString& ServerAddress, std::chrono::milliseconds Timeout)
{
    // Logged before the hook runs, so duringProbe already finds this call in calls(). The answer
    // is read after it, so the hook can still change it.
    m_calls.push_back({ .server = ServerAddress, .timeout = Timeout });
    if (duringProbe)
        duringProbe();
    return serverAnswer;
}

bool FakeProbes::pageAnswers(
    const QUrl& Url, std::chrono::milliseconds ConnectTimeout, std::chrono::milliseconds ReadTimeout)
{
    m_calls.push_back({ .page = Url, .timeout = ConnectTimeout, .readTimeout = ReadTimeout });
    if (duringProbe)
        duringProbe();
    return pageAnswer;
}

} // namespace testsupport
