/*
 * Checks MimeMessage in both directions: bytes are parsed into header fields and parts, and
 * composed messages are written with lines() and parsed again. The helpers row() and table() turn
 * the parts of a message into plain strings, so a whole part tree is compared in one step and a
 * failure prints it readably. The header cases hold one set of expectations against both parse()
 * and parseHeaders(), which must agree on the fields. The error cases feed in empty, cut-off and
 * NUL-bearing bytes and read from several threads. Each test builds its own messages, so the order
 * of the tests does not matter.
 */
#include "platform/mime/MimeMessage.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using platform::mime::MimeMessage;
using platform::mime::MimePart;
using platform::mime::MimePrimary;

namespace {

// Joins the name to a directory that the build passes in as a string literal macro. A file that
// does not open is recorded as a failure but does not stop the test: the caller then gets an empty
// array, which parse() rejects.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(MIME_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Converts to std::string so that the lists compare directly with expectations written as plain
// literals. The order is kept, so the order of the recipients is part of what is compared.
std::vector<std::string> strings(const QStringList& list)
{
    std::vector<std::string> result;
    for (const QString& text : list)
        result.push_back(text.toStdString());
    return result;
}

// Writes CR and LF as the two characters of their escapes, so that a row stays on one line and a
// wrong line end shows up in a failure. Other characters, backslashes among them, are left alone.
// The text is taken by value because replace() changes it in place.
std::string visible(QString text)
{
    text.replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return text.toStdString();
}

// One row of the part table: what the mail windows take from a part.
std::string row(const MimePart& part)
{
    // Indexed by the numeric value of MimePrimary, so the names must stand in the order of the
    // enumerators. Reordering the enum without this table would label the rows wrongly, and a new
    // enumerator at its end would read past the array.
    static const char* const kinds[] = { "text", "multipart", "message", "binary" };
    std::string text = kinds[int(part.primary())] + std::string(" ") + part.mimeType().toStdString();
    // Empty values leave no trace in the row, so a row without "name=" says only that fileName()
    // was empty. It cannot tell a missing field from one that is present and empty.
    const auto field = [&text](const char* name, const QString& value) {
        if (!value.isEmpty())
            text += std::string(" ") + name + "=" + visible(value);
    };
    field("disposition", part.disposition());
    field("name", part.fileName());
    field("description", part.description());
    field("cid", part.contentId());
    switch (part.primary()) {
    case MimePrimary::Text:
        field("text", part.text());
        break;
    case MimePrimary::Binary:
        text += " bytes=" + std::to_string(part.bytes().size());
        break;
    case MimePrimary::Message: {
        // An attached message should hold exactly one part, whose type is shown. With any other
        // number the count is shown instead, so a fault would read "holds=0" rather than fail on
        // first() of an empty list.
        const QList<MimePart> sub = part.subParts();
        text += " holds=" + (sub.size() == 1 ? sub.first().mimeType().toStdString() : std::to_string(sub.size()));
        const QByteArray bytes = part.bytes();
        // Takes the first line including its LF. If there is no LF, indexOf() gives -1, left(0) is
        // empty and the row ends in "starts=".
        text += " starts=" + visible(QString::fromUtf8(bytes.left(bytes.indexOf('\n') + 1)));
        break;
    }
    // Counts direct children only; a nested container reports its own children in its own row. In
    // nested_alternative.eml the outer part says 3 and the inner one 2, which makes six rows with
    // the two containers included.
    case MimePrimary::Multipart:
        text += " parts=" + std::to_string(part.subParts().size());
        break;
    }
    return text;
}

// Follows the order of parts(), which the expected rows fix as depth first: a container comes
// before its children, and all of its children before its next sibling.
std::vector<std::string> table(const MimeMessage& message)
{
    std::vector<std::string> rows;
    for (const MimePart& part : message.parts())
        rows.push_back(row(part));
    return rows;
}

// The inherited name has two uses here: it is the fixture's file name and, without its ending, the
// name of the test.
struct PartCase : NamedCase
{
    std::vector<std::string> rows;
    const char* problem; // a problem the reader must report, or none
};

class MimePartTable : public testing::TestWithParam<PartCase>
{
};

// A case without a problem demands an empty problem list, so an unexpected report fails it too. A
// case with a problem only asks that this one is among those reported.
TEST_P(MimePartTable, WalksEveryPartWithItsFields)
{
    const PartCase& c = GetParam();
    MimeMessage message;
    ASSERT_TRUE(message.parse(fixture(QString::fromLatin1(c.name)))) << message.errorString().toStdString();
    EXPECT_EQ(table(message), c.rows);
    if (c.problem)
        EXPECT_TRUE(message.problems().contains(QString::fromUtf8(c.problem)))
            << message.problems().join(QLatin1Char('|')).toStdString();
    else
        EXPECT_EQ(message.problems(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MimePartTable,
    testing::Values(
        // A picture named only by its content id, which the HTML refers to.
        PartCase { "cid_picture.eml",
            {
                "multipart multipart/related parts=2",
                "text text/html text=<p>Our logo: <img src=\"cid:logo.1@orvan.test\"></p>",
                "binary image/png disposition=inline cid=logo.1@orvan.test bytes=64",
            },
            nullptr },
        // Names in RFC 2047 (in a quoted parameter) and RFC 2231 (charset, continuation), and names that try to
        // leave the folder they are saved into.
        PartCase { "encoded_names.eml",
            {
                "multipart multipart/mixed parts=5",
                "text text/plain text=See the files.",
                "binary application/pdf name=Résumé.pdf bytes=4",
                "binary application/octet-stream disposition=attachment name=€ Rechnung 2026.txt "
                "description=Rechnung über 100 € bytes=7",
                "binary image/jpeg disposition=attachment name=photo.jpg bytes=3",
                "binary application/x-sh disposition=attachment name=.profile bytes=5",
            },
            nullptr },
        // Attached messages, one with neither name nor description: each is one part, its own parts not walked.
        PartCase { "nameless_message.eml",
            {
                "multipart multipart/mixed parts=3",
                "text text/plain text=Two messages below.",
                "message message/rfc822 holds=multipart/alternative starts=From: carl@orvan.test\\r\\n",
                "message message/rfc822 description=Weekly report holds=text/plain starts=From: dana@orvan.test\\r\\n",
            },
            nullptr },
        // An alternative inside a mixed message, then an inline text and an attachment.
        PartCase { "nested_alternative.eml",
            {
                "multipart multipart/mixed parts=3",
                "multipart multipart/alternative parts=2",
                "text text/plain text=Grüße",
                "text text/html text=<b>Grüße</b>",
                "text text/plain disposition=inline text=second text",
                "binary application/zip disposition=attachment name=files.zip bytes=22",
            },
            nullptr },
        // A charset nobody knows, a known one, UTF-8 that is not, and none: the text still reads.
        PartCase { "unknown_charset.eml",
            {
                "multipart multipart/mixed parts=4",
                "text text/plain text=Café",
                "text text/plain text=€ 10",
                "text text/plain text=€ and Ã©",
                "text text/plain text=naïve",
            },
            nullptr },
        // Cut off inside the base64 of an attachment: what arrived is kept, and the cut is reported.
        PartCase { "truncated.eml",
            {
                "multipart multipart/mixed parts=2",
                "text text/plain text=The attachment follows.",
                "binary application/octet-stream disposition=attachment name=data.bin bytes=804",
            },
            "The message is cut off: its end is missing." }),
    [](const testing::TestParamInfo<PartCase>& param) {
        // Test names may hold only letters, digits and underscores, so the file ending has to go:
        // "cid_picture.eml" becomes "cid_picture". Fixtures that differ only after the first dot
        // would clash.
        std::string name = param.param.name;
        return name.substr(0, name.find('.'));
    });

} // namespace

namespace {

// The cases fill this by position, so a new member must go at the end or be added to each case at
// the same place. Addresses are given in the form in which the message shows them after decoding.
struct HeaderCase : NamedCase
{
    const char* header;
    std::string from;
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::string replyTo;
    std::string subject;
    std::string date; // ISO 8601 with the zone the message gives; empty for none
    std::string contentType;
};

class MimeHeaders : public testing::TestWithParam<HeaderCase>
{
};

// An invalid date turns into an empty string, which is how a case with an empty date matches. The
// zone is compared as well, since ISODate writes the offset: "+0130" in the header must come out
// as "+01:30". The checks are non-fatal, so one run shows all the fields that differ.
void expectHeader(const MimeMessage& message, const HeaderCase& c)
{
    EXPECT_EQ(message.from().toStdString(), c.from);
    EXPECT_EQ(strings(message.to()), c.to);
    EXPECT_EQ(strings(message.cc()), c.cc);
    EXPECT_EQ(message.replyTo().toStdString(), c.replyTo);
    EXPECT_EQ(message.subject().toStdString(), c.subject);
    EXPECT_EQ(message.date().toString(Qt::ISODate).toStdString(), c.date);
    EXPECT_EQ(message.contentType().toStdString(), c.contentType);
}

TEST_P(MimeHeaders, ReadFromTheWholeMessageOrTheHeaderAlone)
{
    const HeaderCase& c = GetParam();
    // The header text ends with its own CR LF, so the leading CR LF here is the blank line that
    // ends the header. The "--x" lines are part delimiters for the case that declares boundary=x;
    // for the others they are ordinary body text.
    const QByteArray bytes = QByteArray(c.header) + "\r\n--x\r\n\r\nbody\r\n--x--\r\n";

    MimeMessage whole;
    ASSERT_TRUE(whole.parse(bytes)) << whole.errorString().toStdString();
    expectHeader(whole, c);
    EXPECT_FALSE(whole.parts().isEmpty());

    // The same bytes again, body included: parseHeaders() must give equal fields yet expose no
    // parts and report no problems about a body it leaves out.
    MimeMessage header;
    ASSERT_TRUE(header.parseHeaders(bytes)) << header.errorString().toStdString();
    expectHeader(header, c);
    EXPECT_TRUE(header.parts().isEmpty());
    EXPECT_EQ(header.problems(), QStringList());
}

// A header-only message is read again for anything beyond its fields: what it answers, and what a change makes of it,
// are what the same header read as a whole message gives.
TEST_P(MimeHeaders, AHeaderOnlyMessageAnswersAndChangesLikeAWholeOne)
{
    const HeaderCase& c = GetParam();
    // Header and blank line only. The whole message gets an empty line as its body and the
    // header-only one gets "body", so a body that leaked into the header-only answers would show
    // as a difference.
    const QByteArray headerBytes = QByteArray(c.header) + "\r\n";
    MimeMessage whole;
    ASSERT_TRUE(whole.parse(headerBytes + "\r\n"));
    MimeMessage header;
    ASSERT_TRUE(header.parseHeaders(headerBytes + "body\r\n"));

    // The lower-case "to" checks that names are matched without regard to case, and "X-Missing"
    // that both ways of reading answer alike for an absent field.
    for (const char* name : { "From", "to", "Subject", "Date", "Content-Type", "X-Missing" })
        EXPECT_EQ(header.header(QLatin1String(name)).toStdString(), whole.header(QLatin1String(name)).toStdString())
            << name;
    // Asking for the lines must not alter the message: a second call gives the same bytes, and the
    // fields checked afterwards still hold their first values.
    const QByteArray read = header.lines();
    EXPECT_TRUE(read.startsWith(headerBytes)) << visible(QString::fromUtf8(read));
    EXPECT_EQ(header.lines(), read);
    expectHeader(header, c);

    for (MimeMessage* message : { &whole, &header }) {
        message->setSubject(QStringLiteral("Neu: Grüße"));
        message->setHeader(QStringLiteral("X-Mark"), QStringLiteral("1"));
    }
    // Only the subject differs from the original case, so this also proves that the change left
    // addresses, date and content type alone.
    HeaderCase changed = c;
    changed.subject = "Neu: Grüße";
    expectHeader(header, changed);
    EXPECT_EQ(header.header(QStringLiteral("X-Mark")).toStdString(), "1");
    EXPECT_TRUE(header.parts().isEmpty());
    const QByteArray wholeLines = whole.lines();
    // Cuts the whole message after its header. The 4 is the length of the CR LF CR LF that is
    // searched for, so the blank line stays in the comparison.
    EXPECT_EQ(visible(QString::fromUtf8(header.lines())),
        visible(QString::fromUtf8(wholeLines.left(wholeLines.indexOf("\r\n\r\n") + 4))));
    EXPECT_EQ(header.problems(), QStringList());
}

// Case names become test names unchanged, so they must be unique in this list and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MimeHeaders,
    testing::Values(
        // Every field; a name with a comma, quoted or not, stays one mailbox; a group gives its members.
        HeaderCase { "every_field",
            "From: \"Berg, Anna\" <anna@orvan.test>\r\n"
            "To: Doe, John <j@x.test>, bo@orvan.test,\r\n =?utf-8?q?J=C3=BCrgen?= <ju@x.test>\r\n"
            "Cc: team: carl@x.test, dana@x.test;\r\n"
            "Reply-To: replies@orvan.test\r\n"
            "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?= =?utf-8?q?_aus_K=C3=B6ln?=\r\n"
            "Date: Tue, 1 Dec 2026 10:00:00 +0130\r\n"
            "Content-Type: Multipart/Mixed; boundary=x\r\n",
            "\"Berg, Anna\" <anna@orvan.test>", { "\"Doe, John\" <j@x.test>", "bo@orvan.test", "Jürgen <ju@x.test>" },
            { "carl@x.test", "dana@x.test" }, "replies@orvan.test", "Grüße aus Köln", "2026-12-01T10:00:00+01:30",
            "multipart/mixed" },
        // Almost nothing: no date, no content type (text/plain by default), a subject in raw UTF-8.
        HeaderCase { "bare",
            "From: anna@orvan.test\r\nSubject: Gr\xc3\xbc\xc3\x9f"
            "e\r\n",
            "anna@orvan.test", {}, {}, "", "Grüße", "", "text/plain" },
        // A zone west of Greenwich, and a folded subject.
        HeaderCase { "western_zone",
            "Subject: a long\r\n subject\r\nDate: Fri, 4 Dec 2026 23:59:59 -0800\r\n"
            "Content-Type: text/html\r\n",
            "", {}, {}, "", "a long subject", "2026-12-04T23:59:59-08:00", "text/html" },
        // A date nobody can read is no date.
        HeaderCase { "unreadable_date", "Subject: x\r\nDate: someday\r\n", "", {}, {}, "", "x", "", "text/plain" },
        // Display names folded between words, in quotes or not, with a blank or a tab, and between encoded words:
        // each fold is the blank it stood for. A subject's fold keeps its tab (RFC 5322 unfolding).
        HeaderCase { "folded_names",
            "From: \"Annabelle Very Long\r\n Name\" <ann@x.test>\r\n"
            "To: Bob\r\n Stone <bob@x.test>, =?utf-8?q?J=C3=BCrgen?=\r\n =?utf-8?q?_=C3=9Cnal?= <ju@x.test>,\r\n"
            " \"Doe,\r\n\tJo\" <jo@x.test>\r\n"
            "Cc: Eve\r\n\tLong <eve@x.test>\r\n"
            "Reply-To: The\r\n List <list@x.test>\r\n"
            "Subject: A long\r\n\tsubject\r\n folded\r\n",
            "Annabelle Very Long Name <ann@x.test>",
            { "Bob Stone <bob@x.test>", "Jürgen Ünal <ju@x.test>", "\"Doe, Jo\" <jo@x.test>" },
            { "Eve Long <eve@x.test>" }, "The List <list@x.test>", "A long\tsubject folded", "", "text/plain" }),
    [](const testing::TestParamInfo<HeaderCase>& param) { return std::string(param.param.name); });

TEST(MimeErrors, BytesWithoutAMessageFailWithAReasonAndLeaveTheMessageEmpty)
{
    const struct
    {
        QByteArray bytes;
        const char* error;
    } cases[] = {
        { QByteArray(), "The message is empty." },
        { QByteArrayLiteral("garbage without a colon\r\n\r\nbody"),
            "The bytes hold no message: their first line is no header line." },
        { QByteArray(3, '\0'), "The bytes hold no message: their first line is no header line." },
    };
    // Both ways of reading must fail with the same text for the same bytes, hence the inner loop.
    for (const auto& c : cases) {
        for (const bool headerOnly : { false, true }) {
            SCOPED_TRACE(c.error + std::string(headerOnly ? " (header)" : ""));
            MimeMessage message;
            // The message is filled first on purpose. With a fresh object the checks for an empty
            // subject and no parts would pass even if a failed read left the old content in place.
            ASSERT_TRUE(message.parse(fixture(QStringLiteral("nested_alternative.eml"))));
            EXPECT_FALSE(headerOnly ? message.parseHeaders(c.bytes) : message.parse(c.bytes));
            EXPECT_EQ(message.errorString().toStdString(), c.error);
            EXPECT_TRUE(message.subject().isEmpty());
            EXPECT_TRUE(message.parts().isEmpty());
            // Compared with a new message rather than with fixed bytes, so the test does not
            // depend on what an empty message writes.
            EXPECT_EQ(message.lines(), MimeMessage().lines());
        }
    }
}

// Every fixture cut at every length, as a download that stopped anywhere leaves it: a message or a reason,
// and every field of every part can be read.
TEST(MimeErrors, MessagesCutAnywhereReadWithoutFault)
{
    for (const char* name : { "cid_picture.eml", "encoded_names.eml", "nameless_message.eml", "nested_alternative.eml",
             "unknown_charset.eml" }) {
        const QByteArray bytes = fixture(QString::fromLatin1(name));
        // Both ends are included: length 0 is the empty message, which must fail with a reason,
        // and the full size is the uncut fixture.
        for (qsizetype length = 0; length <= bytes.size(); ++length) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(length));
            MimeMessage message;
            if (!message.parse(bytes.left(length))) {
                EXPECT_FALSE(message.errorString().isEmpty());
                continue;
            }
            for (const MimePart& part : message.parts()) {
                // The results are dropped because no fixed value can be expected at an arbitrary
                // cut. The calls only have to return, and between them they touch the fields, the
                // bytes, the subparts and the written form of each part.
                row(part);
                part.lines();
            }
            message.lines();
            // Whatever is accepted as a whole message must also be accepted when only its header
            // is read.
            EXPECT_TRUE(message.parseHeaders(bytes.left(length)));
        }
    }
}

