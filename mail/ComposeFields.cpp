/*
 * Turns a received message or a draft into the starting content of a new one, and the finished
 * fields into a message ready to send. ComposeFieldsFor picks recipients, subject and thread
 * headers by mode, while CollectOriginalParts sorts the original's parts into body text and
 * attachments, from which OriginalBodyText chooses the body. Attachments taken from the original
 * keep their MIME part, and PrepareOutgoingMessage later uses that part instead of reading a file.
 * The functions keep no changing state between calls; what they find travels in the structs they
 * fill and return.
 */
#include "mail/ComposeFields.h"

#include "foundation/CommaText.h"
#include "foundation/Translate.h"
#include "mail/LxMCDataClasses.h"
#include "mail/LxMessage.h"
#include "mail/MailDomain.h"
#include "platform/mime/MimeMessage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

using platform::mime::MimeMessage;
using platform::mime::MimePart;
using platform::mime::MimePrimary;

namespace mail {

bool IsBadRecipientLine(const QString& Line)
{
    const qsizetype at = Line.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString rest = Line.mid(at + 1);
    // "name@x <address>": the name may hold an "@" of its own; only the address in the brackets counts.
    const qsizetype bracket = rest.indexOf(QLatin1Char('<'));
    if (bracket >= 0)
        return IsBadRecipientLine(rest.mid(bracket + 1));
    // The line is not trimmed here, so a space after the address is enough to make it bad.
    if (rest.contains(QLatin1Char(' ')))
        return true;
    return rest.contains(QLatin1Char(',')) || rest.contains(QLatin1Char(';'));
}

// An empty list is valid: whether there is a recipient at all is not checked here.
bool RecipientLinesValid(const QStringList& Lines)
{
    for (const QString& line : Lines)
        if (IsBadRecipientLine(line))
            return false;
    return true;
}

// The same two characters that IsBadRecipientLine refuses after the "@"; the two must change
// together.
bool IsRecipientSeparator(QChar Typed)
{
    return Typed == QLatin1Char(',') || Typed == QLatin1Char(';');
}

// Not trimmed, so a subject of spaces counts as given.
bool SubjectGiven(const QString& Subject)
{
    return !Subject.isEmpty();
}

namespace {

const QLatin1String CrLf("\r\n");

// The file name comes first, then the description, then a numbered name. "report" becomes
// "report.eml", while "Report.EML" stays as it is. The counter is in Content and moves only when a
// number is used, so unnamed messages of one original get consecutive numbers.
QString attachedMessageName(const MimePart& Part, OriginalContent& Content)
{
    const QString fileName = Part.fileName();
    if (!fileName.isEmpty()) {
        if (fileName.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive))
            return fileName;
        return fileName + QLatin1String(".eml");
    }
    if (!Part.description().isEmpty())
        return Part.description() + QLatin1String(".eml");
    ++Content.AttachedMessageCount;
    return _("Message") + QString::number(Content.AttachedMessageCount) + QLatin1String(".eml");
}

// A text file attached to a message ("notes.txt"), as opposed to the message's own text: it says so and has a name.
// Taken into the body it would lose its name, and a later plain part that is not inline is dropped altogether.
bool isAttachedText(const MimePart& Part)
{
    return Part.primary() == MimePrimary::Text && Part.disposition() == QLatin1String("attachment")
        && !Part.fileName().isEmpty();
}

// The message ids ("<...>") a header field holds, in order.
QStringList messageIds(const QString& Field)
{
    // Matches keep their angle brackets, and whatever stands between the ids is dropped: "<a@x>
    // text <b@x>" gives "<a@x>" and "<b@x>".
    static const QRegularExpression id(QStringLiteral("<[^<>\\s]+>"));
    QStringList ids;
    for (const QRegularExpressionMatch& match : id.globalMatch(Field))
        ids.append(match.captured());
    return ids;
}

// What threads a reply under Original.
void threadUnder(const TLxMessage& Original, ComposeFields& Fields)
{
    // The chain is the original's own References followed by its id: "<a@x>" with the id b@x gives
    // "<a@x> <b@x>", and InReplyTo is "<b@x>".
    QStringList references = messageIds(Original.header(QStringLiteral("References")));
    if (references.isEmpty()) {
        const QStringList parent = messageIds(Original.header(QStringLiteral("In-Reply-To")));
        // Stands in for missing References only when it holds exactly one id; with several it is
        // not clear which one is the parent.
        if (parent.size() == 1)
            references = parent;
    }
    // The id comes without brackets, so they are added here. An original without an id leaves
    // InReplyTo empty, but the ids found above still go into References.
    const QString id = Original.messageId();
    if (!id.isEmpty()) {
        Fields.InReplyTo = QLatin1Char('<') + id + QLatin1Char('>');
        references.append(Fields.InReplyTo);
    }
    Fields.References = references.join(QLatin1Char(' '));
}

// A domain as it may stand after the "@" of a Message-ID: a host name in ASCII (an international one in its ACE
// form); empty when Domain is none.
QString messageIdDomain(const QString& Domain)
{
    const QString ascii = QString::fromLatin1(QUrl::toAce(Domain));
    if (ascii.isEmpty() || ascii.startsWith(QLatin1Char('.')) || ascii.endsWith(QLatin1Char('.'))
        || ascii.contains(QLatin1String("..")))
        return QString();
    for (const QChar c : ascii) {
        // isLetterOrNumber also accepts letters outside ASCII, hence the second test on the code.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return QString();
    }
    return ascii;
}

QStringList trimmedLines(const QStringList& Lines)
{
    QStringList result;
    for (const QString& line : Lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

} // namespace

// Walks the parts in order, and the order of the tests matters: an attached text file must be
// caught before the text/plain and text/html branches, or it would run into the body. Modes that
// do not keep attachments skip that test, so there such a file is treated like any other text
// part.
OriginalContent CollectOriginalParts(const MimeMessage& Original, quint8 Mode)
{
    OriginalContent content;
    // A forward passes the original's attachments on; a draft opened again keeps its own.
    const bool keepsAttachments = Mode == cmForward || Mode == cmEditDraft;
    for (const MimePart& part : Original.parts()) {
        const QString type = part.mimeType();
        if (keepsAttachments && isAttachedText(part)) {
            content.Attachments.append({ part.fileName(), QString(), part });
        } else if (type == QLatin1String("text/plain")) {
            // Tests the text, not whether a part was seen: after an empty first part the next
            // plain part becomes the body, whatever its disposition.
            if (content.PlainText.isEmpty())
                content.PlainText = part.text();
            else if (part.disposition().toUpper() == QLatin1String("INLINE")) {
                // The rule stands on a line of its own, also after a part whose text ends without a line end.
                if (!content.PlainText.endsWith(QLatin1Char('\n')))
                    content.PlainText += CrLf;
                content.PlainText += QString(67, QLatin1Char('=')) + CrLf + part.text();
            }
        } else if (type == QLatin1String("text/html")) {
            // Unlike plain parts, later HTML parts are joined on without regard to their
            // disposition.
            if (content.HtmlText.isEmpty())
                content.HtmlText = part.text();
            else
                content.HtmlText += QLatin1String("<hr>") + CrLf + part.text();
        } else if (keepsAttachments && part.primary() == MimePrimary::Message) {
            // The path stays empty and the part is kept; PrepareOutgoingMessage tells the two
            // kinds of attachment apart by whether the part is null.
            content.Attachments.append({ attachedMessageName(part, content), QString(), part });
        } else if (keepsAttachments && part.primary() == MimePrimary::Binary && !part.fileName().isEmpty()) {
            content.Attachments.append({ part.fileName(), QString(), part });
        }
    }
    return content;
}

// Plain text wins when both are there; HTML is converted only when no plain text was found.
QString OriginalBodyText(const OriginalContent& Content)
{
    if (!Content.PlainText.isEmpty())
        return Content.PlainText;
    if (!Content.HtmlText.isEmpty())
        return HtmlToPlainText(Content.HtmlText);
    return QString();
}

ComposeFields ComposeFieldsFor(const TLxMessage& Original, quint8 Mode, const QString& OwnAddress)
{
    ComposeFields fields;
    // Used by both reply modes: the Reply-To address takes the place of the sender when there is
    // one.
    const QString replyAddress = Original.replyTo().isEmpty() ? Original.from() : Original.replyTo();
    switch (Mode) {
    case cmEditDraft:
        fields.To = Original.to();
        fields.Cc = Original.cc();
        fields.Subject = Original.subject();
        // A reply kept as a draft stays in its thread.
        fields.InReplyTo = messageIds(Original.header(QStringLiteral("In-Reply-To"))).join(QLatin1Char(' '));
        fields.References = messageIds(Original.header(QStringLiteral("References"))).join(QLatin1Char(' '));
        break;
    case cmReply:
        fields.Subject = QStringLiteral("Re: %1").arg(Original.subject());
        fields.To = QStringList { replyAddress };
        threadUnder(Original, fields);
        break;
    case cmReplyAll: {
        fields.Subject = QStringLiteral("Re: %1").arg(Original.subject());
        // Leaves out the user's own address, so that a reply to all does not come back to its
        // sender.
        const auto others = [&](const QStringList& Addresses) {
            QStringList kept;
            for (const QString& address : Addresses)
                if (!SameMailAddress(address, OwnAddress))
                    kept.append(address);
            return kept;
        };
        fields.To = others(Original.to());
        fields.Cc = others(Original.cc());
        // When the user answers a message of their own, the reply address is theirs and is left
        // out, and To holds just the other recipients of the original.
        if (!SameMailAddress(replyAddress, OwnAddress))
            fields.To.prepend(replyAddress);
        threadUnder(Original, fields);
        break;
    }
    // A forward starts a thread of its own: no recipients and no thread headers are set.
    case cmForward:
        fields.Subject = QStringLiteral("Fwd: %1").arg(Original.subject());
        break;
    default:
        break;
    }
    return fields;
}

QString QuoteBlockText(const TLxMessage& Original)
{
    QString block = CrLf + CrLf + QLatin1String("------ Original Message ------") + CrLf;
    block += _("From:") + QLatin1Char(' ') + Original.from() + CrLf;
    block += _("Date:") + QLatin1Char(' ') + Original.LongDateText(true) + CrLf;
    if (!Original.to().isEmpty())
        block += _("To:") + QLatin1Char(' ') + Original.ToText(false) + CrLf;
    if (!Original.cc().isEmpty())
        block += _("Cc:") + QLatin1Char(' ') + Original.CcText() + CrLf;
    block += _("Subject:") + QLatin1Char(' ') + Original.subject() + CrLf;
    return block;
}

QString RecipientsCommaText(const QStringList& To, const QStringList& Cc)
{
    // Trimmed first, so that blank lines are gone and an empty list really means no recipient when
    // the comma is decided below.
    const QStringList to = trimmedLines(To);
    const QStringList cc = trimmedLines(Cc);
    QString text = foundation::listToCommaText(to);
    if (!cc.isEmpty()) {
        // An empty To must not leave a leading comma: that would be read as an empty recipient.
        if (!to.isEmpty())
            text += QLatin1Char(',');
        text += foundation::listToCommaText(cc);
    }
    return text;
}

// The id is 128 random bits as 32 hex digits, "@" and the sender's domain, without angle brackets.
// When that domain cannot stand in an id, MailDomain takes its place.
QString NewMessageId(const QString& From)
{
    const QString address = ExtractMailAddress(From).trimmed();
    // Without an "@" lastIndexOf gives -1, so mid(0) tries the whole address as the domain.
    QString domain = messageIdDomain(address.mid(address.lastIndexOf(QLatin1Char('@')) + 1));
    if (domain.isEmpty())
        domain = mail::MailDomain;
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    QString id;
    // Padded to eight digits each, so 0x1f becomes "0000001f" and the length is constant.
    for (const quint32 word : random)
        id += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return id + QLatin1Char('@') + domain;
}

// On failure it returns false with Error set, and neither Outgoing nor Recipients is changed. On
// success Error is not touched, so a caller must go by the result and not by the text.
bool PrepareOutgoingMessage(TLxMessage& Outgoing, const OutgoingFields& Fields, QString& Recipients, QString& Error,
    const std::function<void(int Number, int Count)>& OnAttachment)
{
    // Built aside, so that a failure leaves the outgoing message as it was.
    MimeMessage message;
    message.setFrom(Fields.From);
    message.setTo(trimmedLines(Fields.To));
    message.setCc(trimmedLines(Fields.Cc));
    message.setSubject(Fields.Subject);
    message.setHeader(QStringLiteral("X-Mailer"), mail::MailerName);
    message.setMessageId(NewMessageId(Fields.From));
    if (!Fields.InReplyTo.isEmpty())
        message.setHeader(QStringLiteral("In-Reply-To"), Fields.InReplyTo);
    if (!Fields.References.isEmpty())
        message.setHeader(QStringLiteral("References"), Fields.References);
    message.composeText(Fields.Body);
    const int count = int(Fields.Attachments.size());
    for (int n = 0; n < count; ++n) {
        const ComposeAttachment& attachment = Fields.Attachments.at(n);
        // Called before the attachment is read, with numbers from 1, so it names the one now
        // starting. An empty function is allowed.
        if (OnAttachment)
            OnAttachment(n + 1, count);
        // A null part means a file on disk, which is read only now: it must still exist when the
        // message is sent.
        if (attachment.Part.isNull()) {
            QFile file(attachment.FilePath);
            if (!file.open(QIODevice::ReadOnly)) {
                Error = _("Could not read the attachment \"%1\": %2").arg(attachment.FilePath, file.errorString());
                return false;
            }
            const QByteArray data = file.readAll();
            // readAll has no failure result of its own and may return just part of the data;
            // without this check a cut-off file would be attached as if whole.
            if (file.error() != QFileDevice::NoError) {
                Error = _("Could not read the attachment \"%1\": %2").arg(attachment.FilePath, file.errorString());
                return false;
            }
            message.addBinary(attachment.Caption, data);
        } else if (attachment.Part.primary() == MimePrimary::Message) {
            const QList<MimePart> inner = attachment.Part.subParts();
            // With exactly one inner part, its bytes are the enclosed message itself; otherwise
            // the bytes of the attachment part are used.
            const QByteArray bytes = inner.size() == 1 ? inner.first().bytes() : attachment.Part.bytes();
            if (!message.addMessage(bytes, attachment.Caption)) {
                Error = _("Could not attach the message \"%1\": %2").arg(attachment.Caption, message.errorString());
                return false;
            }
        } else if (!message.addPart(attachment.Part)) {
            // The part keeps its own type and name: guessed again from the caption, a text file would lose its
            // charset and a file named without extension its type.
            Error = _("Could not attach \"%1\": %2").arg(attachment.Caption, message.errorString());
            return false;
        }
    }
    // Replaces only the MimeMessage base; what TLxMessage adds to it keeps its values.
    static_cast<MimeMessage&>(Outgoing) = std::move(message);
    Recipients = RecipientsCommaText(Fields.To, Fields.Cc);
    return true;
}

int TransferPercent(qint64 Done, qint64 Total)
{
    if (Total <= 0 || Done <= 0)
        return 0;
    if (Done >= Total)
        return 100;
    // Rounds up, so a transfer that has begun never shows 0: 1 of 1000 gives (100 + 999) / 1000 =
    // 1. For the same reason 999 of 1000 already gives 100.
    return int((Done * 100 + Total - 1) / Total);
}

} // namespace mail
