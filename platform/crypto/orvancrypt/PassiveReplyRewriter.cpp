#include "platform/crypto/orvancrypt/PassiveReplyRewriter.h"

#include <array>
#include <cctype>
#include <optional>

namespace orvancrypt {

namespace {

    // A reply line is short; longer text is passed on as it comes rather than held.
    constexpr size_t longestHeldLine = 4096;

    bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

    bool startsWithCode(std::string_view line)
    {
        return line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
    }

    struct PassiveAddress
    {
        size_t begin; // of the six numbers in the line
        size_t end;
        int port;
    };

    // The six numbers "h1,h2,h3,h4,p1,p2" that follow the reply code, found as clients find them: from the first
    // digit after the code.
    std::optional<PassiveAddress> findPassiveAddress(std::string_view line)
    {
        size_t position = 3;
        while (position < line.size() && !isDigit(line[position]))
            ++position;
        const size_t begin = position;
        std::array<int, 6> numbers {};
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (i > 0) {
                if (position >= line.size() || line[position] != ',')
                    return std::nullopt;
                ++position;
            }
            const size_t digitsBegin = position;
            int value = 0;
            while (position < line.size() && isDigit(line[position]) && position - digitsBegin < 3)
                value = value * 10 + (line[position++] - '0');
            if (position == digitsBegin || value > 255)
                return std::nullopt;
            numbers[i] = value;
        }
        const int port = numbers[4] * 256 + numbers[5];
        if (port == 0)
            return std::nullopt;
        return PassiveAddress { begin, position, port };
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
        if (newline == std::string_view::npos) {
            m_line.append(bytes);
            if (m_line.size() > longestHeldLine) {
                out += m_line;
                m_line.clear();
                m_lineStartPassed = true;
            }
            return;
        }
        m_line.append(bytes.substr(0, newline + 1));
        bytes.remove_prefix(newline + 1);
        if (m_lineStartPassed)
            out += m_line;
        else
            passLine(m_line, out);
        m_line.clear();
        m_lineStartPassed = false;
    }
}

void PassiveReplyRewriter::finish(std::string& out)
{
    out += m_line;
    m_line.clear();
    m_lineStartPassed = false;
}

void PassiveReplyRewriter::passLine(std::string_view line, std::string& out)
{
    if (!m_multiLineCode.empty()) {
        // Only "<code> " ends a multi-line reply; what lies between is text, whatever it starts with.
        if (line.size() >= 4 && line.substr(0, 3) == m_multiLineCode && line[3] == ' ')
            m_multiLineCode.clear();
        out += line;
        return;
    }
    if (startsWithCode(line) && line.size() >= 4 && line[3] == '-') {
        m_multiLineCode = std::string(line.substr(0, 3));
        out += line;
        return;
    }
    if (line.size() > 3 && line.starts_with("227") && !isDigit(line[3]))
        rewritePassiveReply(line, out);
    else
        out += line;
}

void PassiveReplyRewriter::rewritePassiveReply(std::string_view line, std::string& out)
{
    const auto address = findPassiveAddress(line);
    if (!address) {
        out += line;
        return;
    }
    const int localPort = m_openDataListener(address->port);
    if (localPort <= 0) {
        // Passing the server's own address on would let the data bypass the relay; the client reports this instead.
        out += "425 Can't open data connection.\r\n";
        return;
    }
    out += line.substr(0, address->begin);
    out += "127,0,0,1," + std::to_string(localPort / 256) + ',' + std::to_string(localPort % 256);
    out += line.substr(address->end);
}

} // namespace orvancrypt