// No mail may carry a NUL in a header line; one that does keeps its other lines, and its body stays the body.
TEST(MimeErrors, ANulInAHeaderLineCutsOnlyThatLine)
{
    // The literal macro takes the length from the array, so the NULs stay inside; a constructor
    // from a plain char pointer would stop at the first one. The escapes end where they should
    // because neither "x" nor "b" is an octal digit.
    const QByteArray bytes
        = QByteArrayLiteral("Subject: s\r\nTo: bo\0x\r\nFrom: a@x.test\r\n"
                            "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                            "--b\r\nContent-Type: text/plain\r\nX-Note: a\0b\r\n\r\ntext\r\n--b--\r\n");
    MimeMessage message;
    ASSERT_TRUE(message.parse(bytes));
    // Each damaged line loses what follows its NUL but keeps its line end: "To: bo", NUL, "x"
    // becomes "To: bo". The boundary declared further down must still work, or the body would not
    // split into its part.
    EXPECT_EQ(message.lines().toStdString(),
        "Subject: s\r\nTo: bo\r\nFrom: a@x.test\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\nX-Note: a\r\n\r\ntext\r\n--b--\r\n");
    EXPECT_EQ(message.from().toStdString(), "a@x.test");
    EXPECT_EQ(table(message),
        (std::vector<std::string> { "multipart multipart/mixed parts=1", "text text/plain text=text" }));
}

// Uses the non-fatal check because a fatal one needs a function that returns void. After a failed
// parse it returns the table of an empty message.
std::vector<std::string> parsedTable(const QByteArray& bytes)
{
    MimeMessage message;
    EXPECT_TRUE(message.parse(bytes)) << message.errorString().toStdString();
    return table(message);
}

TEST(MimeErrors, ReadsOnSeveralThreadsAtOnce)
{
    const QByteArray bytes = fixture(QStringLiteral("nested_alternative.eml"));
    // Sized before the threads start, so the references they hold stay valid. Each thread writes
    // only its own element, and the input is only read, so no lock is needed.
    std::vector<std::vector<std::string>> tables(4);
    std::vector<std::thread> threads;
    for (auto& result : tables)
        threads.emplace_back([&result, &bytes] {
            // Repeated to make the threads overlap. Each round overwrites the last, so only the
            // final table is compared, while a failed parse is recorded in any round.
            for (int i = 0; i < 50; ++i)
                result = parsedTable(bytes);
        });
    // All threads must be joined before the tables are read; until then they may still be written
    // to.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : tables)
        EXPECT_EQ(result, parsedTable(bytes));
}

// The wire form: every line ends in CR LF, and no CR or LF stands alone.
bool hasOnlyCrLfLineEnds(const QByteArray& bytes)
{
    // Looks at both neighbours: a CR needs an LF after it, an LF needs a CR before it. "a\r\r\n"
    // fails at its first CR, and "a\nb\r\n" at its first LF.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\r' && (i + 1 == bytes.size() || bytes.at(i + 1) != '\n'))
            return false;
        if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
            return false;
    }
    // Also rejects empty input and a last line without a line end, neither of which the loop
    // notices.
    return bytes.endsWith("\r\n");
}

