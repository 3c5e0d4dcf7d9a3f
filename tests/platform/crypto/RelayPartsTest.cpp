#include "platform/crypto/orvancrypt/PassiveReplyRewriter.h"
#include "platform/crypto/orvancrypt/RelayTarget.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using orvancrypt::PassiveReplyRewriter;
using orvancrypt::RelayTarget;

struct TargetCase
{
    const char* name;
    const char* text;
    std::optional<std::pair<std::string, int>> expected;
};

void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

class RelayTargetParse : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(RelayTargetParse, SplitsHostAndPort)
{
    const auto target = RelayTarget::parse(GetParam().text);
    ASSERT_EQ(target.has_value(), GetParam().expected.has_value());
    if (target) {
        EXPECT_EQ(target->host, GetParam().expected->first);
        EXPECT_EQ(target->port, GetParam().expected->second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RelayTargetParse,
    ::testing::Values(
        // The installation's "server" is a bare host name: FTP's port.
        TargetCase { "host_only", "ftp.example.com", std::pair { "ftp.example.com", 21 } },
        // Tests and the demo name the emulator's port.
        TargetCase { "host_and_port", "127.0.0.1:2121", std::pair { "127.0.0.1", 2121 } },
        TargetCase { "bracketed_ipv6_with_port", "[::1]:2121", std::pair { "::1", 2121 } },
        TargetCase { "bracketed_ipv6", "[::1]", std::pair { "::1", 21 } },
        // Several colons can only be an IPv6 address without a port.
        TargetCase { "bare_ipv6", "fe80::1", std::pair { "fe80::1", 21 } },
        TargetCase { "empty", "", std::nullopt },
        TargetCase { "empty_port", "host:", std::nullopt },
        TargetCase { "port_zero", "host:0", std::nullopt },
        TargetCase { "port_too_large", "host:65536", std::nullopt },
        TargetCase { "port_not_a_number", "host:ftp", std::nullopt },
        TargetCase { "port_with_trailing_text", "host:21x", std::nullopt },
        TargetCase { "unclosed_bracket", "[::1:21", std::nullopt },
        TargetCase { "empty_host", ":21", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Runs the rewriter over the chunks; the local port handed out is 4660 (18,52), or localPort when given.
struct Rewritten
{
    std::string out;
    std::vector<int> serverPorts;
};

Rewritten rewrite(const std::vector<std::string>& chunks, int localPort = 4660)
{
    Rewritten result;
    PassiveReplyRewriter rewriter([&](int serverPort) {
        result.serverPorts.push_back(serverPort);
        return localPort;
    });
    for (const std::string& chunk : chunks)
        rewriter.feed(chunk, result.out);
    rewriter.finish(result.out);
    return result;
}

} // namespace

struct RewriteCase
{
    const char* name;
    std::string in;
    std::string expected;
    std::vector<int> serverPorts;
    int localPort = 4660;
};

void PrintTo(const RewriteCase& c, std::ostream* out)
{
    *out << c.name;
}

class PassiveReplies : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(PassiveReplies, PointTheClientAtTheRelay)
{
    const RewriteCase& c = GetParam();
    const Rewritten whole = rewrite({ c.in }, c.localPort);
    EXPECT_EQ(whole.out, c.expected);
    EXPECT_EQ(whole.serverPorts, c.serverPorts);

    // The network may cut the stream anywhere: the result must not depend on where.
    for (size_t cut = 1; cut < c.in.size(); ++cut) {
        const Rewritten split = rewrite({ c.in.substr(0, cut), c.in.substr(cut) }, c.localPort);
        EXPECT_EQ(split.out, c.expected) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PassiveReplies,
    ::testing::Values(
        // The server's address and port give way to the relay's; the rest of the text stays.
        RewriteCase { "pasv", "227 Entering Passive Mode (10,0,0,5,4,1).\r\n",
                      "227 Entering Passive Mode (127,0,0,1,18,52).\r\n", { 1025 } },
        // Servers differ in the text around the numbers; clients look for the first digit.
        RewriteCase { "without_parentheses", "227 =192,168,1,2,195,80\r\n", "227 =127,0,0,1,18,52\r\n", { 50000 } },
        RewriteCase { "line_feed_only", "227 ok (1,2,3,4,0,21)\n", "227 ok (127,0,0,1,18,52)\n", { 21 } },
        // Only a whole reply line is looked at, after everything before it has passed.
        RewriteCase { "among_other_replies", "200 Type set to I.\r\n227 (1,2,3,4,5,6)\r\n150 Opening (1,2,3,4,5,6)\r\n",
                      "200 Type set to I.\r\n227 (127,0,0,1,18,52)\r\n150 Opening (1,2,3,4,5,6)\r\n", { 1286 } },
        // Inside a multi-line reply a line starting with 227 is text.
        RewriteCase { "inside_multi_line_reply", "211-Status\r\n227 (1,2,3,4,5,6)\r\n211 End\r\n",
                      "211-Status\r\n227 (1,2,3,4,5,6)\r\n211 End\r\n", {} },
        // Replies that are not understood pass as they came.
        RewriteCase { "number_too_large", "227 (1,2,3,4,256,1)\r\n", "227 (1,2,3,4,256,1)\r\n", {} },
        RewriteCase { "five_numbers", "227 (1,2,3,4,5)\r\n", "227 (1,2,3,4,5)\r\n", {} },
        RewriteCase { "port_zero", "227 (1,2,3,4,0,0)\r\n", "227 (1,2,3,4,0,0)\r\n", {} },
        RewriteCase { "longer_code", "2270 (1,2,3,4,5,6)\r\n", "2270 (1,2,3,4,5,6)\r\n", {} },
        // A last line without its end still reaches the client when the server closes.
        RewriteCase { "unfinished_last_line", "221 Goodbye", "221 Goodbye", {} },
        // Without a local port, the server's own address would let the data bypass the relay.
        RewriteCase { "no_local_port", "227 (1,2,3,4,5,6)\r\n", "425 Can't open data connection.\r\n", { 1286 }, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassiveReplies, PassLongLinesAndAnyBytes)
{
    // A line longer than any reply is passed on before its end arrives, not held without limit.
    std::string out;
    PassiveReplyRewriter rewriter([](int) { return 4660; });
    const std::string longLine(100000, 'x');
    rewriter.feed(longLine, out);
    EXPECT_EQ(out, longLine);
    rewriter.feed("227 (1,2,3,4,5,6)\r\n", out);
    EXPECT_EQ(out, longLine + "227 (1,2,3,4,5,6)\r\n");

    // Whatever the bytes, the result does not depend on how they were cut into pieces.
    const std::string alphabet = "227(,0123456789-\r\n \xFF";
    std::mt19937 random(20240501);
    for (int round = 0; round < 200; ++round) {
        std::string noise(random() % 300, '\0');
        for (char& byte : noise)
            byte = alphabet[random() % alphabet.size()];
        std::vector<std::string> pieces;
        for (size_t at = 0; at < noise.size();) {
            const size_t length = 1 + random() % 40;
            pieces.push_back(noise.substr(at, length));
            at += length;
        }
        EXPECT_EQ(rewrite(pieces).out, rewrite({ noise }).out) << noise;
    }
}
