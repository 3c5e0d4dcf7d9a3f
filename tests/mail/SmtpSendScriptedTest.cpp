// The SMTP client against a scripted server: the exact bytes of each exchange.
#include "mail/smtpsend.h"
#include "tests/support/ScriptedLineServer.h"
#include "tests/support/TestPrinters.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

using testsupport::ScriptedLineServer;

// Checks the SMTP client against a fake server that follows a written exchange. A script is a list
// of steps, put together from small pieces with +, and play() hands it to the server, which must
// be started before a test reads its port. One table drives Login() on a TSMTPSend and compares
// its public state afterwards; the other drives SendMailMessage() and compares result, text,
// refused recipients and byte counts. In both, finish() must then return an empty list. The
// expected bytes are built from the same inputs the client gets, so a changed input has to be
// changed on both sides.
struct Step
{
    // True for bytes the server sends, false for bytes it expects from the client; play() and
    // bytesFrom() both choose by it.
    bool fromServer;
    QByteArray bytes;
};
using Script = std::vector<Step>;

Step server(const QByteArray& bytes)
{
    return { true, bytes };
}

Step client(const QByteArray& bytes)
{
    return { false, bytes };
}

// Takes the first script by value and appends to that copy, so shared pieces such as kQuit stay
// unchanged when they are chained into several rows.
Script operator+(Script first, const Script& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Adds up the bytes of one side of the script, line ends included, as the expected value for the
// byte counts that the status hook reports.
qint64 bytesFrom(const Script& script, bool fromServer)
{
    qint64 total = 0;
    for (const Step& step : script)
        total += step.fromServer == fromServer ? step.bytes.size() : 0;
    return total;
}

// Plays the script on one connection, after which the client must close it.
void play(ScriptedLineServer& scripted, const Script& script)
{
    // The whole exchange is laid out first and start() comes last; the tests ask for port() after
    // this function has returned.
    scripted.accept();
    for (const Step& step : script) {
        if (step.fromServer)
            scripted.send(step.bytes);
        else
            scripted.expect(step.bytes);
    }
    scripted.expectClose();
    scripted.start();
}

const QByteArray kGreeting = "220 smtp.test ESMTP\r\n";
// In CRAM-MD5 the response depends on the challenge, the user name and the password. This pair
// therefore holds only together with the default user and password of LoginCase: change one of
// them and the response must be worked out again.
const QByteArray kRfcChallenge = "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n";
const QByteArray kRfcResponse = "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw\r\n";

// A wait far above what a reply on loopback takes, for every row but the time-out's.
constexpr int kTimeoutMs = 10000;

// One row of the login table: the script, the login's settings and the state expected after
// Login(). Rows are filled by position, so a new field belongs at the end with a default, or the
// existing rows shift.
struct LoginCase : NamedCase
{
    Script script;
    // What Login() returns. It does not say that the server took the password: a refused AUTH
    // LOGIN (535) still gives true, with authDone false.
    bool loggedIn;
    // Stays true when the greeting is refused and EHLO is never sent; it is false once EHLO was
    // refused or got no reply.
    bool esmtp;
    bool authDone;
    bool esmtpSize;
    // The number after SIZE, 0 if there is none: "SIZE 10240000" gives 10240000, while a bare
    // "SIZE" gives 0 with esmtpSize still true.
    qint64 maxSize;
    // The lines of the EHLO reply after the first, without code and separator: "250-AUTH LOGIN"
    // becomes "AUTH LOGIN". Empty after a fallback to HELO.
    QStringList capabilities;
    int code;
    // The lines of the last reply without their line ends, whereas errorText keeps them. It must
    // hold at least one entry, because the test calls last() on it; the time-out row therefore has
    // one empty string.
    QStringList lastReply;
    // Rows that want no login set both name and password to empty strings. The HELO row keeps
    // these defaults and still sends no AUTH, as no capability was offered.
    QString user = QStringLiteral("tim");
    QString password = QStringLiteral("tanstaaftanstaaf");
    bool autoTls = false;
    int timeoutMs = kTimeoutMs;
    // ErrorText() after the login: why it failed.
    QString errorText {};
};

// Sets the last field on a copy of the row, so that a failing row need not spell out user,
// password, TLS and time-out just to reach it by position.
LoginCase failingWith(LoginCase row, const QString& errorText)
{
    row.errorText = errorText;
    return row;
}

// The opening shared by most login rows, up to the reply to EHLO. The name client.test must equal
// the SystemName the test sets.
Script ehloAnswered(const QByteArray& reply)
{
    return { server(kGreeting), client("EHLO client.test\r\n"), server(reply) };
}

// The table covers the choice of login mechanism, the fallback to HELO, replies of several lines,
// TLS and the time-out. CRAM-MD5 is tried first even where the server lists LOGIN before it; after
// a 535 to it the client goes on with AUTH LOGIN on the same connection.
std::vector<LoginCase> loginCases()
{
    // AUTH LOGIN sends name and password as one base64 line each. Both lines belong to the
    // defaults in LoginCase and must change with them.
    const QByteArray user = "dGlt\r\n";
    const QByteArray password = QByteArray("tanstaaftanstaaf").toBase64() + "\r\n";
    std::vector<LoginCase> cases = {
        { "CramMd5BeforeLogin",
            ehloAnswered("250-smtp.test\r\n250-AUTH LOGIN CRAM-MD5\r\n250 SIZE\r\n")
                + Script { client("AUTH CRAM-MD5\r\n"), server(kRfcChallenge), client(kRfcResponse),
                    server("235 2.7.0 Authentication successful\r\n") },
            true, true, true, true, 0, { QStringLiteral("AUTH LOGIN CRAM-MD5"), QStringLiteral("SIZE") }, 235,
            { QStringLiteral("235 2.7.0 Authentication successful") } },
        { "LoginAfterCramMd5Failed",
            ehloAnswered("250-smtp.test\r\n250 AUTH CRAM-MD5 LOGIN\r\n")
                + Script { client("AUTH CRAM-MD5\r\n"), server(kRfcChallenge), client(kRfcResponse),
                    server("535 5.7.8 no\r\n"), client("AUTH LOGIN\r\n"), server("334 VXNlcm5hbWU6\r\n"), client(user),
                    server("334 UGFzc3dvcmQ6\r\n"), client(password), server("235 2.7.0 ok\r\n") },
            true, true, true, false, 0, { QStringLiteral("AUTH CRAM-MD5 LOGIN") }, 235,
            { QStringLiteral("235 2.7.0 ok") } },
        // The older form of the capability; a refused login still leaves the client logged in.
        { "RefusedLoginIsNoFailedLogin",
            ehloAnswered("250-smtp.test\r\n250 AUTH=LOGIN\r\n")
                + Script { client("AUTH LOGIN\r\n"), server("334 VXNlcm5hbWU6\r\n"), client(user),
                    server("334 UGFzc3dvcmQ6\r\n"), client(password), server("535 5.7.8 invalid\r\n") },
            true, true, false, false, 0, { QStringLiteral("AUTH=LOGIN") }, 535,
            { QStringLiteral("535 5.7.8 invalid") } },
        { "SizeWithLimitAndNoLoginWithoutUser",
            ehloAnswered("250-smtp.test\r\n250-AUTH LOGIN\r\n250-SIZE 10240000\r\n250 HELP\r\n"), true, true, false,
            true, 10240000, { QStringLiteral("AUTH LOGIN"), QStringLiteral("SIZE 10240000"), QStringLiteral("HELP") },
            250,
            { QStringLiteral("250-smtp.test"), QStringLiteral("250-AUTH LOGIN"), QStringLiteral("250-SIZE 10240000"),
                QStringLiteral("250 HELP") },
            QString(), QString() },
        { "HeloWhenEhloIsUnknown",
            ehloAnswered("502 5.5.1 unknown\r\n")
                + Script { client("HELO client.test\r\n"), server("250 smtp.test\r\n") },
            true, false, false, false, 0, {}, 250, { QStringLiteral("250 smtp.test") } },
        failingWith({ "NeitherEhloNorHelo",
                        ehloAnswered("500 what\r\n") + Script { client("HELO client.test\r\n"), server("501 no\r\n") },
                        false, false, false, false, 0, {}, 501, { QStringLiteral("501 no") } },
            QStringLiteral("501 no\r\n")),
        failingWith({ "GreetingRefused", { server("554 5.3.2 busy\r\n") }, false, true, false, false, 0, {}, 554,
                        { QStringLiteral("554 5.3.2 busy") } },
            QStringLiteral("554 5.3.2 busy\r\n")),
        // Each reply is read to its last line; the code comes from the first.
        { "MultiLineReplies",
            Script { server("220-smtp.test\r\n220-more\r\n220 last\r\n"), client("EHLO client.test\r\n"),
                server("250-smtp.test\r\n251 odd last line\r\n") },
            true, true, false, false, 0, { QStringLiteral("odd last line") }, 250,
            { QStringLiteral("250-smtp.test"), QStringLiteral("251 odd last line") }, QString(), QString() },
        // Through the local proxy (AutoTLS clear) STARTTLS is not used.
        { "StartTlsOfferedIsIgnored", ehloAnswered("250-smtp.test\r\n250 STARTTLS\r\n"), true, true, false, false, 0,
            { QStringLiteral("STARTTLS") }, 250, { QStringLiteral("250-smtp.test"), QStringLiteral("250 STARTTLS") },
            QString(), QString() },
    };
    // Asked for TLS, a server that offers it and then refuses it gets nothing more in clear.
    LoginCase refused { "StartTlsRefusedEndsTheLogin",
        ehloAnswered("250-smtp.test\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n")
            + Script { client("STARTTLS\r\n"), server("454 4.7.0 TLS not available\r\n") },
        false, true, false, false, 0, { QStringLiteral("AUTH LOGIN"), QStringLiteral("STARTTLS") }, 454,
        { QStringLiteral("454 4.7.0 TLS not available") } };
    // This flag is what makes the client send STARTTLS; with it clear, the same offer is passed
    // over in StartTlsOfferedIsIgnored. The script ends after the 454, so an AUTH LOGIN sent now
    // would not match it.
    refused.autoTls = true;
    cases.push_back(failingWith(refused, QStringLiteral("454 4.7.0 TLS not available\r\n")));
    // Asked for TLS, a server without it never gets the login: nothing is sent after EHLO.
    LoginCase clear { "LoginNeverSentInClear", ehloAnswered("250-smtp.test\r\n250 AUTH LOGIN CRAM-MD5\r\n"), false,
        true, false, false, 0, { QStringLiteral("AUTH LOGIN CRAM-MD5") }, 250,
        { QStringLiteral("250-smtp.test"), QStringLiteral("250 AUTH LOGIN CRAM-MD5") } };
    clear.autoTls = true;
    // No reply of the server holds the reason here: the last one is still the 250 to EHLO. The
    // text is the client's own and names the target host, so it depends on the TargetHost set in
    // the test.
    cases.push_back(failingWith(clear,
        QStringLiteral("The server 127.0.0.1 offers no encryption (STARTTLS): the login was not sent in clear.")));
    // Without a login to protect, a server without TLS is spoken to in clear.
    LoginCase plain { "NoLoginGoesOnInClear", ehloAnswered("250-smtp.test\r\n250 SIZE 100\r\n"), true, true, false,
        true, 100, { QStringLiteral("SIZE 100") }, 250,
        { QStringLiteral("250-smtp.test"), QStringLiteral("250 SIZE 100") }, QString(), QString() };
    // Differs from the row before in its empty name and password: with the flag set and no
    // STARTTLS offered, Login() still succeeds.
    plain.autoTls = true;
    cases.push_back(plain);
    // No reply within the time-out: an empty line with code 0, and the connection is closed, so that the late
    // reply is never taken for HELO's.
    LoginCase silent { "TimeOutGivesEmptyLineAndCloses", { server(kGreeting), client("EHLO client.test\r\n") }, false,
        false, false, false, 0, {}, 0, { QString() } };
    // Short, because this row really waits that long; the number comes back in the expected error
    // text. A 502 to EHLO leads to HELO, but silence ends the login.
    silent.timeoutMs = 300;
    cases.push_back(failingWith(silent, QStringLiteral("Timeout: no reply within 300 ms.")));
    return cases;
}

class SmtpLoginScripted : public ::testing::TestWithParam<LoginCase>
{
};

TEST_P(SmtpLoginScripted, Exchange)
{
    const LoginCase& c = GetParam();
    ScriptedLineServer scripted;
    // Must come before port() is read below, since play() is what starts the server.
    play(scripted, c.script);
    {
        // The client lives in a block of its own and is gone before finish() is called. Nothing
        // here logs out, so the close that play() expects has to come by the end of this block.
        TSMTPSend smtp;
        smtp.TargetHost = QStringLiteral("127.0.0.1");
        smtp.TargetPort = QString::number(scripted.port());
        smtp.SystemName = QStringLiteral("client.test");
        smtp.Timeout = c.timeoutMs;
        smtp.UserName = c.user;
        smtp.Password = c.password;
        smtp.AutoTLS = c.autoTls;

        EXPECT_EQ(smtp.Login(), c.loggedIn);
        EXPECT_EQ(smtp.ESMTP, c.esmtp);
        EXPECT_EQ(smtp.AuthDone, c.authDone);
        EXPECT_EQ(smtp.ESMTPSize, c.esmtpSize);
        EXPECT_EQ(smtp.MaxSize, c.maxSize);
        EXPECT_EQ(smtp.ESMTPcap, c.capabilities);
        EXPECT_EQ(smtp.ResultCode, c.code);
        EXPECT_EQ(smtp.FullResult, c.lastReply);
        // FullResult holds all lines of the reply, ResultString the last one: for the reply with
        // "251 odd last line" it is that line, though ResultCode is 250 from the first.
        EXPECT_EQ(smtp.ResultString, c.lastReply.last());
        EXPECT_EQ(smtp.ErrorText(), c.errorText);
    }
    EXPECT_EQ(scripted.finish(), QStringList());
}

// The row's name becomes part of the test's name, so it must be unique in the table and consist of
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Table, SmtpLoginScripted, ::testing::ValuesIn(loginCases()),
    [](const ::testing::TestParamInfo<LoginCase>& row) { return std::string(row.param.name); });