TEST(MimeCompose, TextMessageKeepsItsHeaderAndText)
{
    MimeMessage message;
    message.setFrom(QStringLiteral("Berg, Anna <anna@orvan.test>"));
    // Five entries go in and four mailboxes come out: the empty one is dropped and the blanks
    // around the bare address are trimmed. The unquoted comma in "Doe, John" must not split the
    // entry in two.
    message.setTo({ QStringLiteral("Doe, John <j@x.test>"), QStringLiteral("  bo@orvan.test  "), QString(),
        QStringLiteral("\"Quote \\\"Q\\\" Man\" <q@x.test>"), QStringLiteral("Jürgen Ünal <ju@x.test>") });
    message.setCc({ QStringLiteral("carl@x.test") });
    message.setSubject(QStringLiteral("Grüße, Köln"));
    // 5400 seconds is an offset of one and a half hours, which a zone kept in whole hours would
    // lose.
    const QDateTime date(QDate(2026, 12, 1), QTime(10, 0), Qt::OffsetFromUTC, 5400);
    message.setDate(date);
    message.setHeader(QStringLiteral("X-Mailer"), QStringLiteral("Orvan Mail (https://orvan.test)"));
    // Holds all three kinds of line end, CR LF, LF and a lone CR, and a last line with none.
    message.composeText(QStringLiteral("Hello\r\nGrüße\nline three\rend"));

    const QByteArray bytes = message.lines();
    EXPECT_TRUE(hasOnlyCrLfLineEnds(bytes)) << bytes.toStdString();
    // The cast matters: where char is signed, a byte such as 0xC3 is negative and would pass the
    // comparison without it.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        << "GMime picks encodings that keep the message 7-bit";

    MimeMessage read;
    ASSERT_TRUE(read.parse(bytes)) << read.errorString().toStdString();
    EXPECT_EQ(read.from().toStdString(), "\"Berg, Anna\" <anna@orvan.test>");
    // GMime shows a name with quotes in it unquoted; read back as one line, it is still the one mailbox.
    EXPECT_EQ(strings(read.to()),
        (std::vector<std::string> {
            "\"Doe, John\" <j@x.test>", "bo@orvan.test", "Quote \"Q\" Man <q@x.test>", "Jürgen Ünal <ju@x.test>" }));
    EXPECT_EQ(strings(read.cc()), std::vector<std::string> { "carl@x.test" });
    EXPECT_EQ(read.subject().toStdString(), "Grüße, Köln");
    EXPECT_EQ(read.date(), date);
    // Two QDateTime values are equal when they name the same instant, whatever their zones, so the
    // offset needs a check of its own.
    EXPECT_EQ(read.date().offsetFromUtc(), 5400);
    EXPECT_EQ(read.header(QStringLiteral("X-Mailer")).toStdString(), "Orvan Mail (https://orvan.test)");
    // Every line of the text ends in CR LF, the last one too.
    EXPECT_EQ(table(read),
        std::vector<std::string> { "text text/plain text=Hello\\r\\nGrüße\\r\\nline three\\r\\nend\\r\\n" });
    // Reading and writing again without a change must reproduce the same bytes.
    EXPECT_EQ(read.lines(), bytes);
}

