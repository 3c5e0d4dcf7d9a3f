/*
 * Turns the text that names a server into a host and port, and the host into socket addresses.
 * parse settles the syntax without any lookup; resolve, called on its result, asks the system
 * resolver, which may block, and copies the answers into Endpoints that outlive the resolver's
 * list.
 */
#include "platform/crypto/orvancrypt/RelayTarget.h"

#include <netdb.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace orvancrypt {

namespace {

std::optional<int> parsePort(std::string_view text)
{
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so "21x" fails on the end check,
    // while 0 and 70000 fail on the range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<RelayTarget> RelayTarget::parse(std::string_view text)
{
    RelayTarget target;
    std::string_view portText;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        // For "[::1]:2121" close is 4, so the host is the 3 characters "::1" and rest is ":2121".
        target.host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':'))
                return std::nullopt;
            portText = rest.substr(1);
            if (portText.empty())
                return std::nullopt;
        }
    } else {
        const size_t colon = text.find(':');
        // Only a single colon separates a port: "name:2121" is split, "::1" has two and stays
        // whole.
        if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
            target.host = text.substr(0, colon);
            portText = text.substr(colon + 1);
            if (portText.empty())
                return std::nullopt;
        } else {
            target.host = text;
        }
    }
    if (target.host.empty())
        return std::nullopt;
    if (!portText.empty()) {
        const auto port = parsePort(portText);
        if (!port)
            return std::nullopt;
        target.port = *port;
    }
    return target;
}

std::vector<Endpoint> RelayTarget::resolve() const
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return {};
    // Frees the list on every way out, including an exception from push_back.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    std::vector<Endpoint> endpoints;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Endpoint endpoint;
        std::memcpy(&endpoint.address, entry->ai_addr, entry->ai_addrlen);
        endpoint.length = entry->ai_addrlen;
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

} // namespace orvancrypt