// The two lines of the refusal carry different enhanced codes, 5.1.8 and 4.4.4, so the test can
// tell which of them the client took.
TEST(SmtpScripted, EnhancedCodeOfTheLastReply)
{
    ScriptedLineServer scripted;
    play(scripted,
        ehloAnswered("250 smtp.test\r\n")
            + Script { client("MAIL FROM:<a@example.org>\r\n"), server("553-5.1.8 bad sender\r\n553 4.4.4 x\r\n") });
    {
        TSMTPSend smtp;
        smtp.TargetHost = QStringLiteral("localhost");
        smtp.TargetPort = QString::number(scripted.port());
        smtp.SystemName = QStringLiteral("client.test");
        ASSERT_TRUE(smtp.Login());
        // The size of 100 does not show up in the scripted MAIL FROM, because the reply to EHLO
        // offered no SIZE.
        EXPECT_FALSE(smtp.MailFrom(QStringLiteral("a@example.org"), 100));
        // From the first line of the reply.
        EXPECT_EQ((std::array { smtp.EnhCode1, smtp.EnhCode2, smtp.EnhCode3 }), (std::array { 5, 1, 8 }));
    }
    EXPECT_EQ(scripted.finish(), QStringList());
}

// One row of the sending table: the recipients as a user would type them, the message's lines, the
// exchange and what SendMailMessage() gives back.
struct SendCase : NamedCase
{
    QString recipients;
    QStringList lines;
    Script script;
    bool sent;
    // The reply that decided the outcome, line ends included: the one to the message if it was
    // sent, otherwise the one that stopped it. The later 221 to QUIT does not replace it.
    QString resultText;
    QStringList rejected;
};

