#pragma once

#include <string>
#include <string_view>

namespace orvancrypt {

// Rewrites one direction of a relayed stream. May hold back bytes (an unfinished line) until more arrive.
class StreamFilter
{
public:
    virtual ~StreamFilter() = default;

    // Takes bytes as they arrive and appends what is to be sent on.
    virtual void feed(std::string_view bytes, std::string& out) = 0;
    // The stream ended: appends whatever is still held back.
    virtual void finish(std::string& out) = 0;
};

} // namespace orvancrypt
