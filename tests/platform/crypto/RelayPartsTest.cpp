#include "platform/crypto/orvancrypt/PassiveReplyRewriter.h"
#include "platform/crypto/orvancrypt/RelayTarget.h"
#include "platform/ftp/ReplyFramer.h"
#include "platform/ftp/TransferOperation.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using orvancrypt::PassiveReplyRewriter;
using orvancrypt::RelayTarget;
using platform::ftp::ReplyLines;

struct TargetCase : NamedCase
{
    const char* text;
    std::optional<std::pair<std::string, int>> expected;
};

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

INSTANTIATE_TEST_SUITE_P(Targets, RelayTargetParse,
    ::testing::Values(
        // The installation's "server" is a bare host name: FTP's port.
        TargetCase { "host_only", "ftp.example.com", std::pair { "ftp.example.com", 21 } },
        // Tests and the demo name the emulator's port.
        TargetCase { "host_and_port", "127.0.0.1:2121", std::pair { "127.0.0.1", 2121 } },
        TargetCase { "bracketed_ipv6_with_port", "[::1]:2121", std::pair { "::1", 2121 } },
        TargetCase { "bracketed_ipv6", "[::1]", std::pair { "::1", 21 } },
        // Several colons can only be an IPv6 address without a port.
        TargetCase { "bare_ipv6", "fe80::1", std::pair { "fe80::1", 21 } }, TargetCase { "empty", "", std::nullopt },
        TargetCase { "empty_port", "host:", std::nullopt }, TargetCase { "port_zero", "host:0", std::nullopt },
        TargetCase { "port_too_large", "host:65536", std::nullopt },
        TargetCase { "port_not_a_number", "host:ftp", std::nullopt },
        TargetCase { "port_with_trailing_text", "host:21x", std::nullopt },
        TargetCase { "unclosed_bracket", "[::1:21", std::nullopt }, TargetCase { "empty_host", ":21", std::nullopt }),
    [](const auto& instance) { return std::string(instance.param.name); });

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

struct RewriteCase : NamedCase
{
    std::string in;
    std::string expected;
    std::vector<int> serverPorts;
    int localPort = 4660;
};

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

