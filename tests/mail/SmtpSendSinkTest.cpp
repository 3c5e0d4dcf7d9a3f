// Sending through a real SMTP server (aiosmtpd): what arrives, and what the server's refusals give.
#include "mail/smtpsend.h"
#include "tests/support/SmtpSink.h"

#include <gtest/gtest.h>

namespace {

using testsupport::SmtpSink;

// Sends messages through a running SMTP server and compares what the sender is told with what the
// server has stored. Each test starts its own sink, so the stored messages are its own, and calls
// send(), which gathers the results of SendMailMessage() in one value. Afterwards messages() shows
// envelope, login and data, or must be empty when the message was refused. The sender has a quoted
// comma in its display name, yet the envelope must hold the bare address.
const QString kFrom = QStringLiteral("\"Smith, Ann\" <ann@example.org>");

// Two header lines, the empty line that ends the header, then the body. One body line makes 60
// bytes on the wire.
QStringList message(int bodyLines = 1)
{
    QStringList lines { QStringLiteral("From: ann@example.org"), QStringLiteral("Subject: test"), QString() };
    for (int i = 0; i < bodyLines; ++i)
        lines.append(QStringLiteral("line %1 of the body").arg(i));
    return lines;
}

// The message as the server should store it: UTF-8 with CRLF after each line, and without doubled
// dots, since the receiving side takes the extra dot off again.
QByteArray wire(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

struct Sent
{
    bool result = false;
    QString text;
    QStringList rejected;
};

// The null pointer stands for the status hook, which these tests do not use. Without user and
// password the message goes out with no login.
Sent send(const SmtpSink& sink, const QString& recipients, const QStringList& lines, const QString& user = {},
    const QString& password = {})
{
    Sent sent;
    sent.result = SendMailMessage(kFrom, recipients, QStringLiteral("localhost:%1").arg(sink.port()),
        mail::SmtpRoute::LocalProxy, lines, user, password, sent.text, nullptr, &sent.rejected);
    return sent;
}

TEST(SmtpSendSink, RefusedRecipientsListedAndMessageKeptByteForByte)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());
    QStringList lines = message();
    // Lines that begin with a dot would end the message or lose a character if the dot were not
    // doubled; the umlauts check the UTF-8 encoding.
    lines << QStringLiteral(".") << QStringLiteral(".starts with a dot") << QStringLiteral("Grüße");

    // The number at the start of an address chooses the sink's answer to that recipient. The comma
    // in "Busy, B." must not split the entry.
    const Sent sent = send(sink,
        QStringLiteral("kim@example.org, 550-nobody@example.org, \"Busy, B.\" <450-busy@example.org>, "
                       "251-away@example.org"),
        lines);

    EXPECT_TRUE(sent.result);
    EXPECT_TRUE(sent.text.startsWith(QLatin1String("250 "))) << qPrintable(sent.text);
    // 251 (forwarded) is neither refused nor counted.
    EXPECT_EQ(sent.rejected,
        QStringList({ QStringLiteral("550-nobody@example.org"), QStringLiteral("450-busy@example.org") }));
    const QList<SmtpSink::Message> messages = sink.messages();
    // Ends the test on a wrong count, as the lines below read the first message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].mailFrom, QStringLiteral("ann@example.org"));
    EXPECT_EQ(messages[0].rcptTos,
        QStringList({ QStringLiteral("kim@example.org"), QStringLiteral("251-away@example.org") }));
    EXPECT_EQ(messages[0].data, wire(lines));
}

TEST(SmtpSendSink, AllRecipientsRefused)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());

    const Sent sent = send(sink, QStringLiteral("550-a@example.org, 550-b@example.org"), message());

    EXPECT_FALSE(sent.result);
    // Both refusals have the same text, so which of them is quoted cannot be seen here; the
    // scripted table tells them apart.
    EXPECT_EQ(sent.text, QStringLiteral("(All recipients rejected.) 550 5.1.1 Mailbox unavailable\r\n"));
    EXPECT_EQ(sent.rejected, QStringList({ QStringLiteral("550-a@example.org"), QStringLiteral("550-b@example.org") }));
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST(SmtpSendSink, LoginWithEachMechanism)
{
    // A password with a blank and a character beyond ASCII, which go as UTF-8.
    const QString password = QStringLiteral("p\u00e4ss word");
    for (const QString& mechanism : { QStringLiteral("CRAM-MD5"), QStringLiteral("LOGIN") }) {
        // A fresh sink offers just the one mechanism, so a failure of CRAM-MD5 cannot be hidden by
        // a fallback to LOGIN.
        SmtpSink sink({ QStringLiteral("tim"), password, { mechanism }, true });
        ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());

        const Sent sent = send(sink, QStringLiteral("kim@example.org"), message(), QStringLiteral("tim"), password);

        EXPECT_TRUE(sent.result) << qPrintable(mechanism) << ": " << qPrintable(sent.text);
        const QList<SmtpSink::Message> messages = sink.messages();
        ASSERT_EQ(messages.size(), 1) << qPrintable(mechanism);
        EXPECT_EQ(messages[0].login, QStringLiteral("tim")) << qPrintable(mechanism);
    }
}

// A refused password does not make the client's login fail, so the sending goes on until the
// server answers 530, authentication required. That is why the text does not begin with 535.
TEST(SmtpSendSink, RefusedLoginEndsAtTheSender)
{
    SmtpSink sink({ QStringLiteral("tim"), QStringLiteral("right"),
        { QStringLiteral("CRAM-MD5"), QStringLiteral("LOGIN") }, true });
    ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());

    const Sent sent
        = send(sink, QStringLiteral("kim@example.org"), message(), QStringLiteral("tim"), QStringLiteral("wrong"));

    EXPECT_FALSE(sent.result);
    EXPECT_TRUE(sent.text.startsWith(QLatin1String("530 "))) << qPrintable(sent.text);
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST(SmtpSendSink, MessageOverTheLimit)
{
    SmtpSink::Options options;
    options.sizeLimit = 500;
    SmtpSink sink(options);
    ASSERT_TRUE(sink.start()) << qPrintable(sink.errorString());

    // Forty body lines make 870 bytes with the header, well over the limit of 500, while the
    // default message of 60 bytes would pass.
    const Sent sent = send(sink, QStringLiteral("kim@example.org"), message(40));

    EXPECT_FALSE(sent.result);
    EXPECT_TRUE(sent.text.startsWith(QLatin1String("552 "))) << qPrintable(sent.text);
    EXPECT_TRUE(sink.messages().isEmpty());
}

} // namespace
