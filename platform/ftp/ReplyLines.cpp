/*
 * Classifies control-connection lines one at a time and finds the port in a passive reply. take()
 * carries only the code of an open multi-line reply from call to call, 0 meaning none, so lines
 * must arrive in order. findPassiveAddress() keeps no state and searches a single line for six
 * comma-separated numbers.
 */
#include "platform/ftp/ReplyLines.h"

#include <array>

namespace platform::ftp {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a line that starts a reply ("DDD", "DDD text", "DDD-text"), else 0.
int leadingCode(std::string_view line)
{
    if (line.size() < 3 || line[0] < '1' || line[0] > '5' || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// The number of one to three digits at position that is a whole run of digits, else nothing.
std::optional<int> wholeNumber(std::string_view line, std::size_t& position)
{
    const std::size_t begin = position;
    int value = 0;
    while (position < line.size() && isDigit(line[position])) {
        // A fourth digit rejects the whole run: "1234" gives nothing rather than 123.
        if (position - begin == 3)
            return std::nullopt;
        value = value * 10 + (line[position++] - '0');
    }
    if (position == begin || value > 255)
        return std::nullopt;
    return value;
}

std::optional<PassiveAddress> addressAt(std::string_view line, std::size_t begin)
{
    std::array<int, 6> numbers {};
    std::size_t position = begin;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (position >= line.size() || line[position] != ',')
                return std::nullopt;
            ++position;
        }
        const std::optional<int> number = wholeNumber(line, position);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    // The last two numbers are the port's high and low bytes: 195,80 gives 195 * 256 + 80 = 50000.
    return PassiveAddress { begin, position, numbers[4] * 256 + numbers[5] };
}

} // namespace

ReplyLines::Line ReplyLines::take(std::string_view line)
{
    if (line.size() >= kMaxLineLength) {
        m_open = 0;
        return { Role::NoReply, 0 };
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (m_open != 0) {
        const int code = m_open;
        // With 230 open, "230-more" and "220 text" stay inside; only "230" alone or "230 text"
        // closes the reply.
        if (leadingCode(line) == code && (line.size() == 3 || line[3] == ' ')) {
            m_open = 0;
            return { Role::Final, code };
        }
        return { Role::Inside, code };
    }
    if (line.empty())
        return { Role::Blank, 0 };
    const int code = leadingCode(line);
    if (code == 0)
        return { Role::NoReply, 0 };
    if (line.size() > 3 && line[3] == '-') {
        m_open = code;
        return { Role::Opening, code };
    }
    return { Role::Final, code };
}

std::optional<PassiveAddress> findPassiveAddress(std::string_view line)
{
    for (std::size_t position = 3; position < line.size(); ++position) {
        // Only the first digit of a run can start an address, so "1234,..." is not matched from
        // its 234.
        if (!isDigit(line[position]) || isDigit(line[position - 1]))
            continue;
        // The first full match decides: with port 0 the search ends empty-handed.
        if (const std::optional<PassiveAddress> address = addressAt(line, position))
            return address->port != 0 ? address : std::nullopt;
    }
    return std::nullopt;
}

} // namespace platform::ftp