INSTANTIATE_TEST_SUITE_P(Replies, PassiveReplies,
    ::testing::Values(
        // The server's address and port give way to the relay's; the rest of the text stays.
        RewriteCase { "pasv", "227 Entering Passive Mode (10,0,0,5,4,1).\r\n",
            "227 Entering Passive Mode (127,0,0,1,18,52).\r\n", { 1025 } },
        // Servers differ in the text around the numbers.
        RewriteCase { "without_parentheses", "227 =192,168,1,2,195,80\r\n", "227 =127,0,0,1,18,52\r\n", { 50000 } },
        RewriteCase { "line_feed_only", "227 ok (1,2,3,4,0,21)\n", "227 ok (127,0,0,1,18,52)\n", { 21 } },
        // Only a whole reply line is looked at, after everything before it has passed.
        RewriteCase { "among_other_replies", "200 Type set to I.\r\n227 (1,2,3,4,5,6)\r\n150 Opening (1,2,3,4,5,6)\r\n",
            "200 Type set to I.\r\n227 (127,0,0,1,18,52)\r\n150 Opening (1,2,3,4,5,6)\r\n", { 1286 } },
        // Inside a multi-line reply a line starting with 227 is text.
        RewriteCase { "inside_multi_line_reply", "211-Status\r\n227 (1,2,3,4,5,6)\r\n211 End\r\n",
            "211-Status\r\n227 (1,2,3,4,5,6)\r\n211 End\r\n", {} },
        // The last line of a multi-line 227 names the port; the reply is held until it arrives.
        RewriteCase { "multi_line", "227-x\r\n227 (10,0,0,1,4,1)\r\n", "227-x\r\n227 (127,0,0,1,18,52)\r\n", { 1025 } },
        // A line of the bare code ends a multi-line reply, so the 227 after it is a reply of its own.
        RewriteCase { "after_bare_code_end", "150-x\r\n150\r\n227 (10,0,0,1,4,1)\r\n",
            "150-x\r\n150\r\n227 (127,0,0,1,18,52)\r\n", { 1025 } },
        // "627-" opens no reply, so it cannot hide the 227 after it.
        RewriteCase {
            "after_no_reply", "627-x\r\n227 (10,0,0,1,4,1)\r\n", "627-x\r\n227 (127,0,0,1,18,52)\r\n", { 1025 } },
        // Digits before the six numbers that are not part of them.
        RewriteCase { "year_before_numbers", "227 Entering Passive Mode 2024 (10,0,0,1,4,1)\r\n",
            "227 Entering Passive Mode 2024 (127,0,0,1,18,52)\r\n", { 1025 } },
        RewriteCase { "four_digit_run_before_numbers", "227 (1234,10,0,0,1,4,1)\r\n", "227 (1234,127,0,0,1,18,52)\r\n",
            { 1025 } },
        // A 227 whose numbers cannot be read is refused, never passed on.
        RewriteCase { "number_too_large", "227 (1,2,3,4,256,1)\r\n", std::string(PassiveReplyRewriter::kRefusal), {} },
        RewriteCase { "five_numbers", "227 (1,2,3,4,5)\r\n", std::string(PassiveReplyRewriter::kRefusal), {} },
        RewriteCase { "port_zero", "227 (1,2,3,4,0,0)\r\n", std::string(PassiveReplyRewriter::kRefusal), {} },
        RewriteCase { "multi_line_without_numbers", "227-a (1,2,3,4,5,6)\r\n227 b\r\n200 ok\r\n",
            std::string(PassiveReplyRewriter::kRefusal) + "200 ok\r\n", {} },
        // Not a 227 reply: passes as it came.
        RewriteCase { "longer_code", "2270 (1,2,3,4,5,6)\r\n", "2270 (1,2,3,4,5,6)\r\n", {} },
        // A last line without its end still reaches the client when the server closes.
        RewriteCase { "unfinished_last_line", "221 Goodbye", "221 Goodbye", {} },
        // Without a local port, the server's own address would let the data bypass the relay.
        RewriteCase { "no_local_port", "227 (1,2,3,4,5,6)\r\n", "425 Can't open data connection.\r\n", { 1286 }, -1 }),
    [](const auto& instance) { return std::string(instance.param.name); });

// Whatever a server sends after "227", the client reading the relay's output finds either the relay's own port
// or none at all: a 227 is rewritten or refused, never passed on.
TEST(PassiveReplies, NeverLetTheClientPastTheRelay)
{
    const std::string longText(ReplyLines::kMaxLineLength - 30, 'x');
    const std::vector<std::string> odd = {
        "227 (1,2,3,4,5,6)(7,8,9,10,11,12)\r\n",
        "227 1,2,3,4,5,6789\r\n",
        "227 (01,002,3,4,005,6)\r\n",
        "227 (1,2,3,4,5,6\r\r\n",
        "227\r\n",
        "227 \xff"
        "1,2,3,4,5,6\n",
        "227 (" + longText + ",1,2,3,4,5,6)\r\n",
        "227 " + longText + " (255,255,255,255,255,255)\r\n",
        "227-" + longText + "\r\n" + std::string(ReplyLines::kMaxLineLength, 'y') + "\r\n227 (1,2,3,4,5,6)\r\n",
        "227-a\r\n227-(1,2,3,4,5,6)\r\n 227 (1,2,3,4,5,6)\r\n227 (9,9,9,9,9,9)\r\n",
        "211-a\r\n211\r\n227-b\r\n227\r\n",
    };
    for (const std::string& in : odd) {
        const Rewritten rewritten = rewrite({ in });
        platform::ftp::ReplyFramer client;
        client.feed(QByteArrayView(rewritten.out.data(), qsizetype(rewritten.out.size())));
        int passiveReplies = 0;
        while (const std::optional<platform::ftp::FtpReply> reply = client.next()) {
            if (reply->code != 227)
                continue;
            ++passiveReplies;
            const std::optional<quint16> port = platform::ftp::TransferOperation::passivePort(reply->lastLine);
            EXPECT_TRUE(!port || *port == 4660) << in.substr(0, 80);
            EXPECT_TRUE(port) << "a 227 reply passed on that names no port: " << in.substr(0, 80);
        }
        EXPECT_EQ(size_t(passiveReplies), rewritten.serverPorts.size()) << in.substr(0, 80);
    }
}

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
