#include "platform/ftp/ListingSplitter.h"
#include "platform/ftp/ReplyFramer.h"
#include "platform/ftp/TransferOperation.h"
#include "platform/ftp/WireCodec.h"
#include "tests/support/TestPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform::ftp;

namespace {

struct ExpectedReply
{
    int code;
    QString lastLine;
    QString multiText;
};

struct FramerCase : NamedCase
{
    QByteArray input;
    std::vector<ExpectedReply> expected;
};

std::vector<ExpectedReply> frame(const QByteArray& input, qsizetype chunk)
{
    ReplyFramer framer;
    std::vector<ExpectedReply> replies;
    for (qsizetype i = 0; i < input.size(); i += chunk) {
        framer.feed(QByteArrayView(input).sliced(i, std::min(chunk, input.size() - i)));
        while (std::optional<FtpReply> reply = framer.next())
            replies.push_back({ reply->code, reply->lastLine, reply->multiText() });
    }
    return replies;
}

class ReplyFramerTest : public ::testing::TestWithParam<FramerCase>
{
};

TEST_P(ReplyFramerTest, FramesWholeAndByteByByte)
{
    const FramerCase& c = GetParam();
    for (const qsizetype chunk : { c.input.size() + 1, qsizetype(1) }) {
        const std::vector<ExpectedReply> replies = frame(c.input, chunk);
        ASSERT_EQ(replies.size(), c.expected.size()) << "chunk " << chunk;
        for (size_t i = 0; i < replies.size(); ++i) {
            EXPECT_EQ(replies[i].code, c.expected[i].code) << "chunk " << chunk;
            EXPECT_EQ(replies[i].lastLine, c.expected[i].lastLine) << "chunk " << chunk;
            EXPECT_EQ(replies[i].multiText, c.expected[i].multiText) << "chunk " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyFramerTest,
    ::testing::Values(
        // The everyday reply.
        FramerCase {
            "crlf", "220 ready\r\n", { { 220, QStringLiteral("220 ready"), QStringLiteral("220 ready\r\n") } } },
        // Servers that end lines with LF alone.
        FramerCase { "lf", "220 ready\n", { { 220, QStringLiteral("220 ready"), QStringLiteral("220 ready\r\n") } } },
        // A multi-line reply ends only at its own code followed by a blank.
        FramerCase { "three_lines", "211-first\r\n middle\r\n211 end\r\n",
            { { 211, QStringLiteral("211 end"), QStringLiteral("211-first\r\n middle\r\n211 end\r\n") } } },
        // Inner lines may start with another code, or with the same code and a hyphen.
        FramerCase { "inner_codes", "250-a\n200 not the end\n250-still not\n250 end\n",
            { { 250, QStringLiteral("250 end"),
                QStringLiteral("250-a\r\n200 not the end\r\n250-still not\r\n250 end\r\n") } } },
        // The code alone is a complete reply, and a complete last line.
        FramerCase { "bare_code", "200\r\n211-x\r\n211\r\n",
            { { 200, QStringLiteral("200"), QStringLiteral("200\r\n") },
                { 211, QStringLiteral("211"), QStringLiteral("211-x\r\n211\r\n") } } },
        // Two replies in one read (the reply to USER and the one to PASS).
        FramerCase { "two_replies", "331 ok\r\n230 in\r\n",
            { { 331, QStringLiteral("331 ok"), QStringLiteral("331 ok\r\n") },
                { 230, QStringLiteral("230 in"), QStringLiteral("230 in\r\n") } } },
        // A stray blank line between replies carries nothing.
        FramerCase { "blank_line", "\r\n220 x\r\n", { { 220, QStringLiteral("220 x"), QStringLiteral("220 x\r\n") } } },
        // Garbage, four digits and a code outside 1xx-5xx are no replies: code 0.
        FramerCase { "garbage", "hello\r\n2000 x\r\n600 y\r\n",
            { { 0, QStringLiteral("hello"), QStringLiteral("hello\r\n") },
                { 0, QStringLiteral("2000 x"), QStringLiteral("2000 x\r\n") },
                { 0, QStringLiteral("600 y"), QStringLiteral("600 y\r\n") } } },
        // A reply whose end has not arrived yet is not handed out.
        FramerCase { "incomplete", "220-a\r\n220 rea", {} },
        // Reply text is Windows-1252.
        FramerCase { "windows_1252", "257 \"/\xe5\xe4\xf6\x80\"\r\n",
            { { 257, QStringLiteral("257 \"/\u00e5\u00e4\u00f6\u20ac\""),
                QStringLiteral("257 \"/\u00e5\u00e4\u00f6\u20ac\"\r\n") } } }),
    [](const ::testing::TestParamInfo<FramerCase>& instance) { return std::string(instance.param.name); });

TEST(ReplyFramer, EndlessMultiLineReplyKeepsBoundedTextAndItsLastLine)
{
    ReplyFramer framer;
    const QByteArray line = "200-" + QByteArray(96, 'x') + "\r\n";
    framer.feed("200-start\r\n");
    for (int i = 0; i < 5000; ++i)
        framer.feed(line);
    framer.feed("200 end\r\n");
    const std::optional<FtpReply> reply = framer.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->lastLine, QStringLiteral("200 end"));
    const QString text = reply->multiText();
    EXPECT_GE(text.size(), ReplyFramer::kCollectLimit);
    EXPECT_LT(text.size(), ReplyFramer::kCollectLimit + line.size());
}

TEST(ReplyFramer, OverlongLineIsNoReplyAndItsRestIsDropped)
{
    // The rest of the line reads like a reply of its own; however the bytes come, it must not become one.
    const QByteArray input
        = "220 " + QByteArray(ReplyFramer::kMaxLineLength, 'a') + "227 (1,2,3,4,5,6)\r\n220 next\r\n";
    for (const qsizetype chunk : { input.size(), qsizetype(1000), qsizetype(7) }) {
        const std::vector<ExpectedReply> replies = frame(input, chunk);
        ASSERT_EQ(replies.size(), 2u) << "chunk " << chunk;
        EXPECT_EQ(replies[0].code, 0);
        EXPECT_EQ(replies[0].lastLine.size(), ReplyFramer::kMaxLineLength);
        EXPECT_EQ(replies[1].code, 220);
    }
}

// The port a 227 names: the first six numbers that stand together, each a whole run of up to three digits.
TEST(PassiveReply, NamesThePortOfTheFirstSixNumbers)
{
    const struct
    {
        const char* line;
        std::optional<quint16> port;
    } cases[] = {
        { "227 Entering Passive Mode (10,0,0,1,4,1).", 1025 },
        { "227 =192,168,1,2,195,80", 50000 },
        { "227 Entering Passive Mode 2024 (10,0,0,1,4,1)", 1025 },
        { "227 (1234,10,0,0,1,4,1)", 1025 },
        { "227 (1,2,3,4,5,6)(7,8,9,10,11,12)", 1286 },
        { "227 (1,2,3,4,256,1)", std::nullopt },
        { "227 (1,2,3,4,5)", std::nullopt },
        { "227 (1,2,3,4,0,0)", std::nullopt },
        { "227 1,2,3,4,5,6789", std::nullopt },
        { "227 (1,2,3,4,5, 6)", std::nullopt },
        { "227", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferOperation::passivePort(QString::fromLatin1(c.line)), c.port) << c.line;
}

TEST(ReplyFramer, AnyCutOrInsertedByteNeitherCrashesNorHangs)
{
    const QByteArray sample = "150 opening\r\n226-done\r\n bytes 12\r\n226 ok\r\n";
    for (qsizetype cut = 0; cut <= sample.size(); ++cut) {
        for (const char inserted : { '\0', '\r', '\n', '-', '5', '\xff' }) {
            QByteArray input = sample.left(cut) + inserted + sample.mid(cut);
            ReplyFramer framer;
            framer.feed(input);
            int replies = 0;
            while (framer.next())
                ++replies;
            // Every reply takes at least one line.
            EXPECT_LE(replies, input.count('\n')) << "cut " << cut;
        }
    }
}

struct ListingCase : NamedCase
{
    QByteArray input;
    QStringList lines;
};

class ListingSplitterTest : public ::testing::TestWithParam<ListingCase>
{
};

TEST_P(ListingSplitterTest, SplitsWholeAndByteByByte)
{
    const ListingCase& c = GetParam();
    for (const qsizetype chunk : { c.input.size() + 1, qsizetype(1) }) {
        ListingSplitter splitter;
        QStringList lines;
        const auto collect = [&](const QString& line) { lines.append(line); };
        for (qsizetype i = 0; i < c.input.size(); i += chunk)
            splitter.feed(QByteArrayView(c.input).sliced(i, std::min(chunk, c.input.size() - i)), collect);
        splitter.finish(collect);
        EXPECT_EQ(lines, c.lines) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingSplitterTest,
    ::testing::Values(
        // CR LF, LF alone, and a last line without a line end all make lines.
        ListingCase { "mixed_ends", "a\r\nb\nc", { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } },
        // A blank line is a line of its own; nothing after the last line end adds none.
        ListingCase { "blank", "a\r\n\r\nb\r\n", { QStringLiteral("a"), QString(), QStringLiteral("b") } },
        // Names come as Windows-1252 bytes, the five undefined ones included.
        ListingCase {
            "windows_1252", "-rw \xe5\xe4\xf6\x80\x81\r\n", { QStringLiteral("-rw \u00e5\u00e4\u00f6\u20ac\u0081") } },
        // An empty listing gives no line.
        ListingCase { "empty", "", {} }),
    [](const ::testing::TestParamInfo<ListingCase>& instance) { return std::string(instance.param.name); });

struct CommandCase : NamedCase
{
    QString line;
    std::optional<QByteArray> bytes;
};

class WireCodecTest : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(WireCodecTest, EncodesOrRefusesCommandLines)
{
    QString error;
    const std::optional<QByteArray> bytes = WireCodec::encodeCommand(GetParam().line, &error);
    EXPECT_EQ(bytes, GetParam().bytes);
    EXPECT_EQ(error.isEmpty(), GetParam().bytes.has_value());
}

INSTANTIATE_TEST_SUITE_P(Commands, WireCodecTest,
    ::testing::Values(CommandCase { "plain", QStringLiteral("DELE a b.txt"), QByteArray("DELE a b.txt") },
        // A name must never inject a second command.
        CommandCase { "crlf_injection", QStringLiteral("DELE a\r\nDELE x"), std::nullopt },
        CommandCase { "lf_injection", QStringLiteral("DELE a\nDELE x"), std::nullopt },
        CommandCase { "nul", QStringLiteral("DELE a") + QChar(0) + QStringLiteral("b"), std::nullopt },
        // Nordic letters and the euro sign are single Windows-1252 bytes.
        CommandCase {
            "windows_1252", QStringLiteral("STOR \u00e5\u00e4\u00f6\u20ac"), QByteArray("STOR \xe5\xe4\xf6\x80") },
        // Bytes that arrived from the server go back unchanged, the undefined 0x81 included.
        CommandCase { "raw_byte", WireCodec::decode("RETR \x81\x8d"), QByteArray("RETR \x81\x8d") },
        // Characters Windows-1252 cannot hold are refused, not sent mangled.
        CommandCase { "greek", QStringLiteral("STOR \u03a9"), std::nullopt },
        CommandCase { "outside_bmp", QStringLiteral("STOR a\U0001F600"), std::nullopt },
        // Half a surrogate pair, in the middle and at the very end, where the encoder would swallow it.
        CommandCase { "lone_surrogate", QStringLiteral("STOR a") + QChar(0xD800) + QStringLiteral("b"), std::nullopt },
        CommandCase { "lone_surrogate_at_end", QStringLiteral("STOR a") + QChar(0xD800), std::nullopt }),
    [](const ::testing::TestParamInfo<CommandCase>& instance) { return std::string(instance.param.name); });

TEST(WireCodec, RefusalNamesTheCharacter)
{
    QString error;
    EXPECT_FALSE(WireCodec::encodeCommand(QStringLiteral("MKD \u03a9"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("U+03A9"))) << error.toStdString();
    EXPECT_FALSE(WireCodec::encodeCommand(QStringLiteral("MKD a") + QChar(0xD800), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("U+D800"))) << error.toStdString();
}

} // namespace
