#pragma once

#include "platform/crypto/orvancrypt/StreamFilter.h"

#include <functional>
#include <string>

namespace orvancrypt {

// Filters what an FTP server sends on the control connection: the address of every passive-mode reply
// ("227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)") is replaced by 127.0.0.1 and a local port that stands in for
// the server's data port, so the client's data connection passes through the relay too. Everything else passes
// unchanged; a reply that is not understood passes as it came. Lines of any length and any bytes are taken.
class PassiveReplyRewriter : public StreamFilter
{
public:
    // Given the data port the server named, returns the local port that relays to it, or a negative number.
    using DataListenerOpener = std::function<int(int serverPort)>;

    explicit PassiveReplyRewriter(DataListenerOpener openDataListener);

    void feed(std::string_view bytes, std::string& out) override;
    void finish(std::string& out) override;

private:
    void passLine(std::string_view line, std::string& out);
    void rewritePassiveReply(std::string_view line, std::string& out);

    DataListenerOpener m_openDataListener;
    std::string m_line; // the unfinished line
    bool m_lineStartPassed = false; // the start of the unfinished line has been passed on already (a very long line)
    std::string m_multiLineCode; // while inside a multi-line reply: its code
};

} // namespace orvancrypt
