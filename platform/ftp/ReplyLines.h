#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform::ftp {

// How the lines of a control connection group into replies: "DDD text", or "DDD-text" up to the first line that
// starts with the same code and a blank or is that code alone. The client reads replies with it and the proxy
// relay finds the passive replies it rewrites with it, so both always agree on what a reply is: a reply one of
// them read differently could carry a data port past the relay. Plain C++, no Qt, for the relay's sake.
class ReplyLines
{
public:
    // A line this long (the bytes before its LF) is no FTP reply; readers look at its first kMaxLineLength bytes
    // and skip the rest up to its LF, however the bytes arrive.
    static constexpr std::size_t kMaxLineLength = 65536;

    enum class Role {
        Blank, // an empty line between replies: nothing
        NoReply, // a line that is no reply, or an overlong line (which also ends an open reply)
        Opening, // the first line of a multi-line reply
        Inside, // a line inside a multi-line reply, whatever it holds
        Final, // the last line of a reply (the only one of a single-line reply)
    };

    struct Line
    {
        Role role;
        int code; // the reply's code for Opening, Inside and Final, else 0
    };

    // Takes the next line: its bytes before the LF (a CR before the LF included), at most kMaxLineLength of them.
    Line take(std::string_view line);
    bool inReply() const { return m_open != 0; }
    void clear() { m_open = 0; }

private:
    int m_open = 0; // the code of the open multi-line reply
};

// The six numbers "h1,h2,h3,h4,p1,p2" of a passive reply's line, from the fourth byte on: the first place where six
// numbers of one to three digits stand, each a whole run of digits up to 255, with a comma between each two.
// Nothing when there is no such place or its port is 0.
struct PassiveAddress
{
    std::size_t begin; // of the first number in the line
    std::size_t end; // just after the last
    int port;
};
std::optional<PassiveAddress> findPassiveAddress(std::string_view line);

} // namespace platform::ftp
