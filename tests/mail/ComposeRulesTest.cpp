// The compose window's rules without a window: recipient lines, the fields and quote block of replies and forwards
// made from stored messages, the recipients text the sender splits, and the outgoing message.
#include "foundation/FormatSettings.h"
#include "mail/ComposeFields.h"
#include "mail/LxMessage.h"
#include "mail/MailDomain.h"
#include "mail/SmtpText.h"
#include "platform/mime/MimeMessage.h"
#include "tests/support/TestPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::mime::MimeMessage;
using platform::mime::MimePart;

namespace {

// A fixture that cannot be opened records a failure but does not stop the test: the caller gets
// empty bytes. COMPOSE_FIXTURES_DIR must be a string literal, since it is joined to "/" at compile
// time.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(COMPOSE_FIXTURES_DIR "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

const QString Own = QStringLiteral("Me <me@orvan.example>");

// Pins the process-wide format settings and time zone, so that expected dates do not depend on the
// machine's locale. The settings found before a test are put back after it.
class ComposeRules : public testing::Test
{
protected:
    void SetUp() override
    {
        previous = FormatSettings::current();
        FormatSettings::setCurrent(FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
        // Stockholm is at +0100 on 5 March, before summer time begins, which is the offset in the
        // quote blocks' expected dates.
        qputenv("TZ", "Europe/Stockholm");
    }
    void TearDown() override
    {
        FormatSettings::setCurrent(previous);
        qunsetenv("TZ");
    }
    // A failed ASSERT here leaves only this helper: the test is marked failed but goes on with the
    // message as parse() left it.
    void load(TLxMessage& message, const char* name) { ASSERT_TRUE(message.parse(fixture(name))); }

    FormatSettings previous;
};

// A line may hold one address with an optional name before it. Whatever follows a finished address
// makes it bad, even a single trailing blank, while an "@" inside a quoted name does not count as
// an address.
TEST(RecipientLines, OneAddressPerLine)
{
    struct Case
    {
        const char* line;
        bool bad;
    };
    const Case cases[] = {
        { "ann@example.org", false },
        { "Ann Berg <ann@example.org>", false },
        { "\"Doe, John\" <john@example.org>", false },
        { "\"john@home\" <john@example.org>", false },
        { "Ann Berg", false }, // still being typed: no "@" yet
        { "", false },
        { "ann@example.org bo@example.org", true },
        { "ann@example.org,bo@example.org", true },
        { "ann@example.org;bo@example.org", true },
        { "ann@example.org ", true },
        { "Ann <ann@example.org> bo@example.org", true },
        { "\"john@home\" <john@example.org>, x@y", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mail::IsBadRecipientLine(QString::fromUtf8(c.line)), c.bad) << c.line;

    // One bad line is enough to make the whole list invalid.
    EXPECT_TRUE(mail::RecipientLinesValid({ QStringLiteral("a@x.org"), QStringLiteral("B <b@x.org>") }));
    EXPECT_FALSE(mail::RecipientLinesValid({ QStringLiteral("a@x.org"), QStringLiteral("b@x.org c@x.org") }));

    EXPECT_TRUE(mail::IsRecipientSeparator(QLatin1Char(',')));
    EXPECT_TRUE(mail::IsRecipientSeparator(QLatin1Char(';')));
    // A blank is no separator, since names contain blanks, although a blank after a bare address
    // makes the line bad.
    EXPECT_FALSE(mail::IsRecipientSeparator(QLatin1Char(' ')));
    EXPECT_FALSE(mail::IsRecipientSeparator(QLatin1Char('@')));

    // A subject of blanks only counts as given; only an empty one does not.
    EXPECT_TRUE(mail::SubjectGiven(QStringLiteral("  ")));
    EXPECT_FALSE(mail::SubjectGiven(QString()));
}

TEST_F(ComposeRules, FieldsPerMode)
{
    TLxMessage toMany;
    load(toMany, "to_many.eml");
    TLxMessage replyTo;
    load(replyTo, "reply_to.eml");

    const QString carl = QStringLiteral("Carl Berg <carl@example.org>");
    struct Case
    {
        // The table points at the two messages loaded above, which therefore have to outlive it.
        const TLxMessage* original;
        quint8 mode;
        QString own;
        QStringList to;
        QStringList cc;
        QString subject;
    };
    // A reply to replyTo goes to the list address in both reply modes. With carl as the user, the
    // two spellings of the orvan address both stay, one in To and one in Cc: only the user's own
    // address is removed, and duplicates between the two lists are not merged. The draft row takes
    // its lists from the message itself and gets no subject prefix.
    const Case cases[] = {
        { &toMany, cmNew, Own, {}, {}, QString() },
        { &toMany, cmReply, Own, { carl }, {}, QStringLiteral("Re: Plans") },
        { &replyTo, cmReply, Own, { QStringLiteral("List <list@example.org>") }, {}, QStringLiteral("Re: Digest") },
        // The sender first, the user's own address (any case) neither in To nor in Cc.
        { &toMany, cmReplyAll, Own,
            { carl, QStringLiteral("\"Doe, John\" <john@example.org>"), QStringLiteral("dana@example.org") },
            { QStringLiteral("Eva <eva@example.org>") }, QStringLiteral("Re: Plans") },
        // Answering one's own message: the sender is the user and is left out.
        { &toMany, cmReplyAll, QStringLiteral("carl@example.org"),
            { QStringLiteral("\"Doe, John\" <john@example.org>"), QStringLiteral("Me Myself <ME@orvan.example>"),
                QStringLiteral("dana@example.org") },
            { QStringLiteral("me@orvan.example"), QStringLiteral("Eva <eva@example.org>") },
            QStringLiteral("Re: Plans") },
        { &replyTo, cmReplyAll, Own, { QStringLiteral("List <list@example.org>") }, {}, QStringLiteral("Re: Digest") },
        { &toMany, cmForward, Own, {}, {}, QStringLiteral("Fwd: Plans") },
        { &toMany, cmEditDraft, Own, toMany.to(), toMany.cc(), QStringLiteral("Plans") },
    };
    for (const Case& c : cases) {
        const mail::ComposeFields fields = mail::ComposeFieldsFor(*c.original, c.mode, c.own);
        // Several rows share a message, so the label adds the mode to tell which one failed.
        const std::string label = c.original->subject().toStdString() + " mode " + std::to_string(c.mode);
        EXPECT_EQ(fields.To, c.to) << label;
        EXPECT_EQ(fields.Cc, c.cc) << label;
        EXPECT_EQ(fields.Subject, c.subject) << label;
    }
}

// The first message has both lists and shows a To and a Cc line, with addresses joined by "; ".
// The second has neither, and both lines are left out entirely instead of standing empty.
TEST_F(ComposeRules, QuoteBlockNamesToAndCcOnlyWhenPresent)
{
    TLxMessage toMany;
    load(toMany, "to_many.eml");
    EXPECT_EQ(mail::QuoteBlockText(toMany),
        QStringLiteral("\r\n\r\n------ Original Message ------\r\n"
                       "From: Carl Berg <carl@example.org>\r\n"
                       "Date: Tue, 5 Mar 2024 14:03:07 +0100\r\n"
                       "To: \"Doe, John\" <john@example.org>; Me Myself <ME@orvan.example>; dana@example.org\r\n"
                       "Cc: me@orvan.example; Eva <eva@example.org>\r\n"
                       "Subject: Plans\r\n"));

    TLxMessage forward;
    load(forward, "forward.eml");
    EXPECT_EQ(mail::QuoteBlockText(forward),
        QStringLiteral("\r\n\r\n------ Original Message ------\r\n"
                       "From: anna@example.org\r\n"
                       "Date: Tue, 5 Mar 2024 14:03:07 +0100\r\n"
                       "Subject: Bundle\r\n"));
}

TEST_F(ComposeRules, OriginalPartsForTheBodyAndTheForwardedAttachments)
{
    TLxMessage forward;
    load(forward, "forward.eml");
    // Plain parts are joined by a line of 67 "=" signs and HTML parts by an <hr>, so the two texts
    // are gathered separately from the same message.
    const mail::OriginalContent forwarded = mail::CollectOriginalParts(forward, cmForward);
    // Later plain parts join only when inline; every HTML part joins.
    EXPECT_EQ(forwarded.PlainText,
        QStringLiteral("First text.\r\n") + QString(67, QLatin1Char('=')) + QStringLiteral("\r\nSecond text."));
    EXPECT_EQ(forwarded.HtmlText, QStringLiteral("<p>one</p><hr>\r\n<p>two</p>"));
    // When both kinds exist the plain text is taken as the body; the HTML serves only when there
    // is no plain text, as the htmlOnly case below shows.
    EXPECT_EQ(mail::OriginalBodyText(forwarded), forwarded.PlainText);

    QStringList captions;
    for (const mail::ComposeAttachment& attachment : forwarded.Attachments) {
        captions.append(attachment.Caption);
        // An attachment taken from a message carries its MIME part and no path. A local file is
        // the reverse: a path and a null part.
        EXPECT_FALSE(attachment.Part.isNull());
        EXPECT_TRUE(attachment.FilePath.isEmpty());
    }
    // A text file attached goes on as a file; a nameless binary part is not offered; nameless messages are
    // numbered.
    EXPECT_EQ(captions,
        QStringList({ QStringLiteral("notes.txt"), QStringLiteral("data.bin"), QStringLiteral("Message1.eml"),
            QStringLiteral("Weekly report.eml"), QStringLiteral("old.EML"), QStringLiteral("Message2.eml") }));
    // The count is 2 although four captions end in .eml or .EML: it equals the last number used
    // for a nameless message, here Message2.eml.
    EXPECT_EQ(forwarded.AttachedMessageCount, 2);

    // Only a forward takes the original's attachments.
    EXPECT_TRUE(mail::CollectOriginalParts(forward, cmReply).Attachments.isEmpty());

    TLxMessage html;
    load(html, "reply_to.eml");
    const mail::OriginalContent htmlOnly = mail::CollectOriginalParts(html, cmReply);
    EXPECT_TRUE(htmlOnly.PlainText.isEmpty());
    // The body is derived from the HTML, with the markup gone. Trimming keeps line breaks around
    // the text from mattering.
    EXPECT_EQ(mail::OriginalBodyText(htmlOnly).trimmed(), QStringLiteral("Digest body"));
}

TEST(RecipientsText, SplitBackByTheSenderIntoTheSameAddresses)
{
    struct Case
    {
        QStringList to;
        QStringList cc;
        QStringList addresses;
    };
    const Case cases[] = {
        { { QStringLiteral("a@x.org") }, {}, { QStringLiteral("a@x.org") } },
        { { QStringLiteral("\"Doe, John\" <john@x.org>"), QStringLiteral("  Ann Berg <ann@x.org>  "), QString() },
            { QStringLiteral("c@x.org"), QStringLiteral("  ") },
            { QStringLiteral("john@x.org"), QStringLiteral("ann@x.org"), QStringLiteral("c@x.org") } },
        { { QStringLiteral("Doe, John <john@x.org>") }, { QStringLiteral("\"Q \"\"R\"\"\" <q@x.org>") },
            { QStringLiteral("john@x.org"), QStringLiteral("q@x.org") } },
        // A To of blanks only must not give the sender an empty first recipient.
        { { QStringLiteral(" ") }, { QStringLiteral("c@x.org") }, { QStringLiteral("c@x.org") } },
    };
    for (const Case& c : cases) {
        // Blank and empty entries are dropped before joining. In the second case five entries, two
        // of them without content, leave three addresses, those of To before those of Cc.
        const QString text = mail::RecipientsCommaText(c.to, c.cc);
        EXPECT_EQ(mail::recipientAddresses(text), c.addresses) << text.toStdString();
        EXPECT_FALSE(text.startsWith(QLatin1Char(','))) << text.toStdString();
    }
}

// Adds a ready set of fields to the settings and loading helper of ComposeRules. fields() returns
// a fresh value, so a test can change its copy without touching another's.
class OutgoingMessage : public ComposeRules
{
protected:
    mail::OutgoingFields fields() const
    {
        mail::OutgoingFields f;
        f.From = QStringLiteral("Me <me@orvan.example>");
        // The second address has blanks around it on purpose: the built header must show it
        // trimmed. The comma in the first name must not split that recipient in two.
        f.To = { QStringLiteral("\"Doe, John\" <john@example.org>"), QStringLiteral(" ann@example.org ") };
        f.Cc = { QStringLiteral("c@example.org") };
        f.Subject = QStringLiteral("Hello");
        f.Body = QStringLiteral("Line one\r\nLine two");
        return f;
    }
};

TEST_F(OutgoingMessage, WithoutAttachmentsOneTextPart)
{
    const mail::OutgoingFields f = fields();
    TLxMessage outgoing;
    // Set before the call to show that building the message in place leaves the UID alone.
    outgoing.UID = 42;
    QString recipients, error;
    ASSERT_TRUE(mail::PrepareOutgoingMessage(outgoing, f, recipients, error)) << error.toStdString();

    MimeMessage read;
    // The result is checked by parsing its lines anew, so the tests see what a receiver would read
    // and not the builder's own state.
    ASSERT_TRUE(read.parse(outgoing.lines()));
    EXPECT_EQ(read.contentType(), QStringLiteral("text/plain"));
    EXPECT_EQ(read.parts().size(), 1);
    // Line ends are unified and the ends trimmed, so only the words and their division into two
    // lines are compared.
    EXPECT_EQ(read.parts().first().text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
        QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(read.header(QStringLiteral("X-Mailer")), QString(mail::MailerName));
    EXPECT_EQ(read.to(),
        QStringList({ QStringLiteral("\"Doe, John\" <john@example.org>"), QStringLiteral("ann@example.org") }));
    EXPECT_EQ(read.subject(), QStringLiteral("Hello"));
    EXPECT_EQ(outgoing.UID, 42u); // names the old draft that the new one replaces
    // The recipients text covers Cc as well as To, reduced to bare addresses in that order.
    EXPECT_EQ(mail::recipientAddresses(recipients),
        QStringList({ QStringLiteral("john@example.org"), QStringLiteral("ann@example.org"),
            QStringLiteral("c@example.org") }));
}

TEST_F(OutgoingMessage, AttachmentsMakeAMixedMessageAndAnUnreadableFileFailsByName)
{
    TLxMessage original;
    load(original, "forward.eml");
    const mail::OriginalContent forwarded = mail::CollectOriginalParts(original, cmForward);
    // The picks at(1) and at(2) below rely on the order of these six: notes.txt, data.bin, the
    // first nameless message, and so on. A changed fixture stops the test here.
    ASSERT_EQ(forwarded.Attachments.size(), 6);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString local = dir.filePath(QStringLiteral("local.txt"));
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("local bytes");
    // Closing writes the buffered bytes to disk, where PrepareOutgoingMessage reads them by path.
    file.close();

    mail::OutgoingFields f = fields();
    f.Attachments.append({ QStringLiteral("local.txt"), local, MimePart() });
    f.Attachments.append(forwarded.Attachments.at(1)); // data.bin
    f.Attachments.append(forwarded.Attachments.at(2)); // the nameless message
    QList<std::pair<int, int>> progress;
    TLxMessage outgoing;
    QString recipients, error;
    ASSERT_TRUE(mail::PrepareOutgoingMessage(outgoing, f, recipients, error, [&](int n, int m) {
        progress.append({ n, m });
    })) << error.toStdString();
    // Progress counts attachments, not bytes, and starts at one: three attachments report 1, 2 and
    // 3 of 3.
    EXPECT_EQ(progress, (QList<std::pair<int, int>> { { 1, 3 }, { 2, 3 }, { 3, 3 } }));

    MimeMessage read;
    ASSERT_TRUE(read.parse(outgoing.lines()));
    EXPECT_EQ(read.contentType(), QStringLiteral("multipart/mixed"));
    QStringList names;
    QList<QByteArray> contents;
    for (const MimePart& part : read.parts()) {
        // The body text part has no file name, which keeps it out of the lists compared below.
        if (!part.fileName().isEmpty()) {
            names.append(part.fileName());
            contents.append(part.bytes());
        }
    }
    EXPECT_EQ(names,
        QStringList({ QStringLiteral("local.txt"), QStringLiteral("data.bin"), QStringLiteral("Message1.eml") }));
    // Stops the test before at() is used on a list that is too short.
    ASSERT_EQ(contents.size(), 3);
    EXPECT_EQ(contents.at(0), QByteArray("local bytes"));
    // The length is given because the literal begins with a zero byte, at which a plain C string
    // would already end.
    EXPECT_EQ(contents.at(1), QByteArray("\x00\x01\x02\x03", 4));
    EXPECT_TRUE(contents.at(2).contains("Subject: Inner one"));

    // A file gone at send time: the error names it, the message and the recipients stay as they were.
    const QByteArray before = outgoing.lines();
    f.Attachments.append({ QStringLiteral("gone.bin"), dir.filePath(QStringLiteral("gone.bin")), MimePart() });
    // A changed recipient makes a partial update visible: had the failed call written recipients
    // before noticing the file, "other@" would appear in them.
    f.To = { QStringLiteral("other@example.org") };
    ASSERT_FALSE(mail::PrepareOutgoingMessage(outgoing, f, recipients, error));
    // The error holds the full path, not just the caption shown in the window.
    EXPECT_TRUE(error.contains(dir.filePath(QStringLiteral("gone.bin")))) << error.toStdString();
    EXPECT_EQ(outgoing.lines(), before);
    EXPECT_FALSE(recipients.contains(QStringLiteral("other@")));
}

// A draft written by another mail program, opened again: its text file, its file of a type its name does not tell
// and its attached message become the window's attachments, and the draft built from them holds each part as it
// stood (name, type, charset, bytes). A reply to it leaves them out and keeps its body apart from the text file.
TEST_F(OutgoingMessage, DraftOpenedAgainKeepsEveryAttachmentAsItStands)
{
    TLxMessage draft;
    load(draft, "draft_attachments.eml");
    // Editing a draft collects attachments as a forward does, since the new draft is built from
    // them.
    const mail::OriginalContent content = mail::CollectOriginalParts(draft, cmEditDraft);
    EXPECT_EQ(mail::OriginalBodyText(content).trimmed(), QStringLiteral("Draft body"));
    QStringList captions;
    for (const mail::ComposeAttachment& attachment : content.Attachments)
        captions.append(attachment.Caption);
    // An ASSERT, because the loop below reads the first two attachments by index.
    ASSERT_EQ(
        captions, QStringList({ QStringLiteral("notes.txt"), QStringLiteral("scan"), QStringLiteral("minutes.eml") }));

    const mail::OriginalContent reply = mail::CollectOriginalParts(draft, cmReply);
    EXPECT_TRUE(reply.Attachments.isEmpty());
    EXPECT_EQ(mail::OriginalBodyText(reply).trimmed(), QStringLiteral("Draft body"));

    mail::OutgoingFields f = fields();
    f.Attachments = content.Attachments;
    TLxMessage outgoing;
    QString recipients, error;
    ASSERT_TRUE(mail::PrepareOutgoingMessage(outgoing, f, recipients, error)) << error.toStdString();
    MimeMessage read;
    ASSERT_TRUE(read.parse(outgoing.lines()));
    // The parser also notes irregularities it can read past, so a successful parse alone would not
    // show that the message is well formed.
    EXPECT_TRUE(read.problems().isEmpty()) << read.problems().join(QLatin1Char('\n')).toStdString();
    QList<MimePart> kept;
    for (const MimePart& part : read.parts()) {
        if (!part.fileName().isEmpty())
            kept.append(part);
    }
    ASSERT_EQ(kept.size(), 3);
    // Compares the text file and the scan with the parts they came from. The attached message is
    // checked further down by its name and a subject line inside it.
    for (int i = 0; i < 2; ++i) {
        const MimePart& before = content.Attachments.at(i).Part;
        EXPECT_EQ(kept.at(i).fileName(), before.fileName());
        EXPECT_EQ(kept.at(i).mimeType(), before.mimeType());
        EXPECT_EQ(kept.at(i).bytes(), before.bytes());
    }
    // The text file's charset came along, so its text reads the same.
    EXPECT_EQ(kept.at(0).text(), content.Attachments.at(0).Part.text());
    // Equal bytes do not prove equal text: read in another charset, the same bytes could give
    // other characters in place of the accented letter.
    EXPECT_TRUE(kept.at(0).text().startsWith(QStringLiteral("Caf\u00e9 au lait\r"))) << kept.at(0).text().toStdString();
    // The explicit length of 19 takes in the zero byte; without it the expected value would end
    // after 15 bytes.
    EXPECT_EQ(kept.at(1).bytes(), QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n\x00\x01\x02\xff", 19));
    EXPECT_EQ(kept.at(2).fileName(), QStringLiteral("minutes.eml"));
    EXPECT_TRUE(kept.at(2).bytes().contains("Subject: Minutes"));
}

// Every message built gets a Message-ID of its own: present, unique in a thousand, in the sender's domain.
TEST_F(OutgoingMessage, EveryMessageHasAMessageIdOfItsOwn)
{
    const mail::OutgoingFields f = fields();
    // messageId() gives the id without its angle brackets, so the pattern runs from the first
    // hexadecimal digit to the end of the domain. The dot is escaped to match only itself.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}@orvan\\.example$"));
    QSet<QString> ids;
    // The same fields are used a thousand times, so a difference between ids can only come from
    // the id's own making. The ASSERTs end the loop at the first bad id.
    for (int i = 0; i < 1000; ++i) {
        TLxMessage outgoing;
        QString recipients, error;
        ASSERT_TRUE(mail::PrepareOutgoingMessage(outgoing, f, recipients, error)) << error.toStdString();
        MimeMessage read;
        ASSERT_TRUE(read.parse(outgoing.lines()));
        const QString id = read.messageId();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    // A set keeps equal ids once, so a single repeat would leave 999.
    EXPECT_EQ(ids.size(), 1000);

    struct Case
    {
        const char* from;
        const char* domain;
    };
    // The domain is taken from the address when it can stand in an id, with non-ASCII labels
    // turned into their xn-- form. A missing domain, an address literal in brackets and a domain
    // with a blank all fall back to the service's.
    const Case cases[] = {
        { "Ann <ann@example.org>", "example.org" },
        { "ann@mail.example.org", "mail.example.org" },
        // Only ASCII may stand in a Message-ID.
        { "Jörg <joerg@bücher.example>", "xn--bcher-kva.example" },
        // No domain to take: the service's.
        { "Ann", "orvan.example" },
        { "Ann <ann@>", "orvan.example" },
        { "Ann <ann@[127.0.0.1]>", "orvan.example" },
        { "Ann <ann@bad domain>", "orvan.example" },
    };
    for (const Case& c : cases) {
        const QString id = mail::NewMessageId(QString::fromUtf8(c.from));
        // section() returns everything after the first "@", and the count below makes sure there
        // is no second one.
        EXPECT_EQ(id.section(QLatin1Char('@'), 1), QString::fromUtf8(c.domain)) << c.from;
        EXPECT_EQ(id.count(QLatin1Char('@')), 1) << c.from;
    }
}

// A reply threads under its original (RFC 5322 3.6.4); an edited draft keeps the thread it was written in; a
// forward and a new message start their own.
TEST_F(ComposeRules, RepliesThreadUnderTheirOriginal)
{
    // Extra holds whole header lines, each closed by its own line break, because the break added
    // after it forms the blank line before the body. With an empty Extra the Subject line's break
    // does that work. EXPECT is used since ASSERT cannot return from a lambda with a result.
    const auto parsed = [](const QByteArray& Extra) {
        auto message = std::make_unique<TLxMessage>();
        EXPECT_TRUE(message->parse("From: bob@example.org\r\nSubject: Plans\r\n" + Extra + "\r\nText.\r\n"));
        return message;
    };
    struct Case
    {
        const char* name;
        QByteArray headers;
        quint8 mode;
        const char* inReplyTo;
        const char* references;
    };
    // References is the parent's own chain followed by its Message-ID: "<r> <q>" and parent p give
    // "<r> <q> <p>". Without a chain, the parent's In-Reply-To stands in for it only when it names
    // one message; with q and s named, the result is p alone. A parent without a Message-ID leaves
    // In-Reply-To empty but still passes its chain on. The draft's own id d appears in neither
    // field.
    const Case cases[] = {
        { "first answer", "Message-ID: <p@x.org>\r\n", cmReply, "<p@x.org>", "<p@x.org>" },
        { "deeper in a thread, References folded",
            "Message-ID: <p@x.org>\r\nIn-Reply-To: <q@x.org>\r\nReferences: <r@x.org>\r\n <q@x.org>\r\n", cmReplyAll,
            "<p@x.org>", "<r@x.org> <q@x.org> <p@x.org>" },
        { "parent without References", "Message-ID: <p@x.org>\r\nIn-Reply-To: <q@x.org>\r\n", cmReply, "<p@x.org>",
            "<q@x.org> <p@x.org>" },
        { "parent answering two", "Message-ID: <p@x.org>\r\nIn-Reply-To: <q@x.org> <s@x.org>\r\n", cmReply, "<p@x.org>",
            "<p@x.org>" },
        { "parent without Message-ID", "References: <r@x.org>\r\n", cmReply, "", "<r@x.org>" },
        { "nothing known", "", cmReply, "", "" },
        { "draft", "In-Reply-To: <p@x.org>\r\nReferences: <r@x.org> <p@x.org>\r\nMessage-ID: <d@x.org>\r\n",
            cmEditDraft, "<p@x.org>", "<r@x.org> <p@x.org>" },
        { "forward", "Message-ID: <p@x.org>\r\nReferences: <r@x.org>\r\n", cmForward, "", "" },
    };
    for (const Case& c : cases) {
        const auto original = parsed(c.headers);
        const mail::ComposeFields fields = mail::ComposeFieldsFor(*original, c.mode, Own);
        EXPECT_EQ(fields.InReplyTo, QString::fromLatin1(c.inReplyTo)) << c.name;
        EXPECT_EQ(fields.References, QString::fromLatin1(c.references)) << c.name;
    }

    // The ids reach the message built, which has a Message-ID of its own.
    const auto original = parsed("Message-ID: <p@x.org>\r\nReferences: <r@x.org>\r\n");
    const mail::ComposeFields reply = mail::ComposeFieldsFor(*original, cmReply, Own);
    mail::OutgoingFields f;
    // The fields are carried over by hand, as the reply's ComposeFields and the OutgoingFields are
    // separate types. The body stays empty, since only the headers matter here.
    f.From = Own;
    f.To = reply.To;
    f.Subject = reply.Subject;
    f.InReplyTo = reply.InReplyTo;
    f.References = reply.References;
    TLxMessage outgoing;
    QString recipients, error;
    ASSERT_TRUE(mail::PrepareOutgoingMessage(outgoing, f, recipients, error)) << error.toStdString();
    MimeMessage read;
    ASSERT_TRUE(read.parse(outgoing.lines()));
    // messageId() leaves out the angle brackets that the header has, so they are put back for the
    // comparison.
    EXPECT_EQ(read.header(QStringLiteral("In-Reply-To")), QLatin1Char('<') + original->messageId() + QLatin1Char('>'));
    EXPECT_EQ(read.header(QStringLiteral("References")), QStringLiteral("<r@x.org> <p@x.org>"));
    EXPECT_NE(read.messageId(), original->messageId());
}

// Rounding up lets a started transfer show at least 1: 1 of 200 is 0.5 and becomes 1. For the same
// reason 199 of 200, or 99.5, already shows 100, so 100 does not prove that the transfer is
// complete.
TEST(TransferPercent, RoundsUpAndStopsAtAHundred)
{
    struct Case
    {
        qint64 done;
        qint64 total;
        int percent;
    };
    // The last three rows are the limits: more done than the total stays at 100, a total of zero
    // gives 0 without a division, and a negative amount done gives 0.
    const Case cases[] = {
        { 0, 200, 0 },
        { 1, 200, 1 },
        { 199, 200, 100 },
        { 200, 200, 100 },
        // A send writes its commands besides the message.
        { 650, 200, 100 },
        { 5, 0, 0 },
        { -3, 200, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mail::TransferPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
}

} // namespace
