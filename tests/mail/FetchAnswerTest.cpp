/*
 * Feeds hand-written IMAP FETCH answers to TLxIMAPIdentity::ParseFetchResponse and checks the
 * error text it returns together with the messages it leaves in the list, with no connection
 * involved. Small builders nest to form an answer: literal makes the length-prefixed bytes, usual
 * puts them into a full set of items, and fetch wraps the items as the answer for one sequence
 * number. An error does not empty the list, so messages read before it are part of the expected
 * result.
 */
#include "mail/LxIMAPIdentity.h"
#include "mail/LxMessage.h"
#include "mail/LxMessageList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An IMAP literal gives its length in bytes first, so its content may hold line breaks, quotes and
// parentheses. kHeader has 47 bytes and becomes "{47}", CR LF and those bytes.
QByteArray literal(const QByteArray& bytes)
{
    return '{' + QByteArray::number(bytes.size()) + "}\r\n" + bytes;
}

const QByteArray kHeader = "From: Ann <ann@example.org>\r\nSubject: Hello\r\n\r\n";

// "* n FETCH (items)" with the usual items, each of which a case may replace or drop.
QByteArray fetch(int sequence, const QByteArray& items)
{
    return "* " + QByteArray::number(sequence) + " FETCH (" + items + ")\r\n";
}

// Takes the flags without their parentheses. The size of 120 has no link to the 47 bytes of the
// header; a case below gives 9 and is accepted as well.
QByteArray usual(int uid, const QByteArray& flags = "\\Seen")
{
    return "FLAGS (" + flags + ") UID " + QByteArray::number(uid) + " RFC822.SIZE 120 RFC822.HEADER "
        + literal(kHeader);
}

// An empty error stands for success. uids lists what must be in the list afterwards, in that
// order, also when an error is expected.
struct Case
{
    const char* why;
    QByteArray answer;
    QString error;
    std::vector<quint32> uids;
};

// The answers of one batch of messages 1 and 2.
TEST(FetchAnswerTest, BatchAnswers)
{
    const QByteArray ok = "7 OK Fetch completed.\r\n";
    // The error numbers fall as reading gets further through flags, UID, size and header: 9, 7, 5
    // and 3 for a missing item, 8, 6, 4 and 2 for one that can't be read. 10 means that a
    // requested message did not come. 99999999999 is above 4294967295, the largest 32-bit number.
    // In the second case message 2 comes first, yet the list is 10, 11: it follows the sequence
    // numbers.
    const std::vector<Case> cases = {
        { "the answer as asked", fetch(1, usual(10)) + fetch(2, usual(11)) + ok, {}, { 10, 11 } },
        { "items in another order, one message over two answers, lines nobody asked for",
            "* 3 EXISTS\r\n* 1 RECENT\r\n"
                + fetch(2, "RFC822.HEADER " + literal(kHeader) + " UID 11 MODSEQ (4) RFC822.SIZE 9")
                + fetch(1, "UID 10 RFC822.SIZE 120 RFC822.HEADER " + literal(kHeader)) + fetch(1, "FLAGS ()")
                + fetch(9, "FLAGS (\\Seen)") + fetch(2, "FLAGS (\\Answered)") + ok,
            {}, { 10, 11 } },
        { "a message marked deleted is left out", fetch(1, usual(10, "\\Seen \\Deleted")) + fetch(2, usual(11)) + ok,
            {}, { 11 } },
        { "a header that is a quoted string or NIL",
            fetch(1, "FLAGS () UID 10 RFC822.SIZE 1 RFC822.HEADER \"Subject: x\"")
                + fetch(2, "FLAGS () UID 11 RFC822.SIZE 1 RFC822.HEADER NIL") + ok,
            {}, { 10, 11 } },
        { "no flags: the messages before stay",
            fetch(1, usual(10)) + fetch(2, "UID 11 RFC822.SIZE 1 RFC822.HEADER NIL"), QStringLiteral("Fetch error 9"),
            { 10 } },
        { "flags that are no list", fetch(1, "FLAGS \\Seen UID 10 RFC822.SIZE 1 RFC822.HEADER NIL"),
            QStringLiteral("Fetch error 8"), {} },
        { "no UID", fetch(1, "FLAGS () RFC822.SIZE 1 RFC822.HEADER NIL"), QStringLiteral("Fetch error 7"), {} },
        { "a UID that is no number", fetch(1, "FLAGS () UID x1 RFC822.SIZE 1 RFC822.HEADER NIL"),
            QStringLiteral("Fetch error 6"), {} },
        { "a UID beyond IMAP's numbers", fetch(1, "FLAGS () UID 99999999999 RFC822.SIZE 1 RFC822.HEADER NIL"),
            QStringLiteral("Fetch error 6"), {} },
        { "no size", fetch(1, "FLAGS () UID 10 RFC822.HEADER NIL"), QStringLiteral("Fetch error 5"), {} },
        { "a size that is no number", fetch(1, "FLAGS () UID 10 RFC822.SIZE 12k RFC822.HEADER NIL"),
            QStringLiteral("Fetch error 4"), {} },
        { "no header", fetch(1, "FLAGS () UID 10 RFC822.SIZE 1"), QStringLiteral("Fetch error 3"), {} },
        { "a header that is an atom", fetch(1, "FLAGS () UID 10 RFC822.SIZE 1 RFC822.HEADER oops"),
            QStringLiteral("Fetch error 2"), {} },
        { "a header literal cut short", "* 1 FETCH (FLAGS () UID 10 RFC822.SIZE 1 RFC822.HEADER {500}\r\nFrom: a",
            QStringLiteral("Fetch error 2"), {} },
        { "the answer names another message", fetch(7, usual(10)) + ok, QStringLiteral("Fetch error 10"), {} },
        { "the second message missing", fetch(1, usual(10)) + ok, QStringLiteral("Fetch error 10"), { 10 } },
        { "an answer broken before the second", fetch(1, usual(10)) + "* 2 FETCH (FLAGS (\\Seen) UID",
            QStringLiteral("Fetch error 6"), { 10 } },
        { "an empty answer", QByteArray(), QStringLiteral("Fetch error 10"), {} },
    };
    for (const Case& c : cases) {
        TLxMessageList list;
        const QString error = TLxIMAPIdentity::ParseFetchResponse(c.answer, 1, 2, list);
        EXPECT_EQ(error, c.error) << c.why;
        std::vector<quint32> uids;
        for (int i = 0; i < list.Count(); ++i)
            uids.push_back(list.Items(i)->UID);
        EXPECT_EQ(uids, c.uids) << c.why;
    }
}

