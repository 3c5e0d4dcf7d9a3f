// The SMTP pieces that need no connection: host forms, addresses, reply lines, enhanced codes, CRAM-MD5.
#include "mail/SmtpText.h"
#include "mail/SmtpReplyReader.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using mail::SmtpReplyReader;

TEST(SmtpText, HostForms)
{
    struct Case
    {
        const char* host;
        const char* expectedHost;
        const char* expectedPort;
    };
    const Case cases[] = {
        { "mail.example.org:2525", "mail.example.org", "2525" },
        { "mail.example.org", "mail.example.org", "smtp" },
        // A colon with nothing after it keeps the default port.
        { "mail.example.org:", "mail.example.org", "smtp" },
        { "  mail.example.org : 587 ", "mail.example.org", "587" },
        // Only the first colon separates: the rest is a port text that names no port.
        { "mail.example.org:25:26", "mail.example.org", "25:26" },
        // An IPv6 address: in brackets with or without a port, or bare without one.
        { "[::1]:2525", "::1", "2525" },
        { " [2001:db8::25] ", "2001:db8::25", "smtp" },
        { "[::1]:", "::1", "smtp" },
        { "fe80::1", "fe80::1", "smtp" },
        // Something after the bracket that is no port keeps the first colon's reading, which names no host.
        { "[::1]x:25", "[", ":1]x:25" },
    };
    for (const Case& c : cases) {
        const mail::SmtpTarget target = mail::splitSmtpHost(QString::fromUtf8(c.host));
        EXPECT_EQ(target.host, QString::fromUtf8(c.expectedHost)) << c.host;
        EXPECT_EQ(target.port, QString::fromUtf8(c.expectedPort)) << c.host;
    }

    const std::pair<const char*, std::optional<quint16>> ports[] = {
        { "smtp", 25 },
        { "2525", 2525 },
        { "65535", 65535 },
        { "0", std::nullopt },
        { "65536", std::nullopt },
        { "+25", std::nullopt },
        { "25:26", std::nullopt },
        { "submission", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [port, expected] : ports)
        EXPECT_EQ(mail::smtpPortNumber(QString::fromUtf8(port)), expected) << port;
}

TEST(SmtpText, RecipientAddresses)
{
    struct Case
    {
        const char* recipients;
        QStringList expected;
    };
    const Case cases[] = {
        // A comma inside the quoted display name does not separate.
        { "\"Doe, John\" <john@example.org>", { QStringLiteral("john@example.org") } },
        // The empty piece between two commas is skipped.
        { "a@example.org,,b@example.org", { QStringLiteral("a@example.org"), QStringLiteral("b@example.org") } },
        { " Ann <ann@example.org> , bob@example.org ",
            { QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org") } },
        { " , ", {} },
        { "", {} },
        // An unterminated angle bracket still gives what follows it.
        { "Ann <ann@example.org", { QStringLiteral("ann@example.org") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mail::recipientAddresses(QString::fromUtf8(c.recipients)), c.expected) << c.recipients;

    EXPECT_EQ(mail::emailAddress(QStringLiteral("Ann Smith <ann@example.org>")), QStringLiteral("ann@example.org"));
    EXPECT_EQ(mail::emailAddress(QStringLiteral("  ann@example.org  ")), QStringLiteral("ann@example.org"));
}

TEST(SmtpText, CramMd5AnswersTheExampleOfItsDefinition)
{
    const QByteArray challenge = QByteArray::fromBase64("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+");
    ASSERT_EQ(challenge, QByteArray("<1896.697170952@postoffice.reston.mci.net>"));
    EXPECT_EQ(mail::cramMd5Response(QStringLiteral("tim"), QStringLiteral("tanstaaftanstaaf"), challenge),
        QByteArray("dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw"));
}

// Everything the reader gives for bytes fed in pieces of the given size.
QStringList readLines(const QByteArray& bytes, qsizetype piece, SmtpReplyReader::Status* end)
{
    SmtpReplyReader reader;
    QStringList lines;
    QString line;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
        while ((*end = reader.takeLine(&line)) == SmtpReplyReader::Status::Line)
            lines.append(line);
    }
    return lines;
}

TEST(SmtpReplyReader, CutsLinesAtLineFeed)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        { "CR LF", "250 ok\r\n220 next\r\n", { QStringLiteral("250 ok"), QStringLiteral("220 next") } },
        { "bare LF", "250 ok\n", { QStringLiteral("250 ok") } },
        // Only a CR right before the LF belongs to the line end.
        { "CR inside", "250 a\rb\r\r\n", { QStringLiteral("250 a\rb\r") } },
        { "no line end yet", "250 ok", {} },
        { "UTF-8",
            "250 Gr\xc3\xbc\xc3\x9f"
            "e\r\n",
            { QStringLiteral("250 Grüße") } },
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : { qsizetype(1), qsizetype(3), c.bytes.size() }) {
            SmtpReplyReader::Status end {};
            EXPECT_EQ(readLines(c.bytes, piece, &end), c.lines) << c.name << ", pieces of " << piece;
            EXPECT_EQ(end, SmtpReplyReader::Status::NeedMore) << c.name;
        }
    }
}

TEST(SmtpReplyReader, LineBeyondTheLimitBreaksTheStream)
{
    const QByteArray longest = QByteArray(SmtpReplyReader::kMaxLineBytes, 'x');
    SmtpReplyReader::Status end {};
    EXPECT_EQ(readLines("250 a\r\n" + longest + "\r\n", 4096, &end),
        QStringList({ QStringLiteral("250 a"), QString::fromLatin1(longest) }));
    EXPECT_EQ(end, SmtpReplyReader::Status::NeedMore);

    // Without its line end the line is noticed as soon as it passed the limit, and later lines never come.
    EXPECT_EQ(
        readLines("250 a\r\n" + longest + "y" + "\r\n250 b\r\n", 4096, &end), QStringList({ QStringLiteral("250 a") }));
    EXPECT_EQ(end, SmtpReplyReader::Status::Broken);
}

TEST(SmtpReplyReader, ReplyCodesAndEnhancedCodes)
{
    const std::pair<const char*, int> codes[] = {
        { "250 ok", 250 },
        { "250", 250 },
        { "354-", 354 },
        { "25", 0 },
        { "", 0 },
        { "2x0 ok", 0 },
        { "-25 ok", 0 },
        { " 25 ok", 0 },
    };
    for (const auto& [line, code] : codes)
        EXPECT_EQ(SmtpReplyReader::replyCode(QString::fromUtf8(line)), code) << line;
    EXPECT_TRUE(SmtpReplyReader::continues(u"250-SIZE"));
    EXPECT_FALSE(SmtpReplyReader::continues(u"250 SIZE"));
    EXPECT_FALSE(SmtpReplyReader::continues(u"250"));

    using Code = std::array<int, 3>;
    const std::pair<const char*, Code> enhanced[] = {
        { "250 2.1.0 Sender ok", { 2, 1, 0 } },
        { "550 5.7.1", { 5, 7, 1 } },
        { "451 4.123.999 x", { 4, 123, 999 } },
        // What is no number in the second or third part counts as 0.
        { "250 2.x.0 ok", { 2, 0, 0 } },
        { "250 Ok", { 0, 0, 0 } },
        { "250 0.1.0 class 0 is none", { 0, 0, 0 } },
        { "250 22.1.0 class of two digits", { 0, 0, 0 } },
        { "250 2.1000.0 subject too long", { 0, 0, 0 } },
        { "250 2.1. no detail", { 0, 0, 0 } },
        { "250 2.1", { 0, 0, 0 } },
        { "25", { 0, 0, 0 } },
    };
    for (const auto& [line, code] : enhanced)
        EXPECT_EQ(SmtpReplyReader::enhancedCode(QString::fromUtf8(line)), code) << line;
}

} // namespace
