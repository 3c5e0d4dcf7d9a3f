#pragma once

#include "platform/crypto/orvancrypt/Socket.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvancrypt {

// The server a relay carries its connections to.
struct RelayTarget
{
    std::string host;
    int port = 21;

    // "name", "name:port", "[address]" or "[address]:port"; an IPv6 address without brackets is taken whole.
    // Nothing for an empty host or a port that is not a number from 1 to 65535.
    static std::optional<RelayTarget> parse(std::string_view text);

    // Every address the host resolves to, in the resolver's order; empty when it does not resolve.
    std::vector<Endpoint> resolve() const;
};

} // namespace orvancrypt
