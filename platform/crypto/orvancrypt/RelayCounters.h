#pragma once

#include <atomic>

namespace orvancrypt {

// What the relays of this process have carried; read by orvancrypt_stats. Updated from every relay thread.
struct RelayCounters
{
    std::atomic<long long> controlConnections { 0 };
    std::atomic<long long> dataConnections { 0 };
    std::atomic<long long> openConnections { 0 };
    std::atomic<long long> bytesToServer { 0 };
    std::atomic<long long> bytesToClient { 0 };
    std::atomic<int> lastPort { 0 };
    std::atomic<int> lastFlag { 0 };

    static RelayCounters& instance();
};

} // namespace orvancrypt