// SendMailMessage() takes no system name, and the client greets with the machine's host name, so
// the expected line is worked out at run time instead of being fixed as client.test.
QByteArray ehloLine()
{
    return "EHLO " + QSysInfo::machineHostName().toUtf8() + "\r\n";
}

Script sessionOpened(const QByteArray& ehloReply)
{
    return { server(kGreeting), client(ehloLine()), server(ehloReply) };
}

const Script kQuit { client("QUIT\r\n"), server("221 2.0.0 bye\r\n") };

// The size counts the lines as handed over, in UTF-8 with two bytes for each entry's line end,
// before dots are doubled or inner breaks rewritten. The single line "Subject: one" gives 12 + 2,
// thus SIZE=14.
QByteArray mailFrom(const QStringList& lines, bool withSize)
{
    qint64 size = 0;
    for (const QString& line : lines)
        size += line.toUtf8().size() + 2;
    return "MAIL FROM:<ann@example.org>" + (withSize ? " SIZE=" + QByteArray::number(size) : QByteArray()) + "\r\n";
}

Script accepted(const QByteArray& address)
{
    return { client("RCPT TO:<" + address + ">\r\n"), server("250 2.1.5 ok\r\n") };
}

// The rows run from refused recipients to a refused greeting. Once the session is open, QUIT
// follows even if sender, recipients or DATA were refused. The empty piece between two commas is
// skipped and not reported as refused.
std::vector<SendCase> sendCases()
{
    QStringList longLines;
    QByteArray longData;
    // Forty lines of 100 letters and a line end make 4080 bytes. The letter changes from line to
    // line, a to z and then a to n, so a lost or swapped part of a long message shows up.
    for (int i = 0; i < 40; ++i) {
        longLines.append(QString(100, QChar(u'a' + i % 26)));
        longData += QByteArray(100, char('a' + i % 26)) + "\r\n";
    }
    // The last of the short entries holds a lone LF, a CRLF and a lone CR, each of which must
    // arrive as CRLF, with the dot between them doubled. The announced size is 15 + 2 + 3 + 9 + 10
    // + 4080 = 4119, while these lines take 4124 bytes on the wire.
    const QStringList stuffed = QStringList { QStringLiteral("Subject: dots"), QString(), QStringLiteral("."),
        QStringLiteral(".hidden"), QStringLiteral("a\n.\r\nb\rc") }
        + longLines;
    const QStringList one { QStringLiteral("Subject: one") };
    // The final dot line is expected together with the text; it ends the message and is not part
    // of the lines handed over.
    const Script sendOne { client("DATA\r\n"), server("354 go ahead\r\n"), client("Subject: one\r\n.\r\n"),
        server("250 2.0.0 queued\r\n") };

    return {
        // Every recipient is offered; the message goes to those accepted. Lines that begin with a dot get one
        // more; a line break inside an entry starts a line of its own; a long message goes in several writes.
        { "SecondOfThreeRefused", QStringLiteral("a@example.org, Bee <b@example.org>, c@example.org"), stuffed,
            sessionOpened("250-smtp.test\r\n250 SIZE 100000\r\n")
                + Script { client(mailFrom(stuffed, true)), server("250 2.1.0 ok\r\n") } + accepted("a@example.org")
                + Script { client("RCPT TO:<b@example.org>\r\n"), server("550 5.1.1 unknown\r\n") }
                + accepted("c@example.org")
                + Script { client("DATA\r\n"), server("354 go ahead\r\n"),
                    client("Subject: dots\r\n\r\n..\r\n..hidden\r\na\r\n..\r\nb\r\nc\r\n" + longData + ".\r\n"),
                    server("250 2.0.0 queued as 1\r\n") }
                + kQuit,
            true, QStringLiteral("250 2.0.0 queued as 1\r\n"), { QStringLiteral("b@example.org") } },
        { "AllRefusedSendsNoData", QStringLiteral("a@example.org, b@example.org"), one,
            sessionOpened("250 smtp.test\r\n")
                + Script { client(mailFrom(one, false)), server("250 ok\r\n"), client("RCPT TO:<a@example.org>\r\n"),
                    server("550 5.1.1 unknown\r\n"), client("RCPT TO:<b@example.org>\r\n"),
                    server("550 5.1.1 no such user\r\n") }
                + kQuit,
            false, QStringLiteral("(All recipients rejected.) 550 5.1.1 no such user\r\n"),
            { QStringLiteral("a@example.org"), QStringLiteral("b@example.org") } },
        { "QuotedCommaAndEmptyPiece", QStringLiteral("\"Doe, John\" <john@example.org>,, kim@example.org"), one,
            sessionOpened("250 smtp.test\r\n") + Script { client(mailFrom(one, false)), server("250 ok\r\n") }
                + accepted("john@example.org") + accepted("kim@example.org") + sendOne + kQuit,
            true, QStringLiteral("250 2.0.0 queued\r\n"), {} },
        { "HeloOnlyServerGetsNoSize", QStringLiteral("kim@example.org"), one,
            sessionOpened("500 5.5.2 what\r\n")
                + Script { client("HELO " + QSysInfo::machineHostName().toUtf8() + "\r\n"), server("250 ok\r\n"),
                    client(mailFrom(one, false)), server("250 ok\r\n") }
                + accepted("kim@example.org") + sendOne + kQuit,
            true, QStringLiteral("250 2.0.0 queued\r\n"), {} },
        { "SizeWithoutNumber", QStringLiteral("kim@example.org"), one,
            sessionOpened("250-smtp.test\r\n250 SIZE\r\n")
                + Script { client(mailFrom(one, true)), server("250 ok\r\n") } + accepted("kim@example.org") + sendOne
                + kQuit,
            true, QStringLiteral("250 2.0.0 queued\r\n"), {} },
        { "SenderRefused", QStringLiteral("kim@example.org"), one,
            sessionOpened("250 smtp.test\r\n")
                + Script { client(mailFrom(one, false)), server("553-5.1.8 bad sender\r\n553 5.1.8 refused\r\n") }
                + kQuit,
            false, QStringLiteral("553-5.1.8 bad sender\r\n553 5.1.8 refused\r\n"), {} },
        { "DataRefused", QStringLiteral("kim@example.org"), one,
            sessionOpened("250 smtp.test\r\n") + Script { client(mailFrom(one, false)), server("250 ok\r\n") }
                + accepted("kim@example.org")
                + Script { client("DATA\r\n"), server("554 5.5.1 no valid recipients\r\n") } + kQuit,
            false, QStringLiteral("554 5.5.1 no valid recipients\r\n"), {} },
        // A line break in an address would send a command of the address's own: it is never sent.
        { "LineBreakInAddressNotSent", QStringLiteral("kim@example.org, x@example.org\r\nRSET"), one,
            sessionOpened("250 smtp.test\r\n") + Script { client(mailFrom(one, false)), server("250 ok\r\n") }
                + accepted("kim@example.org") + sendOne + kQuit,
            true, QStringLiteral("250 2.0.0 queued\r\n"), { QStringLiteral("x@example.org\r\nRSET") } },
        // A failed login gives its reason and sends no QUIT.
        { "GreetingRefusedGivesItsReply", QStringLiteral("kim@example.org"), one, { server("421 4.3.2 closing\r\n") },
            false, QStringLiteral("421 4.3.2 closing\r\n"), {} },
    };
}

