#include "platform/crypto/orvancrypt/PassiveReplyRewriter.h"

namespace orvancrypt {

namespace {

using platform::ftp::ReplyLines;

constexpr int passiveCode = 227;
// The longest text that replaces the server's six numbers: "127,0,0,1,255,255".
constexpr size_t longestLocalAddress = 17;
// The text of a held reply is bounded like the client's; lines beyond it are dropped.
constexpr size_t longestHeldReply = ReplyLines::kMaxLineLength;

std::string_view withoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

} // namespace

PassiveReplyRewriter::PassiveReplyRewriter(DataListenerOpener openDataListener)
    : m_openDataListener(std::move(openDataListener))
{
}

void PassiveReplyRewriter::feed(std::string_view bytes, std::string& out)
{
    while (!bytes.empty()) {
        const size_t newline = bytes.find('\n');
        const bool ended = newline != std::string_view::npos;
        const std::string_view piece = bytes.substr(0, ended ? newline + 1 : bytes.size());
        bytes.remove_prefix(piece.size());
        if (m_rest != Rest::None) {
            if (m_rest == Rest::Pass)
                out += piece;
            if (ended)
                m_rest = Rest::None;
            continue;
        }
        m_line += piece;
        if (withoutLineEnd(m_line).size() >= ReplyLines::kMaxLineLength)
            passOverlongLine(ended, out);
        else if (ended)
            passLine(m_line, out);
        if (ended)
            m_line.clear();
    }
}

void PassiveReplyRewriter::finish(std::string& out)
{
    // Without a line end after them, these bytes never make a reply the client could act on.
    out += m_held;
    out += m_line;
    m_held.clear();
    m_line.clear();
    m_holding = false;
    m_rest = Rest::None;
    m_lines.clear();
}

void PassiveReplyRewriter::passLine(std::string_view line, std::string& out)
{
    const ReplyLines::Line role = m_lines.take(withoutLineEnd(line));
    if (role.code != passiveCode) {
        out += line;
        return;
    }
    switch (role.role) {
    case ReplyLines::Role::Opening:
        m_holding = true;
        m_held = line;
        return;
    case ReplyLines::Role::Inside:
        if (m_held.size() < longestHeldReply)
            m_held += line;
        return;
    default:
        passFinalPassiveLine(line, out);
    }
}

void PassiveReplyRewriter::passOverlongLine(bool ended, std::string& out)
{
    // The client reads the start of the line as no reply, which also ends a reply that is open.
    m_lines.take(std::string_view(m_line).substr(0, ReplyLines::kMaxLineLength));
    if (m_holding) {
        m_holding = false;
        m_held.clear();
        out += kRefusal;
        m_rest = Rest::Drop;
    } else {
        out += m_line;
        m_rest = Rest::Pass;
    }
    if (ended)
        m_rest = Rest::None;
    m_line.clear();
}

void PassiveReplyRewriter::passFinalPassiveLine(std::string_view line, std::string& out)
{
    std::string held = std::move(m_held);
    m_held.clear();
    m_holding = false;
    const auto address = platform::ftp::findPassiveAddress(line);
    // The rewritten line must stay short enough for the client to read it as a reply.
    const bool fits = address
        && withoutLineEnd(line).size() - (address->end - address->begin) + longestLocalAddress
            < ReplyLines::kMaxLineLength;
    const int localPort = fits ? m_openDataListener(address->port) : -1;
    if (localPort <= 0 || localPort > 65535) {
        out += kRefusal;
        return;
    }
    out += held;
    out += line.substr(0, address->begin);
    out += "127,0,0,1," + std::to_string(localPort / 256) + ',' + std::to_string(localPort % 256);
    out += line.substr(address->end);
}

} // namespace orvancrypt
