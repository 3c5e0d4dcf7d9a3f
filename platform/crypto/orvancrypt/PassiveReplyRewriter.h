#pragma once

#include "platform/crypto/orvancrypt/StreamFilter.h"
#include "platform/ftp/ReplyLines.h"

#include <functional>
#include <string>

namespace orvancrypt {

// Filters what an FTP server sends on the control connection: the address of every passive-mode reply
// ("227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)") is replaced by 127.0.0.1 and a local port that stands in for
// the server's data port, so the client's data connection passes through the relay too. Replies are read exactly
// as the client reads them (platform::ftp::ReplyLines), multi-line ones included, whose lines are held until the
// last one names the port. A 227 reply that cannot be rewritten becomes a failure reply: passed on, it would send
// the client's data past the relay. Everything else passes unchanged; lines of any length and any bytes are taken.
class PassiveReplyRewriter : public StreamFilter
{
public:
    // Given the data port the server named, returns the local port that relays to it, or a negative number.
    using DataListenerOpener = std::function<int(int serverPort)>;

    // What the client gets instead of a passive reply that cannot be rewritten.
    static constexpr std::string_view kRefusal = "425 Can't open data connection.\r\n";

    explicit PassiveReplyRewriter(DataListenerOpener openDataListener);

    void feed(std::string_view bytes, std::string& out) override;
    void finish(std::string& out) override;

private:
    enum class Rest { None, Pass, Drop }; // what becomes of the rest of an overlong line

    void passLine(std::string_view line, std::string& out);
    void passOverlongLine(bool ended, std::string& out);
    void passFinalPassiveLine(std::string_view line, std::string& out);

    DataListenerOpener m_openDataListener;
    platform::ftp::ReplyLines m_lines;
    std::string m_line; // the unfinished line
    Rest m_rest = Rest::None;
    bool m_holding = false; // inside a multi-line 227 reply
    std::string m_held; // its lines so far
};

} // namespace orvancrypt