class SmtpSendScripted : public ::testing::TestWithParam<SendCase>
{
};

TEST_P(SmtpSendScripted, Exchange)
{
    const SendCase& c = GetParam();
    ScriptedLineServer scripted;
    play(scripted, c.script);

    // Starts with a text that no row expects, so a call that leaves it alone fails the comparison.
    QString resultText = QStringLiteral("untouched");
    QStringList rejected;
    qint64 read = 0;
    qint64 written = 0;
    // Reports of HR_ReadCount go to read and those of any other reason to written. A value that is
    // no number adds 0, because toLongLong() gives 0 for it.
    const THookSocketStatus onStatus = [&](mail::SmtpSocket&, THookSocketReason reason, const QString& value) {
        (reason == HR_ReadCount ? read : written) += value.toLongLong();
    };
    // The empty user and password mean that no AUTH is expected in any row. The target is given as
    // host:port in one string.
    EXPECT_EQ(SendMailMessage(QStringLiteral("Ann Smith <ann@example.org>"), c.recipients,
                  QStringLiteral("127.0.0.1:") + QString::number(scripted.port()), mail::SmtpRoute::LocalProxy, c.lines,
                  QString(), QString(), resultText, onStatus, &rejected),
        c.sent);
    EXPECT_EQ(resultText, c.resultText);
    EXPECT_EQ(rejected, c.rejected);
    // The reported counts must match the script to the byte. With the greeting refused by "421
    // 4.3.2 closing" that is 19 bytes read and none written.
    EXPECT_EQ(read, bytesFrom(c.script, true));
    EXPECT_EQ(written, bytesFrom(c.script, false));
    EXPECT_EQ(scripted.finish(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, SmtpSendScripted, ::testing::ValuesIn(sendCases()),
    [](const ::testing::TestParamInfo<SendCase>& row) { return std::string(row.param.name); });

} // namespace