// What a message is made of: flags with the server's keywords, size, the decoded header.
TEST(FetchAnswerTest, MessageFromTheAnswer)
{
    TLxMessageList list;
    // One message, so the range is 4 to 4. There is no tagged closing line, and the answer still
    // counts as complete.
    const QByteArray answer = fetch(4,
        "FLAGS (\\Seen \\Recent $Forwarded) UID 77 RFC822.SIZE 4242 RFC822.HEADER "
            + literal("Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nFrom: Ann <ann@example.org>\r\n\r\n"));
    ASSERT_EQ(TLxIMAPIdentity::ParseFetchResponse(answer, 4, 4, list), QString());
    ASSERT_EQ(list.Count(), 1);
    const TLxMessage& message = *list.Items(0);
    EXPECT_EQ(message.UID, 77u);
    EXPECT_EQ(message.Size, 4242u);
    // The keyword has no bit here; it is found in FlagText.
    EXPECT_EQ(message.Flags(), mfSeen | mfRecent);
    EXPECT_TRUE(message.FlagText().contains(QLatin1String("$Forwarded"))) << qPrintable(message.FlagText());
    // In the encoded word C3 BC is "ü" and C3 9F is "ß" in UTF-8.
    EXPECT_EQ(message.subject(), QStringLiteral("Grüße"));
    EXPECT_EQ(message.Owner(), &list);
}

// Any prefix of an answer is read without harm and ends in a clear text or in the messages it holds.
TEST(FetchAnswerTest, EveryCutOfAnAnswer)
{
    const QByteArray answer
        = "* 2 EXISTS\r\n" + fetch(1, usual(10)) + fetch(2, usual(11, "\\Seen $Label1")) + "5 OK\r\n";
    // Runs from the empty answer to the whole one, so cuts also fall inside a literal, where fewer
    // bytes follow than announced. Without an error both messages must be there: a cut that loses
    // the second one may not pass as success.
    for (qsizetype cut = 0; cut <= answer.size(); ++cut) {
        TLxMessageList list;
        const QString error = TLxIMAPIdentity::ParseFetchResponse(answer.left(cut), 1, 2, list);
        EXPECT_TRUE(error.startsWith(QLatin1String("Fetch error ")) || (error.isEmpty() && list.Count() == 2))
            << cut << ": " << qPrintable(error);
    }
}

} // namespace