// What is typed reads back as typed: text that looks like an encoded word, blanks at the start of a subject, and
// names long enough to be folded. Ordinary names stay readable on the wire.
TEST(MimeCompose, TypedHeaderTextReadsBackAsTyped)
{
    // The name alone has 78 characters, so the Cc line that carries it passes the usual
    // 78-character limit and has to be folded.
    const QString longName
        = QStringLiteral("Annabelle Josephine Maria Theresa von und zu Lichtenstein Habsburg the Younger");
    const QStringList to { QStringLiteral("=?utf-8?q?x?= <a@x.test>"), QStringLiteral("Bo <bo@x.test>") };
    const QStringList cc { QStringLiteral("Plain Name <p@x.test>"), longName + QStringLiteral(" <ann@x.test>") };
    // The subjects cover an encoded word at the start, leading blanks, nothing but an encoded
    // word, and one after real non-ASCII text. The last has a run of 120 letters without a blank,
    // where a fold cannot simply replace an existing space. Written out raw, "=?utf-8?q?x?=" would
    // read back as "x".
    const QStringList subjects { QStringLiteral("=?utf-8?q?x?= and more"), QStringLiteral("  indented"),
        QStringLiteral("=?UTF-8?B?QQ==?="),
        QStringLiteral("Grüße =?iso-8859-1?q?caf=E9?= ") + QString(120, QLatin1Char('y')) + QStringLiteral(" end") };
    for (const QString& subject : subjects) {
        MimeMessage message;
        message.setFrom(QStringLiteral("=?utf-8?b?QW5u?= <ann@x.test>"));
        message.setTo(to);
        message.setCc(cc);
        message.setSubject(subject);
        message.composeText(QStringLiteral("Text"));
        const QByteArray bytes = message.lines();
        EXPECT_TRUE(hasOnlyCrLfLineEnds(bytes)) << bytes.toStdString();
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));

        MimeMessage read;
        ASSERT_TRUE(read.parse(bytes)) << read.errorString().toStdString();
        EXPECT_EQ(read.subject(), subject) << bytes.toStdString();
        EXPECT_EQ(read.from(), QStringLiteral("=?utf-8?b?QW5u?= <ann@x.test>"));
        EXPECT_EQ(read.to(), to) << bytes.toStdString();
        EXPECT_EQ(read.cc(), cc) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("Cc: Plain Name <p@x.test>")) << bytes.toStdString();
        // The header-only read has to undo the same encoding and folding, so it is held to the
        // same typed values.
        MimeMessage header;
        ASSERT_TRUE(header.parseHeaders(bytes));
        EXPECT_EQ(header.to(), to);
        EXPECT_EQ(header.subject(), subject);
    }
}

TEST(MimeCompose, AttachmentsComeBackByteForByte)
{
    // All 256 byte values and then seven more that mix bare and paired line ends with a line
    // holding a single dot: 256 + 7 gives the 263 bytes expected below.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    binary += "\n\r\r\n.\r\n";
    const QByteArray first = "From: carl@orvan.test\r\nSubject: Inner\r\n\r\nline\r\n.\r\n";
    // The literal is split before the final "e" because "e" is a hex digit and would otherwise be
    // taken into the escape "\x9f".
    const QByteArray second = "From: dana@orvan.test\r\nSubject: Report\r\nContent-Type: text/plain; charset=utf-8\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n\r\nGr\xc3\xbc\xc3\x9f"
                              "e\r\n";
    // Mixed line ends and no final one. Though the part is typed as text, an attachment must keep
    // them, unlike the body given to composeText().
    const QByteArray notes = "a\nb\r\nc";

    MimeMessage message;
    message.setSubject(QStringLiteral("Files"));
    message.composeText(QStringLiteral("See the files."));
    ASSERT_TRUE(message.addMessage(first));
    ASSERT_TRUE(message.addMessage(second, QStringLiteral("Report, week 49.eml")));
    message.addBinary(QStringLiteral("Résumé, final.pdf"), binary);
    message.addBinary(QStringLiteral("notes.txt"), notes);
    EXPECT_TRUE(hasOnlyCrLfLineEnds(message.lines()));

    MimeMessage read;
    ASSERT_TRUE(read.parse(message.lines())) << read.errorString().toStdString();
    EXPECT_EQ(read.subject().toStdString(), "Files");
    EXPECT_EQ(table(read),
        (std::vector<std::string> {
            "multipart multipart/mixed parts=5",
            "text text/plain text=See the files.",
            "message message/rfc822 disposition=attachment holds=text/plain starts=From: carl@orvan.test\\r\\n",
            "message message/rfc822 disposition=attachment name=Report, week 49.eml holds=text/plain "
            "starts=From: dana@orvan.test\\r\\n",
            "binary application/pdf disposition=attachment name=Résumé, final.pdf bytes=263",
            "text text/plain disposition=attachment name=notes.txt text=a\\nb\\r\\nc",
        }));
    const QList<MimePart> parts = read.parts();
    // Fatal, because the indexes below would run out of range on a shorter list. Index 0 is the
    // container and 1 the body, so the attachments start at 2 in the order they were added.
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(parts[2].bytes(), first);
    // value(0) gives a default part for an empty list, so a missing inner message shows as a
    // failed comparison rather than a crash.
    EXPECT_EQ(parts[2].subParts().value(0).lines(), first);
    EXPECT_EQ(parts[3].bytes(), second);
    EXPECT_EQ(parts[4].bytes(), binary);
    EXPECT_EQ(parts[5].bytes(), notes);
}

TEST(MimeCompose, BytesWithoutAMessageAreNotAttached)
{
    MimeMessage message;
    message.composeText(QStringLiteral("text"));
    const QByteArray before = message.lines();
    for (const QByteArray& bytes : { QByteArray(), QByteArrayLiteral("no header line\r\n\r\nbody") }) {
        EXPECT_FALSE(message.addMessage(bytes));
        // Only the start of the text is compared, as the reason that follows may differ between
        // the two inputs.
        EXPECT_TRUE(message.errorString().startsWith(QStringLiteral("The message to attach could not be read. ")))
            << message.errorString().toStdString();
        // A refused attachment must leave no trace, such as a body already wrapped in a multipart
        // container.
        EXPECT_EQ(message.lines(), before);
    }
}

// A header-only message shows no parts, and composing must end that state. The subject read
// earlier stays, while the body is the new one: two parts, with none of the fixture's own. The
// binary has no name, so its row carries only a disposition and a size.
TEST(MimeCompose, ABodyComposedAfterReadingAHeaderIsWalked)
{
    MimeMessage message;
    ASSERT_TRUE(message.parseHeaders(fixture(QStringLiteral("nested_alternative.eml"))));
    message.composeText(QStringLiteral("new text"));
    message.addBinary(QString(), QByteArrayLiteral("xyz"));
    EXPECT_EQ(message.subject().toStdString(), "Nested");
    EXPECT_EQ(table(message),
        (std::vector<std::string> { "multipart multipart/mixed parts=2", "text text/plain text=new text",
            "binary application/octet-stream disposition=attachment bytes=3" }));
}

TEST(MimeCompose, AMessageWithoutADateIsDatedWhenComposed)
{
    // A Date field holds whole seconds, so the date read back can be earlier than the clock was.
    // Composed at 10:00:00.700, it reads 10:00:00, which would fail against an unshifted start
    // time; one second less gives 09:59:59.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    MimeMessage message;
    message.composeText(QStringLiteral("text"));
    MimeMessage read;
    ASSERT_TRUE(read.parse(message.lines()));
    EXPECT_GE(read.date(), before);
    EXPECT_LE(read.date(), QDateTime::currentDateTime().addSecs(1));
}

} // namespace
